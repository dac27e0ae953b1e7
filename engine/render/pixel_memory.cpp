#include "engine/render/pixel_memory.h"

#include <SDL_stdinc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

// Sanitizers watch malloc's blocks, not mappings: their builds keep every block on malloc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MINIMART_PIXELS_ON_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define MINIMART_PIXELS_ON_MALLOC 1
#endif
#endif
#if !defined(__linux__) || defined(__EMSCRIPTEN__)
#define MINIMART_PIXELS_ON_MALLOC 1
#endif

namespace engine {

namespace {

#ifndef MINIMART_PIXELS_ON_MALLOC
// The mapped blocks and their lengths. SDL frees from any thread, so it is guarded.
struct Mapped {
    std::mutex mutex;
    std::unordered_map<const void*, std::size_t> lengths;
};

Mapped& mapped() {
    static auto* blocks = new Mapped;  // never destroyed: SDL may free after static destructors
    return *blocks;
}

// A mapping of `bytes` starting on a 2 MiB boundary, advised to be backed by 2 MiB pages; null
// when none can be made. It is cut out of a larger one, the unaligned ends given back.
void* mapAligned(std::size_t bytes) {
    const std::size_t page = 4096;
    const std::size_t length = (bytes + page - 1) / page * page;
    const std::size_t span = length + kLargePixelBlock;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kLargePixelBlock - 1) / kLargePixelBlock * kLargePixelBlock;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const auto end = aligned + length; start + span > end) {
        ::munmap(reinterpret_cast<void*>(end), start + span - end);
    }
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, length, MADV_HUGEPAGE);  // advice: refused where huge pages are off
    auto& m = mapped();
    std::lock_guard lock(m.mutex);
    m.lengths.emplace(block, length);
    return block;
}

// The length of a mapped block, taken out of the table, or 0 when `block` is not one.
std::size_t forget(const void* block) {
    auto& m = mapped();
    std::lock_guard lock(m.mutex);
    const auto it = m.lengths.find(block);
    if (it == m.lengths.end()) return 0;
    const std::size_t length = it->second;
    m.lengths.erase(it);
    return length;
}

// A mapping for a large block, or null: too small for one, or none can be made.
void* mapIfLarge(std::size_t bytes) {
    return bytes >= kLargePixelBlock ? mapAligned(bytes) : nullptr;
}

// Gives a mapped block back to the system; false when `block` is not one.
bool unmapIfMapped(void* block) {
    const std::size_t length = forget(block);
    if (length == 0) return false;
    ::munmap(block, length);
    return true;
}

std::size_t lengthOf(const void* block) {
    auto& m = mapped();
    std::lock_guard lock(m.mutex);
    const auto it = m.lengths.find(block);
    return it == m.lengths.end() ? 0 : it->second;
}

// SDL's own functions, for the blocks that are not large.
SDL_malloc_func g_sdlMalloc = nullptr;
SDL_calloc_func g_sdlCalloc = nullptr;
SDL_realloc_func g_sdlRealloc = nullptr;
SDL_free_func g_sdlFree = nullptr;

void* SDLCALL sdlMalloc(size_t bytes) {
    if (void* block = mapIfLarge(bytes)) return block;
    return g_sdlMalloc(bytes);
}

void* SDLCALL sdlCalloc(size_t count, size_t size) {
    if (size != 0 && count <= SIZE_MAX / size) {
        if (void* block = mapIfLarge(count * size)) return block;  // a new mapping reads as zero
    }
    return g_sdlCalloc(count, size);
}

void SDLCALL sdlFree(void* block) {
    if (block == nullptr || unmapIfMapped(block)) return;
    g_sdlFree(block);
}

void* SDLCALL sdlRealloc(void* block, size_t bytes) {
    const std::size_t length = block ? lengthOf(block) : 0;
    // SDL's own block stays SDL's (its size is not known here); a mapped one is moved.
    if (block != nullptr && length == 0) return g_sdlRealloc(block, bytes);
    if (bytes == 0 && block != nullptr) {
        sdlFree(block);
        return nullptr;
    }
    if (bytes >= kLargePixelBlock && bytes <= length) return block;  // still fits, still large
    void* moved = sdlMalloc(bytes);
    if (moved == nullptr || block == nullptr) return moved;
    std::memcpy(moved, block, length < bytes ? length : bytes);
    sdlFree(block);
    return moved;
}
#endif

}  // namespace

void* allocatePixels(std::size_t bytes) {
#ifndef MINIMART_PIXELS_ON_MALLOC
    if (void* block = mapIfLarge(bytes)) return block;
#endif
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void freePixels(void* block) {
    if (block == nullptr) return;
#ifndef MINIMART_PIXELS_ON_MALLOC
    if (unmapIfMapped(block)) return;
#endif
    std::free(block);
}

bool mapsLargePixelBlocks() {
#ifndef MINIMART_PIXELS_ON_MALLOC
    return true;
#else
    return false;
#endif
}

bool inMappedPixelBlock(const void* address) {
#ifndef MINIMART_PIXELS_ON_MALLOC
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    auto& m = mapped();
    std::lock_guard lock(m.mutex);
    for (const auto& [block, length] : m.lengths) {
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        if (at >= start && at < start + length) return true;
    }
#else
    (void)address;
#endif
    return false;
}

void usePixelMemoryInSdl() {
#ifndef MINIMART_PIXELS_ON_MALLOC
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_GetMemoryFunctions(&g_sdlMalloc, &g_sdlCalloc, &g_sdlRealloc, &g_sdlFree);
        SDL_SetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    });
#endif
}

}  // namespace engine
