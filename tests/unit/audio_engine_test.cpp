/*
 * Checks an audio engine by what it leaves behind: the events and log lines in the in-memory
 * trace, the state it reports and, on the device backend, the samples that come out of the mixer.
 * The base fixture saves the file service's settings, points it at test sounds and puts the
 * settings back. The device fixture adds SDL's dummy driver on top and measures loudness from a
 * hook that runs on the audio thread. The two tests at the end use no fixture, because they need a
 * driver that fails to open, so they save and restore the process state themselves.
 */
#include "engine/audio/audio_engine.h"
#include "engine/system/engine.h"

#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// A 16-bit mono PCM WAV of a sine tone.
std::vector<char> sineWav(double seconds, int rate = 22050) {
    // The fraction is cut off: 0.5 s at 22050 Hz gives 11025 samples, which is 22050 bytes of
    // data.
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::vector<char> out;
    // Writes the lowest byte first, as WAV requires, whatever the host's byte order: put(16, 4)
    // appends 16, 0, 0, 0.
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data header make 36, plus the samples. For 11025 samples that is 22086.
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and must change together if the format does.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        // Half of full scale peaks near 16383, far above the 1000 that the listening tests take as
        // heard.
        double v = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate);
        // The cast goes through int16_t first: converting a negative double straight to an
        // unsigned type is undefined, while int16_t to uint16_t wraps to the right bit pattern.
        put(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)), 2);
    }
    return out;
}

// Shared pieces: the trace in memory, a quiet log, engine::files() pointed at a folder of sounds
// (tests/data/files plus a temporary folder the test writes into), restored afterwards.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::trace().openMemory();
        // The old settings must be read before the calls below replace them, since TearDown has no
        // other source for them.
        oldRoot = files().resourceRoot();
        oldPaths = files().searchPaths();
        // The process id keeps test processes that run side by side out of each other's folder.
        tmp = fs::temp_directory_path() / ("audio_test_" + std::to_string(getpid()));
        fs::create_directories(tmp);
        files().setResourceRoot(std::string(MINIMART_TEST_DATA) + "/files");
        files().clearSearchPaths();
        files().addSearchPath(tmp.string());
    }
    void TearDown() override {
        // The engine closes first, while the files it may be playing and the trace it writes to
        // are still there.
        audio.close();
        files().setResourceRoot(oldRoot);
        files().clearSearchPaths();
        for (const auto& p : oldPaths) files().addSearchPath(p);
        fs::remove_all(tmp);
        engine::trace().close();
        engine::setLogQuiet(false);
    }

    static engine::Files& files() { return engine::files(); }
    void write(const std::string& name, const std::vector<char>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be played as soon as write returns.
        std::ofstream(tmp / name, std::ios::binary).write(bytes.data(), bytes.size());
    }
    // Every event but the log lines, without the time stamp.
    static std::vector<json> calls() {
        std::vector<json> out;
        // Each event is taken by copy because the time stamp is erased from it. The stamp differs
        // from run to run and would defeat an exact comparison.
        for (json e : engine::trace().events()) {
            if (e["ev"] == "log") continue;
            e.erase("t");
            out.push_back(e);
        }
        return out;
    }
    static std::vector<std::string> logs() {
        std::vector<std::string> out;
        for (const auto& e : engine::trace().events("log")) out.push_back(e["msg"]);
        return out;
    }

    engine::AudioEngine audio;  // silent until a test opens a backend
    fs::path tmp;
    std::string oldRoot;
    std::vector<std::string> oldPaths;
};

// The same calls give the same trace on either backend, with the names the game passed.
void playTheSameCalls(engine::AudioEngine& audio) {
    audio.playBackgroundMusic("sounds/chime.MP3", true);
    audio.setBackgroundMusicVolume(0.3f);
    audio.playEffect("sounds/chime.MP3", false, 1.0f, 0.5f, 0.8f);
    audio.playEffect("missing.mp3", true);
    audio.stopAllEffects();
    audio.stopBackgroundMusic();
}

