#include "engine/platform/folder_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

enum class Kind { file, folder, other };

// A folder's entries, or none when the folder is not there.
struct Listing {
    bool exists = false;
    std::unordered_map<std::string, Kind> entries;
};

// True for a relative name whose every part is a plain name.
bool plainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

struct FolderCache::State {
    std::mutex mutex;
    int watcher = -1;       // the inotify descriptor; -1: not made yet or not available
    bool disabled = false;  // no inotify, or a watch could not be added: every answer is nullopt
    std::unordered_map<std::string, Listing> listings;  // by folder path, ending with '/'

    ~State() {
        if (watcher >= 0) ::close(watcher);
    }

    // Empties the listings when a watched folder has changed since they were read.
    void catchUp() {
#ifdef __linux__
        alignas(inotify_event) char events[4096];
        bool changed = false;
        for (;;) {
            const ssize_t n = ::read(watcher, events, sizeof events);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EAGAIN: nothing more
        }
        if (changed) listings.clear();
#endif
    }

    // Watches `folder` for changes of its entries (or for being removed or moved). 1 when
    // watched, 0 when it is not there, -1 when it cannot be watched.
    int watch(const std::string& folder) {
#ifdef __linux__
        const uint32_t what = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
        if (::inotify_add_watch(watcher, folder.c_str(), what) >= 0) return 1;
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
#else
        (void)folder;
        return -1;
#endif
    }

    // The listing of `folder` (ending with '/'), read and watched when not held; null when it
    // cannot be watched.
    const Listing* listing(const std::string& folder) {
        if (auto it = listings.find(folder); it != listings.end()) return &it->second;
        Listing listed;
        const int watched = watch(folder);
        if (watched < 0) return nullptr;
        if (watched == 0) {
            // Not there: watch the folder it would appear in (listing it watches it). The file
            // system's root is always there, so this ends.
            const std::size_t cut = folder.find_last_of('/', folder.size() - 2);
            if (cut == std::string::npos || !listing(folder.substr(0, cut + 1))) return nullptr;
        } else if (DIR* dir = ::opendir(folder.c_str())) {
            listed.exists = true;
            const int fd = ::dirfd(dir);
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                Kind kind = e->d_type == DT_REG   ? Kind::file
                            : e->d_type == DT_DIR ? Kind::folder
                                                  : Kind::other;
                if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                    struct stat st {};  // followed, as a lookup through the link would
                    if (::fstatat(fd, e->d_name, &st, 0) == 0) {
                        kind = S_ISREG(st.st_mode)   ? Kind::file
                               : S_ISDIR(st.st_mode) ? Kind::folder
                                                     : Kind::other;
                    }
                }
                listed.entries.emplace(name, kind);
            }
            ::closedir(dir);
        } else {
            return nullptr;  // watched but not readable: ask the file system
        }
        return &listings.emplace(folder, std::move(listed)).first->second;
    }
};

FolderCache::FolderCache() : state_(std::make_unique<State>()) {}

FolderCache::~FolderCache() = default;

std::optional<bool> FolderCache::isRegularFile(const std::string& folder, std::string_view name) {
    if (!plainName(name) || folder.empty() || folder.front() != '/' || folder.back() != '/')
        return std::nullopt;
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    if (s.disabled) return std::nullopt;
#ifdef __linux__
    if (s.watcher < 0) {
        s.watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (s.watcher < 0) {
            s.disabled = true;
            return std::nullopt;
        }
    }
#else
    s.disabled = true;
    return std::nullopt;
#endif
    s.catchUp();
    const std::size_t slash = name.rfind('/');
    const std::string parent =
        folder + std::string(slash == std::string_view::npos ? "" : name.substr(0, slash + 1));
    const Listing* listed = s.listing(parent);
    if (!listed) {
        s.disabled = true;  // out of watches, or an unreadable folder: as before, for good
        s.listings.clear();
        return std::nullopt;
    }
    const auto it = listed->entries.find(
        std::string(slash == std::string_view::npos ? name : name.substr(slash + 1)));
    return it != listed->entries.end() && it->second == Kind::file;
}

}  // namespace engine
