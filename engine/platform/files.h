// Files: where the game's resources are found and where it may write.
//
// Names the game passes ("sounds/selection.mp3", "mainScene.csb") are looked up under the resource
// root first, then under each search path in the order they were added:
//   engine::files().setResourceRoot("/usr/share/minimart/assets");
//   engine::files().addSearchPath("res");               // relative to the root
//   auto text = engine::files().readText("mainScene.csb");
// A name that is not found gives "" / std::nullopt and logs nothing: the caller knows what the file
// was for and logs one line naming it. fullPath resolves ".." as the file system does and takes
// absolute names as they are: the game's own code may name any file.
//
// What a lookup takes from memory. The installed resource folders do not change while the game
// runs, in practice, yet most candidate paths of a lookup are files that are not there (a name of
// the fourth folder is looked for in three others first, every time). So once a stat has missed in
// a folder, that folder's listing is kept for the run, and later lookups pass over the folder
// without a stat when the name is not in its listing. What that promises, exactly:
// - Every path returned is a regular file that a stat has just found: a file removed while the
//   game runs is not returned (the next folder that has the name is, or "").
// - When no folder gives the name, the folders passed over on their listings are asked with a
//   stat, in order, before "" is the answer: a file added while the game runs under a name that
//   was not found before is found at its first lookup (and that folder's listing is read again).
// - Absolute names, the writable folder and any search path inside it (a path that starts with
//   writableDir()) are never listed: what the game writes or downloads there is seen at once, in
//   its place in the search order.
// - Not promised: a file added while the game runs to a listed folder that comes before the folder
//   its name is found in stays unseen; the one found goes on being returned until it is gone.
// Names read from asset files (a layout's images and embedded layouts, a particle file's texture)
// are checked with staysInside() first, so that a broken or foreign asset cannot reach files
// outside the resource folders.
// Configure on the main thread at start-up; lookups may then run on any thread as long as the
// configuration is not changed at the same time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "engine/core/service.h"

namespace engine {

class Files {
public:
    // The writable directory defaults to defaultWritableDir(appName).
    explicit Files(const std::string& appName = "game");

    // ---- where resources are looked up ----

    // The resource root, searched first ("" means the current folder). Default: the build's assets.
    void setResourceRoot(const std::string& dir);
    // The resource root as set, ending with '/' (or "" for the current folder).
    const std::string& resourceRoot() const { return root_; }
    // Appends a search path: absolute, or relative to the resource root (resolved at each lookup).
    void addSearchPath(const std::string& path);
    // The search paths in lookup order, each ending with '/'.
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    // Removes every search path; the root stays.
    void clearSearchPaths();

    // ---- lookup ----

    // Full path of an existing regular file, or "" when there is none (see the manual above).
    std::string fullPath(const std::string& name) const;
    // True for a relative name that never climbs above the folder it is looked up in: "a/../b.png"
    // stays, "../b.png", "a/../../b.png" and "/etc/passwd" do not. Purely on the text.
    static bool staysInside(std::string_view name);
    // True when fullPath(name) finds a file.
    bool exists(const std::string& name) const { return !fullPath(name).empty(); }
    // The whole file as text; std::nullopt when not found or not readable.
    std::optional<std::string> readText(const std::string& name) const;
    // The whole file as bytes; std::nullopt when not found or not readable.
    std::optional<std::vector<uint8_t>> readBytes(const std::string& name) const;
    // The whole file at a full path, read at once into a buffer of its size; std::nullopt when it
    // cannot be opened or read.
    static std::optional<std::string> readFile(const std::string& fullPath);

    // ---- writable directory ----

    // Sets the writable directory, creating it (and its parents) if missing; logs one line if it
    // cannot be created, and keeps the path so later writes fail (and log) where they happen.
    void setWritableDir(const std::string& dir);
    // The writable directory, ending with '/'. Until set: defaultWritableDir(), not yet created.
    const std::string& writableDir() const { return writable_; }
    // $XDG_DATA_HOME/NAME/ when that is an absolute path, else $HOME/.local/share/NAME/ (HOME from
    // the password database when unset), else ./NAME-data/: the one default data folder.
    static std::string defaultWritableDir(const std::string& appName);

    // True when `a` and `b` both exist and are the same file (the same inode, through links and
    // other spellings of the path alike): an output that must not overwrite an input.
    static bool sameFile(const std::string& a, const std::string& b);

private:
    // The kept listings (see the manual above): a folder's path, ending with '/', -> the names of
    // its entries, sorted. A folder that is not there has an empty one; one that cannot be read,
    // none.
    using Listings = std::map<std::string, std::vector<std::string>, std::less<>>;
    // Whether `path` is a regular file; a path in a folder whose listing lacks its name is not
    // asked about (and sets `passedOver`). A miss lists the folder for next time.
    bool isFileSkippingListed(const std::string& path, bool& passedOver) const;
    // Whether `folder` (ending with '/') is the writable folder or inside it.
    bool isWritable(std::string_view folder) const;

    mutable std::mutex listingsMutex_;
    mutable Listings listings_;
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::string writable_;
};

// The files of the engine that is alive.
inline Files& files() {
    return ServiceSlot<Files>::get();
}

}  // namespace engine