// Six calls give five events: stopping the music leaves none, and pitch, pan and gain do not show
// in an effect event. The missing file is listed like the others. The volume must be traced as the
// decimal 0.3, because 0.3f widened to double is about 0.300000012 and would not compare equal.
const std::vector<json> kExpectedCalls = {
    {{"ev", "music"}, {"path", "sounds/chime.MP3"}, {"loop", true}},
    {{"ev", "music_volume"}, {"volume", 0.3}},
    {{"ev", "effect"}, {"path", "sounds/chime.MP3"}, {"loop", false}},
    {{"ev", "effect"}, {"path", "missing.mp3"}, {"loop", true}},
    {{"ev", "stop_effects"}},
};

using AudioHeadlessTest = AudioTest;

TEST_F(AudioHeadlessTest, TracesEveryCallWithTheGamesNames) {
    audio.openHeadless();
    playTheSameCalls(audio);
    EXPECT_EQ(calls(), kExpectedCalls);
}

TEST_F(AudioHeadlessTest, MissingFileIsTracedPlaysNothingAndIsLoggedOnce) {
    audio.openHeadless();
    audio.playBackgroundMusic("sounds/chime.MP3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.playEffect("sounds/gone.mp3"), -1);
    EXPECT_EQ(audio.playEffect("sounds/gone.mp3", true), -1);
    audio.playBackgroundMusic("sounds/gone.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());  // the old track does not go on
    EXPECT_EQ(engine::trace().events("effect").size(), 2u);
    EXPECT_EQ(engine::trace().events("music").size(), 2u);
    // Three failed tries, two as an effect and one as music, share a single line, so the once-only
    // rule goes by file and not by kind of call.
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("sounds/gone.mp3"), std::string::npos);
}

TEST_F(AudioHeadlessTest, EffectsAndMusicKeepTheirState) {
    audio.openHeadless();
    int once = audio.playEffect("sounds/chime.MP3");
    int loop = audio.playEffect("sounds/chime.MP3", true);
    EXPECT_GE(once, 0);
    EXPECT_GE(loop, 0);
    EXPECT_NE(once, loop);
    // With no sound running, a one-shot effect counts as finished at once, while a looping one
    // lasts until it is stopped. Music differs: below, a track without a loop still reports
    // playing until it is stopped.
    EXPECT_FALSE(audio.isEffectPlaying(once));
    EXPECT_TRUE(audio.isEffectPlaying(loop));
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(loop));

    audio.playBackgroundMusic("sounds/chime.MP3", false);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST_F(AudioHeadlessTest, VolumeIsClampedKeptAndTraced) {
    // Pairs of the volume asked for and the volume kept. NaN needs care of its own: it fails every
    // ordering comparison, so std::clamp would pass it through instead of giving 0.
    const std::pair<float, float> cases[] = {
        {0.5f, 0.5f},  {0.0f, 0.0f}, {1.0f, 1.0f},
        {-0.5f, 0.0f}, {3.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    EXPECT_EQ(audio.backgroundMusicVolume(), 1.0f);
    for (const auto& [in, out] : cases) {
        audio.setBackgroundMusicVolume(in);
        EXPECT_EQ(audio.backgroundMusicVolume(), out) << in;
        // The event carries the clamped volume, not the one asked for: 3 is traced as 1.
        EXPECT_EQ(engine::trace().events("music_volume").back()["volume"], out) << in;
    }
    audio.setBackgroundMusicVolume(0.25f);
    audio.openHeadless();  // a backend switch keeps the volume
    EXPECT_EQ(audio.backgroundMusicVolume(), 0.25f);
}

// The SDL2_mixer backend on SDL's dummy driver: a real device as far as SDL_mixer knows, mixing in
// real time, heard by no one. Mix's post-mix hook shows what reaches the speakers.
class AudioDeviceTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        const char* old = std::getenv("SDL_AUDIODRIVER");
        hadDriver = old != nullptr;
        // Copied into a string, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (hadDriver) oldDriver = old;
        // Must come before openDevice, since SDL looks at the variable when it starts its audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(audio.openDevice());
        ASSERT_TRUE(audio.hasDevice());
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it goes first, also when a test ended
        // early. The driver variable is put back only after the base class has closed the device.
        Mix_SetPostMix(nullptr, nullptr);
        AudioTest::TearDown();
        hadDriver ? setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    }

    // Loudest left and right samples over the next few mixing steps (about 140 ms of sound; a
    // busy machine only makes the wait longer).
    struct Peaks {
        int left = 0, right = 0;
    };
    // Measures by clearing the counters, hooking into the mixer and waiting for six steps or five
    // seconds. The counters are cleared before the hook is set, so the audio thread cannot be
    // adding to them meanwhile.
    Peaks listen() {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        // The hook reads the stream as left and right 16-bit pairs; in another format the peaks
        // would mean nothing. ADD_FAILURE does not leave the function, hence the return.
        if (format != AUDIO_S16SYS || channels != 2) {
            ADD_FAILURE() << "device is not 16-bit stereo";
            return {};
        }
        left = 0;
        right = 0;
        steps = 0;
        // SDL_mixer takes a plain function pointer, so the lambda captures nothing and gets the
        // fixture through the user argument.
        Mix_SetPostMix(
            [](void* user, Uint8* stream, int len) {
                auto* self = static_cast<AudioDeviceTest*>(user);
                auto* s = reinterpret_cast<const int16_t*>(stream);
                // The length is in bytes: 4096 bytes are 2048 samples, or 1024 pairs. The i + 1
                // test keeps the right sample of the last pair inside the buffer.
                for (int i = 0; i + 1 < len / 2; i += 2) {
                    int l = std::abs(static_cast<int>(s[i]));
                    int r = std::abs(static_cast<int>(s[i + 1]));
                    if (l > self->left) self->left = l;
                    if (r > self->right) self->right = r;
                }
                // Counted after the peaks are stored, so a waiter that sees six steps has the
                // peaks of six whole buffers.
                ++self->steps;
            },
            this);
        for (auto end = std::chrono::steady_clock::now() + 5s;
             steps < 6 && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(5ms);
        }
        Mix_SetPostMix(nullptr, nullptr);  // waits for a mixing step under way
        EXPECT_GE(steps.load(), 6) << "the dummy device did not mix";
        return {left.load(), right.load()};
    }

    // Atomic because the audio thread writes them while the test thread polls.
    std::atomic<int> left = 0, right = 0, steps = 0;
    bool hadDriver = false;
    std::string oldDriver;
};

TEST_F(AudioDeviceTest, TracesTheSameCallsAsHeadless) {
    playTheSameCalls(audio);
    EXPECT_EQ(calls(), kExpectedCalls);
}

TEST_F(AudioDeviceTest, PlaysRealFilesWhateverTheirExtensionSays) {
    // A WAV named .mp3: Mix_LoadMUS(file) would hand it to the MP3 decoder and fail.
    write("tone.mp3", sineWav(0.5));
    audio.playBackgroundMusic("tone.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    Peaks music = listen();
    EXPECT_GT(music.left, 1000);
    EXPECT_GT(music.right, 1000);
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    // The committed MP3 with an upper-case extension, as music and as an effect.
    audio.playBackgroundMusic("sounds/chime.MP3", false);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    int id = audio.playEffect("sounds/chime.MP3", true);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(audio.isEffectPlaying(id));
    EXPECT_GT(listen().left, 1000);
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(id));
    EXPECT_EQ(logs(), std::vector<std::string>{});
}

TEST_F(AudioDeviceTest, OneShotEffectEndsOnItsOwn) {
    write("blip.wav", sineWav(0.05));
    int id = audio.playEffect("blip.wav");
    ASSERT_GE(id, 0);
    bool ended = false;
    // Allows up to 2 s for a sound of 0.05 s, because the device mixes in real time and a loaded
    // machine may lag.
    for (int i = 0; i < 200 && !ended; ++i) {
        std::this_thread::sleep_for(10ms);
        ended = !audio.isEffectPlaying(id);
    }
    EXPECT_TRUE(ended);
}

TEST_F(AudioDeviceTest, PanAndGainApplyToEachEffectAlone) {
    write("tone.wav", sineWav(0.2));
    struct Case {
        float pan, gain;
        bool left, right;  // heard on that side
    };
    // Played one after the other on the same voice, so each effect must set its own pan and gain
    // rather than inherit the last one's.
    const Case cases[] = {
        {1.0f, 1.0f, false, true}, {0.0f, 1.0f, true, true},   {-1.0f, 1.0f, true, false},
        {0.0f, 1.0f, true, true},  {0.0f, 0.0f, false, false}, {0.0f, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        // Looped, so that the 0.2 s tone cannot run out while listen waits.
        int id = audio.playEffect("tone.wav", true, 1.0f, c.pan, c.gain);
        ASSERT_EQ(id, 0) << "expected the first voice again";
        Peaks p = listen();
        EXPECT_EQ(p.left > 1000, c.left) << "pan " << c.pan << " gain " << c.gain;
        EXPECT_EQ(p.right > 1000, c.right) << "pan " << c.pan << " gain " << c.gain;
        // A silent side must be exactly 0, not just quiet. Together with the checks above, a peak
        // from 1 to 1000 fails whichever way the case expects it.
        EXPECT_EQ(p.left == 0, !c.left) << "pan " << c.pan << " gain " << c.gain;
        EXPECT_EQ(p.right == 0, !c.right) << "pan " << c.pan << " gain " << c.gain;
        audio.stopAllEffects();
    }
}

TEST_F(AudioDeviceTest, ManyEffectsAtOnceGetVoicesOfTheirOwn) {
    write("tone.wav", sineWav(0.2));
    std::vector<int> ids;
    // SDL_mixer starts with 8 channels, so 40 looping effects fit only if the engine allocates
    // more. None may take over the voice of an earlier one.
    for (int i = 0; i < 40; ++i) ids.push_back(audio.playEffect("tone.wav", true));
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], static_cast<int>(i));
        EXPECT_TRUE(audio.isEffectPlaying(ids[i]));
    }
    audio.stopAllEffects();
}

