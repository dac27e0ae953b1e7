// The headless audio backend: keeps just enough state for the engine's queries to answer as a
// device would, and never touches SDL audio.
#include <set>

#include "engine/audio/audio_backend.h"

namespace engine {

namespace {

class SilentAudioBackend : public AudioBackend {
public:
    bool playMusic(const std::string&, bool) override {
        musicPlaying_ = true;
        return true;
    }
    void stopMusic() override { musicPlaying_ = false; }
    bool musicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float) override {}

    int playEffect(const std::string&, const EffectParams& params) override {
        int id = nextId_++;
        if (params.loop) loops_.insert(id);
        return id;
    }
    bool effectPlaying(int id) const override { return loops_.count(id) != 0; }
    void stopAllEffects() override { loops_.clear(); }

private:
    bool musicPlaying_ = false;
    int nextId_ = 1;
    std::set<int> loops_;  // looping effects not yet stopped
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudioBackend() {
    return std::make_unique<SilentAudioBackend>();
}

}  // namespace engine
