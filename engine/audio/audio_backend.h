// AudioBackend: what AudioEngine needs from a sound device, so that the desktop (SDL2_mixer) and
// headless (silent) faces run the same engine code.
//
//   auto backend = engine::makeSdlAudioBackend({}, &error);   // nullptr when there is no device
//   if (!backend) backend = engine::makeSilentAudioBackend();
//   backend->playEffect("/full/path/tap.mp3", {.loop = false});
// Backends take resolved paths (AudioEngine looks the game's names up and traces the calls). A file
// that cannot be decoded logs one line naming it, once per file, and plays nothing. Main thread
// only.
#pragma once

#include <memory>
#include <string>

namespace engine {

// How the desktop device is opened.
struct AudioSettings {
    int frequency = 44100;   // samples a second
    int outputChannels = 2;  // stereo, so that effects can be panned
    int chunkSize = 1024;    // samples per mixing step: about 23 ms of latency at 44.1 kHz
    int effectVoices = 16;  // effects that can sound at once; grows up to maxEffectVoices on demand
    int maxEffectVoices = 256;  // beyond this a new effect is dropped (one log line)
};

// One sound effect's parameters; the defaults play it once, unchanged.
struct EffectParams {
    bool loop = false;   // repeat until stopped
    float pitch = 1.0f;  // playback speed factor (the SDL2_mixer backend plays 1.0 only)
    float pan = 0.0f;    // -1 left .. 0 centre .. 1 right
    float gain = 1.0f;   // 0 .. 1
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts the music file from its beginning, replacing any other; false if it cannot be decoded.
    virtual bool playMusic(const std::string& file, bool loop) = 0;
    // Stops the music, if any.
    virtual void stopMusic() = 0;
    // True while music is playing.
    virtual bool musicPlaying() const = 0;
    // Music volume, 0 .. 1; kept for music started later.
    virtual void setMusicVolume(float volume) = 0;
    // Starts an effect; its id (>= 0), or -1 if it cannot be decoded or no voice is free.
    virtual int playEffect(const std::string& file, const EffectParams& params) = 0;
    // True while the effect with this id is playing.
    virtual bool effectPlaying(int id) const = 0;
    // Stops every effect.
    virtual void stopAllEffects() = 0;
};

// The headless backend: nothing is decoded or heard. Music "plays" from its start until stopped;
// a looping effect until stopAllEffects; a one-shot effect is over at once. Ids count up from 1.
std::unique_ptr<AudioBackend> makeSilentAudioBackend();

// The desktop backend: SDL audio and SDL2_mixer. nullptr (and *error set) if the device cannot be
// opened; closes the device when destroyed.
std::unique_ptr<AudioBackend> makeSdlAudioBackend(const AudioSettings& settings,
                                                  std::string* error);

}  // namespace engine