TEST_F(AudioDeviceTest, UndecodableFileIsTracedPlaysNothingAndIsLoggedOnce) {
    write("noise.mp3", std::vector<char>(300, 'x'));
    EXPECT_EQ(audio.playEffect("noise.mp3"), -1);
    EXPECT_EQ(audio.playEffect("noise.mp3"), -1);
    audio.playBackgroundMusic("noise.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(engine::trace().events("effect").size(), 2u);
    EXPECT_EQ(engine::trace().events("music").size(), 1u);
    ASSERT_EQ(logs().size(), 1u);
    EXPECT_NE(logs()[0].find("noise.mp3"), std::string::npos);
}

// Every sound of the game as the desktop meets it, whole, cut to half its length and replaced by
// garbage of its length: the whole file plays; a damaged one plays what it still holds or is
// logged once, naming it, and plays nothing; nothing crashes. (Headless runs decode no sound,
// so the asset fault runs of tests/e2e/asset_faults.sh cannot see these.)
TEST_F(AudioDeviceTest, EveryGameSoundWholeCutOrGarbage) {
    std::vector<fs::path> sounds;
    for (const auto& entry : fs::recursive_directory_iterator(MINIMART_ASSETS_DIR "/sounds")) {
        if (entry.is_regular_file()) sounds.push_back(entry.path());
    }
    // Keeps the test from passing on an empty folder, where the loop below would check nothing.
    ASSERT_GT(sounds.size(), 20u);
    // Directory order is unspecified. Sorting gives each sound the same index and the same garbage
    // on every run, so a failure can be repeated.
    std::sort(sounds.begin(), sounds.end());
    unsigned seed = 1;
    int cutPlayed = 0, garbagePlayed = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        std::ifstream in(sounds[i], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<char> noise(bytes.size());
        for (auto& c : noise) {
            seed = seed * 1103515245u + 12345u;
            // The noise takes bits 16 to 23, since the low bits of such a generator repeat after a
            // short cycle.
            c = static_cast<char>(seed >> 16);
        }
        struct Variant {
            const char* kind;
            std::vector<char> bytes;
            // Null marks the undamaged variant, which has to play; otherwise this is the counter
            // to raise when the damaged one plays.
            int* played;
        };
        const Variant variants[] = {
            {"whole", bytes, nullptr},
            {"cut", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2), &cutPlayed},
            {"garbage", noise, &garbagePlayed},
        };
        for (const auto& v : variants) {
            // A name of its own for each variant, such as cut3.mp3, because a bad file is logged
            // only once per name and a reused name would hide the next failure.
            const std::string name = std::string(v.kind) + std::to_string(i) + ".mp3";
            SCOPED_TRACE(sounds[i].string() + ", " + v.kind);
            write(name, v.bytes);
            // Leaves only this variant's lines for the checks below.
            engine::trace().clear();
            const int id = audio.playEffect(name);
            audio.playBackgroundMusic(name, false);
            const bool music = audio.isBackgroundMusicPlaying();
            audio.stopAllEffects();
            audio.stopBackgroundMusic();
            const auto lines = logs();
            if (v.played == nullptr) {
                EXPECT_GE(id, 0);
                // The message after << is evaluated only when the check fails, so lines[0] is not
                // touched while the list is empty.
                EXPECT_TRUE(lines.empty()) << lines[0];
                continue;
            }
            // Counts as played only if it started both ways. If the effect, the music or both were
            // refused, exactly one line must name the file.
            if (id >= 0 && music) {
                ++*v.played;
                EXPECT_TRUE(lines.empty()) << lines[0];
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
            }
        }
    }
    // The two counts are reported and not checked, since a damaged file may either play or be
    // refused.
    std::printf("%zu sounds: %d cut ones and %d garbage ones still played\n", sounds.size(),
                cutPlayed, garbagePlayed);
}

