// Sound effects: the voice lines and short sounds every scene plays, at full gain (pitch 1.0,
// pan 0.0) whatever the music switch says. Background music and the sound button are Music's.
//
//   effects::play("sounds/selection.mp3");
//   effects::stopAll();   // before a scene switch; the music goes on
// A missing file stays silent. Main thread only.
#pragma once

#include <string>

namespace effects {
void play(const std::string& path, bool loop = false);
void stopAll();
}  // namespace effects
