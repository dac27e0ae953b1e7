#include "engine/platform/strict_read_vfs.h"

#include <sqlite3.h>

#include <mutex>

namespace engine::kv {

namespace {

// More than any store holds, and few enough pages of the smallest size (512 bytes) for SQLite's
// page numbers.
constexpr sqlite3_int64 kClaimedSize = sqlite3_int64{1} << 36;

sqlite3_vfs* base = nullptr;
sqlite3_vfs strict;

// Our file, with the default layer's own file right behind it in the same allocation.
struct StrictFile {
    sqlite3_file file;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<StrictFile*>(f)->real;
}

int strictClose(sqlite3_file* f) {
    return realOf(f)->pMethods->xClose(realOf(f));
}

int strictRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
    // The default layer has filled the rest with zeros: bytes the file never held.
    return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : rc;
}

int strictWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
}

int strictTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}

int strictSync(sqlite3_file* f, int flags) {
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}

int strictFileSize(sqlite3_file* f, sqlite3_int64* size) {
    const int rc = realOf(f)->pMethods->xFileSize(realOf(f), size);
    // So that the pager reads the pages a cut took away (and fails) instead of making up zero
    // pages for them, and the b-tree does not refuse a file shorter than its header says.
    if (rc == SQLITE_OK && *size < kClaimedSize) *size = kClaimedSize;
    return rc;
}

int strictLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}

int strictUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}

int strictCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}

int strictFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}

int strictSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}

int strictDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

// Version 1: no shared memory (no WAL) and no memory-mapped reads, which would bypass xRead.
const sqlite3_io_methods kMethods = {
    1,
    strictClose,
    strictRead,
    strictWrite,
    strictTruncate,
    strictSync,
    strictFileSize,
    strictLock,
    strictUnlock,
    strictCheckReservedLock,
    strictFileControl,
    strictSectorSize,
    strictDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int strictOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<StrictFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed open: ours mirror the
    // default layer's.
    file->file.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

}  // namespace

const char* strictReadVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        base = sqlite3_vfs_find(nullptr);
        if (base == nullptr) return;
        // Everything but opening a file is the default layer's own (its functions get this copy,
        // whose fields are the same).
        strict = *base;
        strict.pNext = nullptr;
        strict.zName = "strict-read";
        strict.szOsFile = static_cast<int>(sizeof(StrictFile)) + base->szOsFile;
        strict.xOpen = strictOpen;
        if (sqlite3_vfs_register(&strict, 0) != SQLITE_OK) base = nullptr;
    });
    return base != nullptr ? strict.zName : nullptr;
}

}  // namespace engine::kv