TEST(AudioNoDevice, FallsBackToSilentWithOneLogLine) {
    engine::setLogQuiet(true);
    engine::trace().openMemory();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    engine::AudioEngine audio;
    EXPECT_FALSE(audio.openDevice());
    // Restored before the checks; the engine has already made its attempt with the bad driver
    // name.
    old ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(engine::trace().events("log").size(), 1u);
    audio.stopAllEffects();  // the silent backend answers
    EXPECT_EQ(engine::trace().events("stop_effects").size(), 1u);
    engine::trace().close();
    engine::setLogQuiet(false);
}

// Without a sound card, SDL's ALSA driver fails: the terminal gets the game's one line and none of
// the library's own ("ALSA lib confmisc.c: cannot find card '0'", seven more).
TEST(AudioNoDevice, TheTerminalGetsOneLineAndNoneOfTheSoundLibrarysNoise) {
    // The log must not be quiet here, because the game's own line has to reach stderr to be
    // counted.
    engine::setLogQuiet(false);
    engine::trace().openMemory();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("minimart_audio_stderr_" + std::to_string(getpid()) + ".txt");
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, the only way back once dup2 has replaced it.
    // Redirecting the descriptor also catches what C libraries write there themselves.
    const int kept = dup(STDERR_FILENO);
    FILE* capture = std::fopen(file.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDERR_FILENO);
    bool opened = false;
    {
        // The inner block destroys the engine while stderr still goes to the file, so what is
        // printed on closing is caught too.
        engine::AudioEngine audio;
        opened = audio.openDevice();
    }
    // Pushes out what is still buffered while the descriptor points at the file; later it would
    // land on the terminal.
    std::fflush(stderr);
    dup2(kept, STDERR_FILENO);
    close(kept);
    std::fclose(capture);
    old ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    engine::trace().close();
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(file);
    // Whether there is a sound card is known only after trying. By now stderr, the variable and
    // the file are all taken care of, so skipping leaves nothing behind.
    if (opened) GTEST_SKIP() << "this machine has a sound card";
    // The message guards against an empty list, since no line at all is one of the ways this check
    // can fail.
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0] + " ...");
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("runs without sound"), std::string::npos) << lines[0];
}

}  // namespace
