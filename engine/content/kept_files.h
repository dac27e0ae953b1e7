// Kept files: what a run has made of a content file (a parsed layout document, a particle
// effect's settings), kept so that the file is not read and parsed again each time it is used.
//
//   engine::KeptFiles<ParticleConfig> kept;
//   if (auto config = kept.find(path)) return *config;          // one stat: the file unchanged
//   const std::optional<FileVersion> version = FileVersion::of(path);   // before reading it
//   ... read and parse ...
//   if (version) kept.keep(path, *version, parsed);
//
// A value is given back only while its file is the very same (device, inode, size and
// modification time, one stat); a file changed, replaced or gone is read again. The version is
// taken before the file is read, so that a file changing meanwhile is read again next time. What
// to keep is the caller's choice: keep only what gave no log line, so that every problem of a bad
// file is still logged each time it is used. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace engine {

// Which file is at a path, and which version of it.
struct FileVersion {
    std::uint64_t device = 0, inode = 0, bytes = 0;
    std::int64_t changedSec = 0, changedNsec = 0;

    // The version of the regular file at `fullPath` (one stat); nullopt when there is none.
    static std::optional<FileVersion> of(const std::string& fullPath);
    bool operator==(const FileVersion&) const = default;
};

template <class T>
class KeptFiles {
public:
    // What was kept for `fullPath`, while its file is the one it was made from; else null.
    std::shared_ptr<const T> find(const std::string& fullPath) const {
        const auto it = kept_.find(fullPath);
        if (it == kept_.end()) return nullptr;
        const std::optional<FileVersion> now = FileVersion::of(fullPath);
        return now && *now == it->second.version ? it->second.value : nullptr;
    }
    // Keeps `value`, made from `fullPath` read after FileVersion::of gave `version`.
    void keep(const std::string& fullPath, const FileVersion& version,
              std::shared_ptr<const T> value) {
        kept_[fullPath] = {version, std::move(value)};
    }
    std::size_t size() const { return kept_.size(); }

private:
    struct Kept {
        FileVersion version;
        std::shared_ptr<const T> value;
    };
    std::unordered_map<std::string, Kept> kept_;
};

}  // namespace engine
