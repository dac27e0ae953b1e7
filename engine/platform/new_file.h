// New files made whole: the bytes are written into an unnamed file in the target's folder, synced,
// and only then given the target's name, and only when nothing has that name yet. A process killed
// at any moment leaves either nothing at the path or the whole file; what another process put
// there meanwhile (a file of its own, a symbolic link) is never replaced nor written through.
//
//   std::string why;
//   if (engine::createWhole(path, bytes, why) == engine::Created::Done) ...
//
// Done is durable: the file's data is synced before it gets its name, and its folder after, so a
// power cut keeps it as well (two waits for the disk). The unnamed file is Linux's O_TMPFILE; a
// file system without it (or a system without /proc and without the right to link by descriptor)
// answers NotSupported, and nothing is made.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class Created {
    Done,          // the file is at the path, whole and synced
    Exists,        // something already has the path's name: left as it was
    NotSupported,  // no unnamed files here: nothing made
    Failed,        // the folder took no file or the bytes did not fit; the reason in `why`
};

// Makes `path` hold `bytes` (mode 0644 less the umask). `step`, when given, is called after each
// step ("written", "synced", "named", "folder synced"): tests end the process there. `kept`, when
// given, receives the new file's descriptor on Done (the caller closes it); -1 otherwise.
Created createWhole(const std::string& path, std::string_view bytes, std::string& why,
                    const std::function<void(const char* step)>& step = nullptr,
                    int* kept = nullptr);

}  // namespace engine
