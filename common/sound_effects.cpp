/*
 * Passes effects to the engine's audio with the same pitch, pan and gain each time.
 */
#include "common/sound_effects.h"

#include "engine/audio/audio_engine.h"
#include "engine/system/engine.h"

namespace effects {

void play(const std::string& path, bool loop) {
    engine::audio().playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

void stopAll() {
    engine::audio().stopAllEffects();
}

}  // namespace effects
