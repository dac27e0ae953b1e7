#include "engine/platform/files.h"

#include <dirent.h>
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

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// file.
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

// A path as its folder (up to and with its last '/', "" for the current folder) and the entry.
struct Split {
    std::string_view folder, entry;
};

Split splitFolder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {{}, path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool listed(const std::vector<std::string>& entries, std::string_view entry) {
    return std::binary_search(entries.begin(), entries.end(), entry, std::less<>{});
}

// The names in `folder`, sorted; empty when the folder is not there (nothing is in it), nullopt
// when it cannot be read for another reason (its files must then be asked about one by one).
std::optional<std::vector<std::string>> listFolder(std::string_view folder) {
    const std::string path = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) return std::vector<std::string>{};
        return std::nullopt;
    }
    std::vector<std::string> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry != "." && entry != "..") entries.emplace_back(entry);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    return entries;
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
    // The slash goes on before the comparison, so "res" and "res/" count as one entry. The
    // comparison is textual: "./res" would be a second one.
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
    const auto candidate = [&](std::size_t i) {
        if (i == 0) return root_ + name;
        const std::string& dir = searchPaths_[i - 1];
        return (isAbsolute(dir) ? dir : root_ + dir) + name;
    };
    bool passedOver = false;
    for (std::size_t i = 0; i <= searchPaths_.size(); ++i) {
        std::string path = candidate(i);
        if (isFileSkippingListed(path, passedOver)) return path;
    }
    if (!passedOver) return "";
    // Not found, but some folder was passed over on its kept listing: before answering "", ask
    // the file system about those too, in order, so that a file added since is found.
    for (std::size_t i = 0; i <= searchPaths_.size(); ++i) {
        std::string path = candidate(i);
        const Split split = splitFolder(path);
        if (isWritable(split.folder)) continue;  // asked already
        std::lock_guard lock(listingsMutex_);
        const auto it = listings_.find(split.folder);
        if (it == listings_.end() || listed(it->second, split.entry)) continue;  // asked already
        if (isRegularFile(path)) {
            listings_.erase(it);  // out of date
            return path;
        }
    }
    return "";
}

bool Files::isFileSkippingListed(const std::string& path, bool& passedOver) const {
    const Split split = splitFolder(path);
    const bool listable = !isWritable(split.folder);
    bool wasListed = false;
    if (listable) {
        std::lock_guard lock(listingsMutex_);
        const auto it = listings_.find(split.folder);
        if (it != listings_.end()) {
            if (!listed(it->second, split.entry)) {
                passedOver = true;
                return false;
            }
            wasListed = true;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);  // a folder of that name: kept
    if (!listable || (errno != ENOENT && errno != ENOTDIR)) return false;
    std::lock_guard lock(listingsMutex_);
    if (wasListed) {
        listings_.erase(std::string(split.folder));  // the file went: read the folder again
    } else if (!listings_.contains(split.folder)) {
        if (std::optional<std::vector<std::string>> entries = listFolder(split.folder)) {
            listings_.emplace(std::string(split.folder), std::move(*entries));
        }
    }
    return false;
}

bool Files::isWritable(std::string_view folder) const {
    return !writable_.empty() && folder.starts_with(writable_);
}

bool Files::staysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    int depth = 0;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            // Checked at each step, not at the end: "a/../../b" goes 1, 0, -1 and fails here,
            // though its final depth would be 0.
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
    // An empty dir becomes "./", because withSlash would leave it empty.
    writable_ = withSlash(dir.empty() ? std::string(".") : dir);
    std::error_code ec;
    fs::create_directories(fs::path(writable_).parent_path(), ec);  // "a/b/" -> "a/b"
    // This check decides, not the error from creation, so a folder that already exists passes.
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
