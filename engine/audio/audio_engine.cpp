/*
 * Stands between the game's sound names and whichever backend is in place: a play call is traced,
 * its name resolved to a full path, and the path passed on. backend_ is never null, since the
 * constructor, a failed openDevice and close each install a silent one, so the other methods use
 * it unchecked. The volume and the set of names already logged as missing live here and so survive
 * a change of backend.
 */
#include "engine/audio/audio_engine.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/files.h"

namespace engine {

namespace {

// Clamps to lo .. hi; NaN (a caller's arithmetic gone wrong) becomes `otherwise`.
float clampOr(float value, float lo, float hi, float otherwise) {
    // NaN fails both comparisons below and would otherwise pass through unclamped.
    if (std::isnan(value)) return otherwise;
    return value < lo ? lo : (value > hi ? hi : value);
}

// 0.3f traces as 0.3, not 0.30000001192092896.
double traced(float value) {
    return std::round(static_cast<double>(value) * 1000.0) / 1000.0;
}

}  // namespace

AudioEngine::AudioEngine() : backend_(makeSilentAudioBackend()) {}

AudioEngine::~AudioEngine() = default;

bool AudioEngine::openDevice(const AudioSettings& settings) {
    // A device already open is kept, and the new settings are ignored; close() first to apply
    // others.
    if (hasDevice_) return true;
    std::string error;
    auto device = makeSdlAudioBackend(settings, &error);
    if (device == nullptr) {
        // On the terminal too: the player should know why it is silent.
        notice("audio: no audio device (%s); the game runs without sound", error.c_str());
        backend_ = makeSilentAudioBackend();
        return false;
    }
    backend_ = std::move(device);
    hasDevice_ = true;
    // A new backend starts at its own volume, so music muted before the device opened would
    // otherwise be heard.
    backend_->setMusicVolume(volume_);
    return true;
}

void AudioEngine::openHeadless() {
    close();
}

void AudioEngine::close() {
    backend_ = makeSilentAudioBackend();  // the old backend stops its sound and closes its device
    hasDevice_ = false;
    backend_->setMusicVolume(volume_);
}

std::string AudioEngine::resolve(const std::string& path) {
    std::string full = engine::files().fullPath(path);
    // insert reports true only the first time a name is added, which limits the log to one line
    // per name.
    if (full.empty() && missingLogged_.insert(path).second) {
        log("audio: sound file not found: %s", path.c_str());
    }
    return full;
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    // Traced before the lookup, so a missing file still leaves its event.
    engine::trace().emit("music", {{"path", path}, {"loop", loop}});
    std::string full = resolve(path);
    if (full.empty()) {
        backend_->stopMusic();  // the game asked for another track: the old one must not go on
        return;
    }
    backend_->playMusic(full, loop);
}

void AudioEngine::stopBackgroundMusic() {
    backend_->stopMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    return backend_->musicPlaying();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    volume_ = clampOr(volume, 0.0f, 1.0f, 0.0f);
    engine::trace().emit("music_volume", {{"volume", traced(volume_)}});
    backend_->setMusicVolume(volume_);
}

int AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan,
                            float gain) {
    engine::trace().emit("effect", {{"path", path}, {"loop", loop}});
    std::string full = resolve(path);
    if (full.empty()) return -1;
    // Out-of-range values are pulled in, so a gain of 1.5 plays as 1.0; NaN gives normal pitch,
    // centre pan and silence.
    return backend_->playEffect(full, {.loop = loop,
                                       .pitch = clampOr(pitch, 0.01f, 100.0f, 1.0f),
                                       .pan = clampOr(pan, -1.0f, 1.0f, 0.0f),
                                       .gain = clampOr(gain, 0.0f, 1.0f, 0.0f)});
}

bool AudioEngine::isEffectPlaying(int id) const {
    return backend_->effectPlaying(id);
}

void AudioEngine::stopAllEffects() {
    engine::trace().emit("stop_effects");
    backend_->stopAllEffects();
}

}  // namespace engine
