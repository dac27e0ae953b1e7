#include "engine/platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace engine {

// Unnamed files: Linux's, not the browser's file system.
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
#define MINIMART_UNNAMED_FILES 1
#endif

namespace {

#ifdef MINIMART_UNNAMED_FILES
// Closes a descriptor when it goes out of scope; an unnamed file disappears with its last one.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
#endif

}  // namespace

Created createWhole(const std::string& path, std::string_view bytes, std::string& why,
                    const std::function<void(const char* step)>& step, int* kept) {
    if (kept != nullptr) *kept = -1;
    const auto reached = [&](const char* what) {
        if (step) step(what);
    };
    const auto failed = [&](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return Created::Failed;
    };
#ifdef MINIMART_UNNAMED_FILES
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const std::string name = target.filename().string();
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return failed("cannot open its folder");
    Fd file{::openat(dir.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644)};
    if (file.fd < 0) {
        // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without it.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            why = std::strerror(errno);
            return Created::NotSupported;
        }
        return failed("cannot make a file in its folder");
    }
    if (!writeAll(file.fd, bytes)) return failed("cannot write");
    reached("written");
    if (::fdatasync(file.fd) != 0) return failed("cannot sync");
    reached("synced");
    // linkat() never replaces: a name that exists (a link too, dangling or not) answers EEXIST.
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    if (::linkat(AT_FDCWD, self.c_str(), dir.fd, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) return Created::Exists;
        if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
            return failed("cannot give it its name");
        }
        // No /proc: by the descriptor itself, which needs the right to (root's).
        if (::linkat(file.fd, "", dir.fd, name.c_str(), AT_EMPTY_PATH) != 0) {
            if (errno == EEXIST) return Created::Exists;
            why = std::string("cannot give it its name without /proc: ") + std::strerror(errno);
            return Created::NotSupported;
        }
    }
    reached("named");
    // Like SQLite's own sync of a folder, a failure here is not one of the file: it is whole and
    // in place.
    ::fsync(dir.fd);
    reached("folder synced");
    if (kept != nullptr) std::swap(*kept, file.fd);
    return Created::Done;
#else
    (void)path;
    (void)bytes;
    (void)reached;
    (void)failed;
    why = "no unnamed files on this system";
    return Created::NotSupported;
#endif
}

}  // namespace engine
