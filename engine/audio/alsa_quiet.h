// AlsaQuiet: keeps the ALSA library's own error lines ("ALSA lib confmisc.c: cannot find card
// '0'" and seven more) off the terminal while SDL looks for a sound device. SDL loads the library
// itself, without a way to quiet it; this installs a handler that drops its messages in the same
// loaded library, so the game's one line ("no audio device ...") is all a player sees. Without
// libasound on the machine it does nothing. Main thread only, before the audio subsystem starts.
#pragma once

namespace engine {

void quietAlsaErrors();

}  // namespace engine
