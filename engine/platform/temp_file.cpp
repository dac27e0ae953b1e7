/*
 * Makes uniquely named temporary files beside a target path and clears out old ones. Both halves
 * rest on one name shape, the target's name, a dot, six characters and the suffix:
 * createTempBeside builds it, and isTempName recognises it for sweepStaleTemps, so a change to the
 * shape must reach both.
 */
#include "engine/platform/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <string_view>
#include <vector>

namespace engine {

namespace {

constexpr std::string_view kSuffix = ".part";
constexpr std::size_t kRandomPart = 6;  // mkstemps' XXXXXX

// True for "<anything>.XXXXXX.part", XXXXXX being what mkstemps puts there.
bool isTempName(std::string_view name) {
    // The tail is 1 + 6 + 5 = 12 characters, and a name must be longer than that. In
    // "a.jpg.Xq3zT1.part", 17 long, the dot is looked for at index 5.
    const std::size_t tail = 1 + kRandomPart + kSuffix.size();
    if (name.size() <= tail || !name.ends_with(kSuffix)) return false;
    const std::string_view random =
        name.substr(name.size() - kSuffix.size() - kRandomPart, kRandomPart);
    if (name[name.size() - tail] != '.') return false;
    for (char c : random) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

int createTempBeside(const std::string& path, std::string* tempPath) {
    std::string name = path + "." + std::string(kRandomPart, 'X') + std::string(kSuffix);
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkostemps writes the chosen characters over the X's, hence the writable, terminated copy;
    // the suffix length tells it where they end.
    const int fd = ::mkostemps(buffer.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
    if (fd >= 0) *tempPath = buffer.data();
    return fd;
}

int sweepStaleTemps(const std::string& dir) {
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (folder == nullptr) return 0;
    const int dirFd = ::dirfd(folder);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (!isTempName(entry->d_name)) continue;
        struct stat st {};
        // A link or a folder of that name is not one of ours: left alone.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        // A modification time in the future gives a negative age, so that file stays.
        if (now - st.st_mtime <= kStaleTempSeconds) continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(folder);
    return removed;
}

}  // namespace engine
