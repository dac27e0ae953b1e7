#include "engine/render/screen_capture.h"

#include "engine/render/png_encoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/files.h"
#include "engine/platform/temp_file.h"
#include "engine/platform/user_files.h"

namespace engine {

namespace {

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

// The picture written, nothing logged (the worker thread may not log).
bool writePng(const Surface& frame, const std::string& fullPath, std::string& why,
              PngStream stream) {
    std::vector<std::uint8_t> png;
    return encodePng(frame, png, &why, stream) && writeWhole(fullPath, png, why);
}

// The game waits for its captures (runCompletions): they are compressed on several threads. A
// screenshot keeps the bytes of one stream, which comparisons of two builds' screenshots rely on.
constexpr PngStream kCaptureStream = PngStream::Striped;

}  // namespace

bool savePng(const Surface& frame, const std::string& fullPath, std::string* reason) {
    std::string why;
    if (writePng(frame, fullPath, why, PngStream::Single)) return true;
    log("capture: cannot write %s (%s)", fullPath.c_str(), why.c_str());
    if (reason) *reason = why;
    return false;
}

ScreenCapture::~ScreenCapture() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ScreenCapture::request(std::string fileName, Completion done) {
    requests_.push_back({engine::files().writableDir() + fileName, std::move(done)});
}

void ScreenCapture::captureFrame(Surface frame) {
    if (requests_.empty()) return;
    auto shared = std::make_shared<const Surface>(std::move(frame));
#ifdef __EMSCRIPTEN__
    // The browser build has one thread: the picture is written here, before the next frame.
    for (Request& r : requests_) {
        Result result{std::move(r.fullPath), false, {}, std::move(r.done)};
        result.ok = writePng(*shared, result.fullPath, result.why, kCaptureStream);
        results_.push_back(std::move(result));
    }
    requests_.clear();
    return;
#endif
    {
        std::lock_guard lock(mutex_);
        for (Request& r : requests_)
            jobs_.push_back({shared, std::move(r.fullPath), std::move(r.done)});
        // Started by the first capture: a run that takes none has no thread.
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    requests_.clear();
    changed_.notify_all();
}

void ScreenCapture::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every capture is written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        ++writing_;
        lock.unlock();
        Result result{std::move(job.fullPath), false, {}, std::move(job.done)};
        result.ok = writePng(*job.frame, result.fullPath, result.why, kCaptureStream);
        job.frame.reset();
        lock.lock();
        --writing_;
        results_.push_back(std::move(result));
        changed_.notify_all();
    }
}

void ScreenCapture::runCompletions() {
    std::vector<Result> results;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty() && writing_ == 0; });
        results.swap(results_);
    }
    for (Result& r : results) {
        if (!r.ok) log("capture: cannot write %s (%s)", r.fullPath.c_str(), r.why.c_str());
        if (r.ok) persistWrites();  // the browser's lasting copy of the writable folder
        engine::trace().emit("capture", {{"file", r.fullPath}, {"ok", r.ok}});
        if (r.done) r.done(r.ok, r.fullPath);
    }
}

}  // namespace engine
