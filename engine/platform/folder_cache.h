// Folder cache: whether a file is in a folder, answered from the folder's listing, read once and
// read again as soon as the folder changes, so that looking a name up through several search
// paths costs no system call per folder tried.
//
//   engine::FolderCache cache;
//   std::optional<bool> found = cache.isRegularFile("/usr/share/game/assets/", "sounds/a.mp3");
//   if (!found) found = std::filesystem::is_regular_file(...);   // the cache cannot tell
// Each folder listed is watched (inotify) from before it is listed, and the parent of a folder
// that is not there is watched for it to appear: any change of a watched folder's entries (a file
// written, removed, renamed, a folder made) empties the cache before the next answer, so a file
// that appears or goes is seen at once, as a lookup through the file system would see it. A link
// is followed when its folder is listed; a link that later points elsewhere is not noticed. Names
// with empty, "." or ".." parts, folders given relative to the current one (which may change),
// and every name on a system without inotify or past its limits, get std::nullopt (ask the file
// system). Thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FolderCache {
public:
    FolderCache();
    ~FolderCache();
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    // Whether `folder` (an absolute path ending with '/') holds the regular file `name` (a
    // relative path, through links); std::nullopt when the cache cannot tell.
    std::optional<bool> isRegularFile(const std::string& folder, std::string_view name);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
