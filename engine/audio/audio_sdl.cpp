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

#include "engine/audio/alsa_quiet.h"
#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"
#include "engine/platform/shared_library.h"

namespace engine {

namespace {

// The functions of SDL2_mixer the backend calls, looked up when a device is first opened: a run
// that opens none (headless, tests) never loads SDL2_mixer and the codecs it pulls in.
struct MixerLibrary {
    decltype(&Mix_Init) init = nullptr;
    decltype(&Mix_Quit) quit = nullptr;
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadMUS_RW) loadMUS_RW = nullptr;
    decltype(&Mix_FreeMusic) freeMusic = nullptr;
    decltype(&Mix_PlayMusic) playMusic = nullptr;
    decltype(&Mix_HaltMusic) haltMusic = nullptr;
    decltype(&Mix_VolumeMusic) volumeMusic = nullptr;
    decltype(&Mix_PlayingMusic) playingMusic = nullptr;
    decltype(&Mix_LoadWAV_RW) loadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_PlayChannel) playChannel = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Playing) playing = nullptr;
    decltype(&Mix_SetPanning) setPanning = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
};

// nullptr from then on when SDL2_mixer cannot be loaded (one log line).
const MixerLibrary* mixerLibrary() {
#ifdef __EMSCRIPTEN__
    // The browser build links SDL2_mixer in: there is no library to open.
    static const MixerLibrary linked = [] {
        MixerLibrary m;
        m.init = &Mix_Init;
        m.quit = &Mix_Quit;
        m.openAudio = &Mix_OpenAudio;
        m.closeAudio = &Mix_CloseAudio;
        m.allocateChannels = &Mix_AllocateChannels;
        m.loadMUS_RW = &Mix_LoadMUS_RW;
        m.freeMusic = &Mix_FreeMusic;
        m.playMusic = &Mix_PlayMusic;
        m.haltMusic = &Mix_HaltMusic;
        m.volumeMusic = &Mix_VolumeMusic;
        m.playingMusic = &Mix_PlayingMusic;
        m.loadWAV_RW = &Mix_LoadWAV_RW;
        m.freeChunk = &Mix_FreeChunk;
        m.playChannel = &Mix_PlayChannel;
        m.haltChannel = &Mix_HaltChannel;
        m.playing = &Mix_Playing;
        m.setPanning = &Mix_SetPanning;
        m.volume = &Mix_Volume;
        return m;
    }();
    return &linked;
#endif
    static const MixerLibrary* mixer = []() -> const MixerLibrary* {
        static const SharedLibrary lib("libSDL2_mixer-2.0.so.0", "the game runs without sound");
        static MixerLibrary m;
        const bool bound =
            lib.isOpen() && lib.bind(m.init, "Mix_Init") && lib.bind(m.quit, "Mix_Quit") &&
            lib.bind(m.openAudio, "Mix_OpenAudio") && lib.bind(m.closeAudio, "Mix_CloseAudio") &&
            lib.bind(m.allocateChannels, "Mix_AllocateChannels") &&
            lib.bind(m.loadMUS_RW, "Mix_LoadMUS_RW") && lib.bind(m.freeMusic, "Mix_FreeMusic") &&
            lib.bind(m.playMusic, "Mix_PlayMusic") && lib.bind(m.haltMusic, "Mix_HaltMusic") &&
            lib.bind(m.volumeMusic, "Mix_VolumeMusic") &&
            lib.bind(m.playingMusic, "Mix_PlayingMusic") &&
            lib.bind(m.loadWAV_RW, "Mix_LoadWAV_RW") && lib.bind(m.freeChunk, "Mix_FreeChunk") &&
            lib.bind(m.playChannel, "Mix_PlayChannel") &&
            lib.bind(m.haltChannel, "Mix_HaltChannel") && lib.bind(m.playing, "Mix_Playing") &&
            lib.bind(m.setPanning, "Mix_SetPanning") && lib.bind(m.volume, "Mix_Volume");
        return bound ? &m : nullptr;
    }();
    return mixer;
}

