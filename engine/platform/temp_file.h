// Temporary files beside a file being written: the downloads and the screen capture write into
// one, then rename it over their target, so that a reader never sees a part of a file.
//
//   std::string temp;
//   int fd = engine::createTempBeside(dir + "a.jpg", &temp);   // "dir/a.jpg.Xq3zT1.part"
//   ... write, fsync, close, rename(temp, target) ...
//   engine::sweepStaleTemps(dir);   // at launch: what killed runs left
//
// The name is new each time and the file is made with O_EXCL, so nothing already at that name,
// a symbolic link above all, is ever opened or written through. A process killed while it writes
// leaves its temporary file behind; sweepStaleTemps removes those of a folder that are older than
// kStaleTempSeconds and have the shape these names have, and nothing else.
#pragma once

#include <string>

namespace engine {

// A new, empty file `<path>.XXXXXX.part`, open for writing (mode 0600), its name in `*tempPath`;
// -1 with errno set when the folder cannot take it.
int createTempBeside(const std::string& path, std::string* tempPath);

// A temporary file is written and renamed within a transfer's time limit (a minute): one older
// than this was left by a run that was killed, never by one that is still writing.
inline constexpr long kStaleTempSeconds = 10 * 60;

// Removes the regular files directly in `dir` whose names end in `.XXXXXX.part` (six letters or
// digits) and that were last written more than kStaleTempSeconds ago; the number removed.
int sweepStaleTemps(const std::string& dir);

}  // namespace engine
