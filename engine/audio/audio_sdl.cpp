// The desktop audio backend on SDL2_mixer: one music stream, effects on mixer channels.
//
// Files are opened through SDL_RWops (Mix_LoadMUS_RW, Mix_LoadWAV_RW) so that the format is taken
// from the content: Mix_LoadMUS(file) goes by the extension, and the game's names mix ".mp3" and
// ".MP3". SDL2_mixer cannot change an effect's pitch, so effects play at pitch 1.0 (the only pitch
// the game asks for).
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace engine {

namespace {

int mixVolume(float unit) {
    return static_cast<int>(std::lround(unit * MIX_MAX_VOLUME));
}

class SdlAudioBackend : public AudioBackend {
public:
    explicit SdlAudioBackend(const AudioSettings& settings) : settings_(settings) {
        Mix_AllocateChannels(std::max(1, settings_.effectVoices));
    }

    ~SdlAudioBackend() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_ != nullptr) Mix_FreeMusic(music_);
        for (auto& [file, chunk] : chunks_) {
            if (chunk != nullptr) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool playMusic(const std::string& file, bool loop) override {
        stopMusic();
        music_ = Mix_LoadMUS_RW(SDL_RWFromFile(file.c_str(), "rb"), SDL_TRUE);
        if (music_ == nullptr) {
            logOnce(file, "cannot decode music");
            return false;
        }
        // The volume set before the music started applies to it.
        Mix_VolumeMusic(volume_);
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
            logOnce(file, "cannot play music");
            stopMusic();
            return false;
        }
        return true;
    }

    void stopMusic() override {
        if (music_ == nullptr) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }

    bool musicPlaying() const override { return music_ != nullptr && Mix_PlayingMusic() != 0; }

    void setMusicVolume(float volume) override {
        volume_ = mixVolume(volume);
        Mix_VolumeMusic(volume_);
    }

    int playEffect(const std::string& file, const EffectParams& params) override {
        Mix_Chunk* chunk = loadChunk(file);
        if (chunk == nullptr) return -1;
        int channel = freeChannel();
        if (channel < 0) {
            logOnce(file, "no free voice for effect");
            return -1;
        }
        // Panning stays on a channel until it is reset, so every effect sets its own; 255/255 (the
        // centre) removes the panning effect altogether.
        float pan = std::clamp(params.pan, -1.0f, 1.0f);
        auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - pan)));
        auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + pan)));
        Mix_SetPanning(channel, left, right);
        Mix_Volume(channel, mixVolume(params.gain));
        if (Mix_PlayChannel(channel, chunk, params.loop ? -1 : 0) < 0) {
            logOnce(file, "cannot play effect");
            return -1;
        }
        return channel;
    }

    bool effectPlaying(int id) const override {
        return id >= 0 && id < Mix_AllocateChannels(-1) && Mix_Playing(id) != 0;
    }

    void stopAllEffects() override { Mix_HaltChannel(-1); }

private:
    // Decoded effects stay cached by path for the session; a file that fails is remembered too, so
    // it is logged once and not decoded again at every tap.
    Mix_Chunk* loadChunk(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), SDL_TRUE);
        if (chunk == nullptr) logOnce(file, "cannot decode effect");
        chunks_.emplace(file, chunk);
        return chunk;
    }

    // A channel that is not playing; more channels when all are busy, up to the limit.
    int freeChannel() {
        int count = Mix_AllocateChannels(-1);
        for (int i = 0; i < count; ++i) {
            if (Mix_Playing(i) == 0) return i;
        }
        if (count >= settings_.maxEffectVoices) return -1;
        Mix_AllocateChannels(std::min(std::max(count * 2, 8), settings_.maxEffectVoices));
        return count;
    }

    void logOnce(const std::string& file, const char* what) {
        if (!logged_.insert(file).second) return;
        log("audio: %s %s: %s", what, file.c_str(), Mix_GetError());
    }

    AudioSettings settings_;
    Mix_Music* music_ = nullptr;
    int volume_ = MIX_MAX_VOLUME;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: cannot be decoded
    std::set<std::string> logged_;                        // files already named in the log
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlAudioBackend(const AudioSettings& settings,
                                                  std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error != nullptr) *error = SDL_GetError();
        return nullptr;
    }
    // Loads the decoders up front; a missing one shows later as a file that cannot be decoded.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(settings.frequency, MIX_DEFAULT_FORMAT, settings.outputChannels,
                      settings.chunkSize) != 0) {
        if (error != nullptr) *error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioBackend>(settings);
}

}  // namespace engine
