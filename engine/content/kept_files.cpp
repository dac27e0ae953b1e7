/*
 * Identifies a file's version from a single stat; an empty path, a failed stat or anything but a
 * regular file, such as a directory, gives nullopt.
 */
#include "engine/content/kept_files.h"

#include <sys/stat.h>

namespace engine {

std::optional<FileVersion> FileVersion::of(const std::string& fullPath) {
    struct stat st {};
    if (fullPath.empty() || ::stat(fullPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return FileVersion{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                       st.st_mtim.tv_nsec};
}

}  // namespace engine