int mixVolume(float unit) {
    return static_cast<int>(std::lround(unit * MIX_MAX_VOLUME));
}

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend(const MixerLibrary& mix, const AudioSettings& settings)
        : mix_(mix), settings_(settings) {
        mix_.allocateChannels(std::max(1, settings_.effectVoices));
    }

    ~SdlAudioBackend() override {
        mix_.haltChannel(-1);
        mix_.haltMusic();
        if (music_ != nullptr) mix_.freeMusic(music_);
        for (auto& [file, chunk] : chunks_) {
            if (chunk != nullptr) mix_.freeChunk(chunk);
        }
        mix_.closeAudio();
        mix_.quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool playMusic(const std::string& file, bool loop) override {
        stopMusic();
        music_ = mix_.loadMUS_RW(SDL_RWFromFile(file.c_str(), "rb"), SDL_TRUE);
        if (music_ == nullptr) {
            logOnce(file, "cannot decode music");
            return false;
        }
        // The volume set before the music started applies to it.
        mix_.volumeMusic(volume_);
        if (mix_.playMusic(music_, loop ? -1 : 1) != 0) {
            logOnce(file, "cannot play music");
            stopMusic();
            return false;
        }
        return true;
    }

    void stopMusic() override {
        if (music_ == nullptr) return;
        mix_.haltMusic();
        mix_.freeMusic(music_);
        music_ = nullptr;
    }

    bool musicPlaying() const override { return music_ != nullptr && mix_.playingMusic() != 0; }

    void setMusicVolume(float volume) override {
        volume_ = mixVolume(volume);
        mix_.volumeMusic(volume_);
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
        mix_.setPanning(channel, left, right);
        mix_.volume(channel, mixVolume(params.gain));
        if (mix_.playChannel(channel, chunk, params.loop ? -1 : 0) < 0) {
            logOnce(file, "cannot play effect");
            return -1;
        }
        return channel;
    }

    bool effectPlaying(int id) const override {
        return id >= 0 && id < mix_.allocateChannels(-1) && mix_.playing(id) != 0;
    }

    void stopAllEffects() override { mix_.haltChannel(-1); }

private:
    // Decoded effects stay cached by path for the session; a file that fails is remembered too, so
    // it is logged once and not decoded again at every tap.
    Mix_Chunk* loadChunk(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = mix_.loadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), SDL_TRUE);
        if (chunk == nullptr) logOnce(file, "cannot decode effect");
        chunks_.emplace(file, chunk);
        return chunk;
    }

    // A channel that is not playing; more channels when all are busy, up to the limit.
    int freeChannel() {
        int count = mix_.allocateChannels(-1);
        for (int i = 0; i < count; ++i) {
            if (mix_.playing(i) == 0) return i;
        }
        if (count >= settings_.maxEffectVoices) return -1;
        mix_.allocateChannels(std::min(std::max(count * 2, 8), settings_.maxEffectVoices));
        return count;
    }

    void logOnce(const std::string& file, const char* what) {
        if (!logged_.insert(file).second) return;
        log("audio: %s %s: %s", what, file.c_str(), Mix_GetError());
    }

    const MixerLibrary& mix_;
    AudioSettings settings_;
    Mix_Music* music_ = nullptr;
    int volume_ = MIX_MAX_VOLUME;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: cannot be decoded
    std::set<std::string> logged_;                        // files already named in the log
};

}  // namespace

std::unique_ptr<AudioBackend> makeSdlAudioBackend(const AudioSettings& settings,
                                                  std::string* error) {
    const MixerLibrary* mixer = mixerLibrary();
    if (mixer == nullptr) {
        if (error != nullptr) *error = "SDL2_mixer is not installed";
        return nullptr;
    }
    const MixerLibrary& mix = *mixer;
    quietAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error != nullptr) *error = SDL_GetError();
        return nullptr;
    }
    // Loads the decoders up front; a missing one shows later as a file that cannot be decoded.
    mix.init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (mix.openAudio(settings.frequency, MIX_DEFAULT_FORMAT, settings.outputChannels,
                      settings.chunkSize) != 0) {
        if (error != nullptr) *error = Mix_GetError();
        mix.quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioBackend>(mix, settings);
}

}  // namespace engine
