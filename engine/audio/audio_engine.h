// AudioEngine: the game's sound: one background music track and any number of sound effects.
//
//   engine::audio().openDevice();          // desktop; openHeadless() for tests
//   engine::audio().playBackgroundMusic("sounds/bg.mp3", true);
//   engine::audio().playEffect("sounds/selection.mp3");
// Names are the game's own, looked up with engine::files().fullPath at each call. Every call is
// traced the same way on both backends ("music", "music_volume", "effect", "stop_effects", with the
// name the game passed), whether or not anything is heard. A missing or undecodable file plays
// nothing and logs one line naming it (once per file); no audio device means the silent backend,
// after one log line. Until a backend is opened, the silent one is in place. The desktop backend
// plays every effect at pitch 1.0: SDL2_mixer cannot change pitch, and the game passes only 1.0.
// Main thread only; call close() before SDL_Quit.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/core/service.h"

namespace engine {

class AudioEngine {
public:
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // ---- backends ----

    // Desktop: SDL audio and SDL2_mixer. False (one log line, silent backend) if there is no
    // device.
    bool openDevice(const AudioSettings& settings = {});
    // The silent backend: every call traced, nothing heard, SDL audio not touched.
    void openHeadless();
    // Stops all sound, closes the device if open; the silent backend takes over.
    void close();
    // True while the SDL2_mixer backend is in use.
    bool hasDevice() const { return hasDevice_; }

    // ---- background music ----

    // Starts the track from its beginning (replacing the one playing), looping or once.
    void playBackgroundMusic(const std::string& path, bool loop);
    // Stops the track (not traced: the trace has no event for it).
    void stopBackgroundMusic();
    // True while a track plays (headless: from its start until stopped or replaced by a bad one).
    bool isBackgroundMusicPlaying() const;
    // Music volume, clamped to 0 .. 1; kept across tracks and backends.
    void setBackgroundMusicVolume(float volume);
    // The music volume last set (1 at start).
    float backgroundMusicVolume() const { return volume_; }

    // ---- effects ----

    // Starts an effect; pan -1 (left) .. 1 (right), gain 0 .. 1. Its id, or -1 if nothing plays.
    int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f);
    // True while the effect with this id plays (headless: a looping one until stopped).
    bool isEffectPlaying(int id) const;
    // Stops every effect.
    void stopAllEffects();

private:
    // Full path of a sound, or "" after logging (once per name) that it is missing.
    std::string resolve(const std::string& path);

    std::unique_ptr<AudioBackend> backend_;
    bool hasDevice_ = false;
    float volume_ = 1.0f;
    std::set<std::string> missingLogged_;
};

// The audio engine of the engine that is alive.
inline AudioEngine& audio() {
    return ServiceSlot<AudioEngine>::get();
}

}  // namespace engine
