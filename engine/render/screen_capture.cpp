#include "engine/render/screen_capture.h"

#include "engine/render/sdl_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/files.h"
#include "engine/platform/temp_file.h"

namespace engine {

namespace {

// SDL_image writes the PNG into this growing buffer instead of a file of its own: its file output
// does not report every failed write, and a full disk would leave a cut-off picture.
struct MemoryOut {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

MemoryOut& out(SDL_RWops* rw) {
    return *static_cast<MemoryOut*>(rw->hidden.unknown.data1);
}

std::size_t memoryWrite(SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) {
    MemoryOut& m = out(rw);
    const std::size_t n = size * count;
    if (m.at + n > m.bytes.size()) m.bytes.resize(m.at + n);
    std::memcpy(m.bytes.data() + m.at, data, n);
    m.at += n;
    return count;
}

Sint64 memorySeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryOut& m = out(rw);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at)
                                                : static_cast<Sint64>(m.bytes.size());
    if (base + offset < 0) return -1;
    m.at = static_cast<std::size_t>(base + offset);
    return base + offset;
}

Sint64 memorySize(SDL_RWops* rw) {
    return static_cast<Sint64>(out(rw).bytes.size());
}

std::size_t memoryRead(SDL_RWops*, void*, std::size_t, std::size_t) {
    return 0;
}

int memoryClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool encodePng(SDL_Surface* surface, std::vector<std::uint8_t>& png, std::string& why) {
    MemoryOut memory;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        why = SDL_GetError();
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = memorySize;
    rw->seek = memorySeek;
    rw->read = memoryRead;
    rw->write = memoryWrite;
    rw->close = memoryClose;
    rw->hidden.unknown.data1 = &memory;
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
        why = SDL_GetError();
        return false;
    }
    png = std::move(memory.bytes);
    return true;
}

// Writes `bytes` to a temporary file beside `path`, flushed to the disk, and renames it over
// `path`: a reader sees the old file or the whole new one, never a part. On failure the temporary
// file is removed and `path` is left as it was.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
    // A new name made with O_EXCL: nothing already there (a link above all) is written through.
    std::string temp;
    const int fd = createTempBeside(path, &temp);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);  // a picture others may read, as before
    auto fail = [&](int error) {
        why = std::strerror(error);
        ::unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    return true;
}

}  // namespace

bool savePng(const Surface& frame, const std::string& fullPath, std::string* reason) {
    if (frame.empty()) {
        log("capture: no frame to write to %s", fullPath.c_str());
        if (reason) *reason = "no frame";
        return false;
    }
    // SDL only reads the pixels; the cast is for its C signature.
    const SurfaceHandle s{SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(frame.data()), frame.width(), frame.height(), 32, frame.pitch(),
        SDL_PIXELFORMAT_RGBA32)};
    std::string why;
    std::vector<std::uint8_t> png;
    const bool ok = s ? encodePng(s.get(), png, why) && writeWhole(fullPath, png, why)
                      : (why = SDL_GetError(), false);
    if (!ok) {
        log("capture: cannot write %s (%s)", fullPath.c_str(), why.c_str());
        if (reason) *reason = why;
    }
    return ok;
}

void ScreenCapture::request(std::string fileName, Completion done) {
    requests_.push_back({engine::files().writableDir() + fileName, std::move(done)});
}

void ScreenCapture::captureFrame(const Surface& frame) {
    std::vector<Request> requests;
    requests.swap(requests_);
    for (Request& r : requests) {
        const bool ok = savePng(frame, r.fullPath);
        results_.push_back({std::move(r.fullPath), ok, std::move(r.done)});
    }
}

void ScreenCapture::runCompletions() {
    std::vector<Result> results;
    results.swap(results_);
    for (Result& r : results) {
        engine::trace().emit("capture", {{"file", r.fullPath}, {"ok", r.ok}});
        if (r.done) r.done(r.ok, r.fullPath);
    }
}

}  // namespace engine
