#include "engine/platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// "dir" and "dir/" both become "dir/"; "" stays "" (the current folder, not the file system root).
std::string withSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + '/';
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// The file read at once into a buffer of the size fstat gives (a stream copies it a character at
// a time); what a file that grew meanwhile gained is read on.
template <typename Container>
std::optional<Container> readWhole(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Container data(static_cast<std::size_t>(st.st_size) + 1, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) data.resize(data.size() * 2);
        const ssize_t n = ::read(fd, data.data() + size, data.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(size);
    return data;
}

}  // namespace

Files::Files(const std::string& appName) : writable_(defaultWritableDir(appName)) {
#ifdef MINIMART_ASSETS_DIR
    root_ = withSlash(MINIMART_ASSETS_DIR);
#endif
}

void Files::setResourceRoot(const std::string& dir) {
    root_ = withSlash(dir);
}

void Files::addSearchPath(const std::string& path) {
    std::string entry = withSlash(path);
    // Adding the same folder twice would only repeat the same lookups.
    if (std::find(searchPaths_.begin(), searchPaths_.end(), entry) != searchPaths_.end()) return;
    searchPaths_.push_back(std::move(entry));
}

void Files::clearSearchPaths() {
    searchPaths_.clear();
}

std::string Files::fullPath(const std::string& name) const {
    if (name.empty()) return "";
    if (isAbsolute(name)) return isRegularFile(name) ? name : "";
    std::string candidate = root_ + name;
    if (isRegularFile(candidate)) return candidate;
    for (const std::string& dir : searchPaths_) {
        candidate = (isAbsolute(dir) ? dir : root_ + dir) + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool Files::staysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    int depth = 0;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> Files::readText(const std::string& name) const {
    return readWhole<std::string>(fullPath(name));
}

std::optional<std::vector<uint8_t>> Files::readBytes(const std::string& name) const {
    return readWhole<std::vector<uint8_t>>(fullPath(name));
}

std::optional<std::string> Files::readFile(const std::string& fullPath) {
    return readWhole<std::string>(fullPath);
}

void Files::setWritableDir(const std::string& dir) {
    writable_ = withSlash(dir.empty() ? std::string(".") : dir);
    std::error_code ec;
    fs::create_directories(fs::path(writable_).parent_path(), ec);  // "a/b/" -> "a/b"
    if (!fs::is_directory(writable_, ec)) {
        log("files: cannot create writable directory %s", writable_.c_str());
    }
}

std::string Files::defaultWritableDir(const std::string& appName) {
    // The XDG rules say a relative (or empty) XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && isAbsolute(xdg)) return withSlash(xdg) + appName + "/";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home != nullptr && *home != '\0') return withSlash(home) + ".local/share/" + appName + "/";
    return "./" + appName + "-data/";
}

bool Files::sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace engine
