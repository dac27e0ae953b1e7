#include "engine/runner/monkey.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <variant>

#include "engine/core/geometry.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/text_escape.h"
#include "engine/graph/node.h"
#include "engine/graph/scene.h"
#include "engine/runner/headless_run.h"
#include "engine/runner/script.h"
#include "engine/system/director.h"
#include "engine/system/engine.h"

// Present in sanitizer builds only: called when a sanitizer report ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace engine {

namespace {

constexpr Rect kScreen{{0, 0}, {960, 640}};

// ---- the note a dying process leaves: written before each input, printed from a handler ----

char g_deathNote[1024];
std::size_t g_deathNoteLength = 0;

void printDeathNote() {
    if (g_deathNoteLength > 0) {
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, g_deathNote, g_deathNoteLength);
    }
}

void onFatalSignal(int signal) {
    printDeathNote();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A sanitizer handles faults itself and calls its death callback after its report; without one
// the faults come here. abort() comes here in both.
void installDeathNote() {
    if (__sanitizer_set_death_callback != nullptr) {
        __sanitizer_set_death_callback(&printDeathNote);
    } else {
        for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, &onFatalSignal);
    }
    ::signal(SIGABRT, &onFatalSignal);
}

void removeDeathNote() {
    g_deathNoteLength = 0;
}

std::string format(const char* pattern, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

std::string point(Vec2 p) {
    return format("%.1f %.1f", p.x, p.y);
}

// Seconds as a script says them: whole tenths, so that the replay waits exactly as long.
std::string tenths(int count) {
    return format("%.1f", count / 10.0, 0);
}

Rect clipped(const Rect& r, const Rect& to) {
    const float x0 = std::max(r.minX(), to.minX()), y0 = std::max(r.minY(), to.minY());
    const float x1 = std::min(r.maxX(), to.maxX()), y1 = std::min(r.maxY(), to.maxY());
    return {{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}};
}

// A node the monkey may aim at: its box on screen, and whether it moved, grew, faded or blinked
// since the last input (the target of a child's turn is the one that blinks).
struct Target {
    Rect box;
    bool lively = false;
};

// One node as the last input saw it, in depth-first order: a node's address could be reused by
// a new one, its place in the tree and its name are compared instead.
struct Seen {
    std::string name;
    Rect box;
    float opacity = 1;
    bool visible = true;
};

bool moved(const Rect& a, const Rect& b) {
    const auto near = [](float x, float y) { return std::abs(x - y) < 0.5f; };
    return !near(a.minX(), b.minX()) || !near(a.minY(), b.minY()) ||
           !near(a.size.width, b.size.width) || !near(a.size.height, b.size.height);
}

// Every node below `node` into `seen`; visible ones with a box on screen, below the size of a
// backdrop, into `out`, lively when they changed since `before` (the last input's `seen`).
void collectTargets(const Node& node, bool shown, const std::vector<Seen>& before,
                    std::vector<Seen>& seen, std::vector<Target>& out) {
    for (const auto& child : node.children()) {
        const bool visible = shown && child->isVisible() && child->opacity() > 0;
        const Rect world = child->worldBoundingBox();
        const std::size_t index = seen.size();
        seen.push_back({child->name(), world, child->opacity(), visible});
        const bool changed = index < before.size() && before[index].name == child->name() &&
                             (moved(before[index].box, world) ||
                              std::abs(before[index].opacity - child->opacity()) > 0.01f ||
                              before[index].visible != visible);
        const Rect box = clipped(world, kScreen);
        const float area = box.size.width * box.size.height;
        if (visible && box.size.width >= 2 && box.size.height >= 2 &&
            area < 0.5f * kScreen.size.width * kScreen.size.height) {
            out.push_back({box, changed});
        }
        collectTargets(*child, visible, before, seen, out);
    }
}

// Boxes of every node named in `avoid`, hidden or not: a hidden button may still answer.
void collectAvoided(const Node& node, const std::vector<std::string>& avoid,
                    std::vector<Rect>& out) {
    for (const auto& child : node.children()) {
        if (std::find(avoid.begin(), avoid.end(), child->name()) != avoid.end()) {
            out.push_back(child->worldBoundingBox());
        }
        collectAvoided(*child, avoid, out);
    }
}

// The kinds of input, how often each comes (relative weights) and whether it needs a point to
// aim at; without one an aimed input becomes a short pause.
enum class Input {
    tap,
    tapAnywhere,
    drag,
    dragAnywhere,
    longPress,
    twoFingers,
    back,
    background,
    pause,
    quickTaps,
    oddTouch
};

struct InputRow {
    Input input;
    double weight;
    const char* name;
    bool aimed;
};

constexpr std::array<InputRow, 11> kInputs{{
    {Input::tap, 30, "tap", true},
    {Input::tapAnywhere, 6, "tap anywhere", true},
    {Input::drag, 18, "drag", true},
    {Input::dragAnywhere, 4, "drag", true},
    {Input::longPress, 5, "long press", true},
    {Input::twoFingers, 6, "two fingers", true},
    {Input::back, 3, "back", false},
    {Input::background, 2, "background", false},
    {Input::pause, 16, "pause", false},
    {Input::quickTaps, 4, "quick taps", true},
    {Input::oddTouch, 2, "odd touch", true},
}};

class Monkey {
public:
    Monkey(const Options& options, const MonkeyRules& rules)
        : options_(options),
          rules_(rules),
          rng_(options.seed),
          player_(options, options.monkeyReplay),
          checks_(rules.check) {}

    Outcome run() {
        std::string why;
        replay_ = openOutputFile(options_.monkeyReplay, why);
        if (!replay_) {
            printError("--monkey-replay: cannot write " + shownName(options_.monkeyReplay) + " (" +
                       why + ")");
            return {2, "error"};
        }
        writeHeader();
        player_.setFrameCheck([this](bool background) { return checks_.check(background); });
        engine::director().setReadyObserver([this](const std::string& name) { ++entered_[name]; });
        if (const Scene* s = engine::director().runningScene())
            ++entered_[std::string(s->className())];
        installDeathNote();
        const auto started = std::chrono::steady_clock::now();

        Outcome outcome{0, "monkey"};
        if (player_.limitReached()) {
            outcome = {0, "seconds"};
        } else {
            for (long n = 1; n <= options_.monkey && !player_.outcome() && replayError_.empty();
                 ++n) {
                input_ = n;
                playInput();
            }
            if (player_.outcome()) outcome = *player_.outcome();
        }

        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        removeDeathNote();
        engine::director().setReadyObserver(nullptr);
        if (std::fclose(replay_) != 0 && replayError_.empty()) replayError_ = std::strerror(errno);
        replay_ = nullptr;
        // A replay cut short would not play the run again: the same rule as for the trace.
        if (!replayError_.empty()) {
            printError("--monkey-replay: cannot write " + shownName(options_.monkeyReplay) + ": " +
                       replayError_);
            return {2, "error"};
        }
        if (outcome.status == ScriptPlayer::kBrokenStatus && !player_.broken().empty()) {
            printError("monkey: " + where() + ": " + player_.broken() +
                       "; replay: " + replayCommand());
        }
        summary(wall);
        return outcome;
    }

private:
    // ---- the monkey's own random stream ----
    double unit() { return rng_() / 4294967296.0; }
    int below(int n) { return static_cast<int>(unit() * n); }
    float between(float a, float b) { return a + static_cast<float>(unit()) * (b - a); }

    // The targets of the running scene now; remembers the tree for the next input's liveliness.
    void survey() {
        std::vector<Seen> seen;
        targets_.clear();
        const Scene* scene = engine::director().runningScene();
        const std::string name = scene ? std::string(scene->className()) : std::string();
        if (name != seenScene_) seen_.clear();
        if (scene) collectTargets(*scene, true, seen_, seen, targets_);
        seen_ = std::move(seen);
        seenScene_ = name;
    }

    bool allowed(Vec2 p) const {
        std::vector<Rect> avoided;
        if (const Scene* scene = engine::director().runningScene()) {
            collectAvoided(*scene, rules_.avoid, avoided);
        }
        return std::none_of(avoided.begin(), avoided.end(),
                            [&](const Rect& r) { return r.contains(p); });
    }

    // A point on a random target (mostly its centre, where a child aims; with `lively` most
    // of the time on one that changed lately), or anywhere on screen when there is none or
    // `anywhere`; never on an avoided node. Null after ten misses.
    std::optional<Vec2> pick(bool anywhere, bool lively = true) {
        std::vector<const Target*> pool;
        if (!anywhere) {
            if (lively && unit() < 0.7) {
                for (const Target& t : targets_) {
                    if (t.lively) pool.push_back(&t);
                }
            }
            if (pool.empty()) {
                for (const Target& t : targets_) pool.push_back(&t);
            }
        }
        for (int attempt = 0; attempt < 10; ++attempt) {
            Vec2 p;
            if (pool.empty()) {
                p = {between(0, kScreen.size.width), between(0, kScreen.size.height)};
            } else {
                const Rect& box =
                    pool[static_cast<std::size_t>(below(static_cast<int>(pool.size())))]->box;
                p = unit() < 0.5
                        ? box.center()
                        : Vec2{between(box.minX(), box.maxX()), between(box.minY(), box.maxY())};
            }
            if (allowed(p)) return p;
        }
        return std::nullopt;
    }

    // One input as script lines, and its kind for the replay's comment.
    std::vector<std::string> makeInput(std::string& kind) {
        // The Back key grows more likely the longer the run stays in one scene, so that a scene
        // with many targets does not hold the monkey for good.
        const double restless = std::min(20.0, inputsInScene_ / 25.0);
        const auto weight = [&](const InputRow& row) {
            return row.weight + (row.input == Input::back ? restless : 0.0);
        };
        double total = 0;
        for (const InputRow& row : kInputs) total += weight(row);
        double roll = unit() * total;
        std::size_t choice = 0;
        while (choice + 1 < kInputs.size() && roll >= weight(kInputs[choice])) {
            roll -= weight(kInputs[choice++]);
        }
        const InputRow& row = kInputs[choice];
        kind = row.name;

        std::vector<std::string> lines;
        const auto a = pick(row.input == Input::tapAnywhere);
        if (!a && row.aimed) {
            kind = "pause";
            return {"wait 0.1"};
        }
        switch (row.input) {
            case Input::tap:
            case Input::tapAnywhere:
                lines.push_back("tap " + point(*a));
                break;
            case Input::drag:
            case Input::dragAnywhere: {
                const auto b = pick(row.input == Input::dragAnywhere, false);
                if (!b) return {"tap " + point(*a)};
                lines.push_back("drag " + point(*a) + " " + point(*b) + " " +
                                std::to_string(4 + below(27)));
                break;
            }
            case Input::longPress: {
                lines.push_back("down " + point(*a));
                lines.push_back("wait " + tenths(5 + below(21)));
                const Vec2 b = *a + Vec2{between(-6, 6), between(-6, 6)};
                lines.push_back("up " + point(allowed(b) ? b : *a));
                break;
            }
            case Input::twoFingers: {
                const auto b = pick(false);
                if (!b) return {"tap " + point(*a)};
                lines.push_back("down " + point(*a) + " 0");
                lines.push_back("down " + point(*b) + " 1");
                Vec2 pa = *a, pb = *b;
                for (int i = below(6); i > 0; --i) {
                    const int finger = below(2);
                    Vec2& p = finger == 0 ? pa : pb;
                    const Vec2 next = p + Vec2{between(-40, 40), between(-40, 40)};
                    if (!allowed(next)) continue;
                    p = next;
                    lines.push_back("move " + point(p) + " " + std::to_string(finger));
                }
                const bool firstUp = below(2) == 0;
                const char* end0 = below(6) == 0 ? "cancel " : "up ";
                const std::string up0 = end0 + point(pa) + " 0";
                const std::string up1 = "up " + point(pb) + " 1";
                lines.push_back(firstUp ? up0 : up1);
                lines.push_back(firstUp ? up1 : up0);
                break;
            }
            case Input::back:
                lines.push_back("key back");
                break;
            case Input::background:
                lines.push_back("background");
                lines.push_back("wait " + tenths(below(31)));
                lines.push_back("foreground");
                break;
            case Input::pause:
                lines.push_back("wait " + tenths(1 + below(40)));
                break;
            case Input::quickTaps:
                for (int i = 2 + below(4); i > 0; --i) lines.push_back("tap " + point(*a));
                break;
            case Input::oddTouch: {
                // What a platform may still send: a touch beside the screen (a finger on the
                // edge of the glass), or the end of a finger the game never saw come down.
                const Vec2 off{between(-60, 1020),
                               below(2) == 0 ? between(-60, -1) : between(641, 700)};
                const char* lone[] = {"move ", "up ", "cancel "};
                if (below(2) == 0) {
                    lines.push_back("tap " + point(off));
                } else {
                    lines.push_back(lone[below(3)] + point(*a) + " " +
                                    std::to_string(2 + below(8)));
                }
                break;
            }
        }
        return lines;
    }

    void playInput() {
        const Scene* before = engine::director().runningScene();
        std::string kind;
        survey();
        const std::vector<std::string> lines = makeInput(kind);
        kind_ = kind;
        std::fprintf(replay_, "# input %ld: %s\n", input_, kind.c_str());
        ++line_;
        firstLine_ = line_ + 1;

        // Each line is written, flushed and named in the death note just before it runs, so the
        // file always ends with the line that was running.
        for (std::string text : lines) {
            ++line_;
            auto command = parseLine(text);
            if (!command) return;
            // A finger comes down only where no avoided node is now: the dialog that holds one
            // slides in, so where it was when the input was made says nothing.
            if (beginsTouch(*command) && !allowed({command->x, command->y})) {
                text = "wait 0.1";
                command = parseLine(text);
                if (!command) return;
            }
            std::fprintf(replay_, "%s\n", text.c_str());
            if (std::fflush(replay_) != 0 || std::ferror(replay_)) {
                replayFailed(errno);
                return;
            }
            lastLine_ = line_;
            setDeathNote();
            command->line = line_;
            player_.execute(*command);
            if (player_.outcome()) return;
        }
        const Scene* after = engine::director().runningScene();
        if (after != before || engine::director().inTransition()) {
            inputsInScene_ = 0;
        } else {
            ++inputsInScene_;
        }
        if (after) ++inputsBy_[std::string(after->className())];
    }

    // The one command of a line the monkey wrote; null (and the run stopped) if it cannot be
    // read, which only a fault of the monkey itself could cause.
    std::optional<ScriptCommand> parseLine(const std::string& text) {
        auto parsed = parseScript(text, options_.monkeyReplay);
        auto* script = std::get_if<Script>(&parsed);
        if (!script || script->commands.size() != 1) {
            auto* err = std::get_if<ParseError>(&parsed);
            printError("monkey: cannot read its own line '" + text + "'" +
                       (err ? ": " + err->message : std::string()));
            player_.execute({.kind = ScriptCommand::Kind::quit});
            return std::nullopt;
        }
        return script->commands.front();
    }

    static bool beginsTouch(const ScriptCommand& c) {
        using K = ScriptCommand::Kind;
        return c.kind == K::down || c.kind == K::tap || c.kind == K::drag;
    }

    std::string where() const {
        return "seed " + std::to_string(options_.seed) + ", input " + std::to_string(input_) +
               " (" + kind_ + ", line " + std::to_string(firstLine_) +
               (lastLine_ > firstLine_ ? "-" + std::to_string(lastLine_) : "") + " of " +
               options_.monkeyReplay + ")";
    }

    std::string replayCommand() const {
        std::string command = "minimart --script " + options_.monkeyReplay + " --seed " +
                              std::to_string(options_.seed) + " --invariants";
        if (!options_.startScene.empty()) command += " --start " + options_.startScene;
        for (const auto& [key, value] : options_.sets) command += " --set " + key + "=" + value;
        return command + " --data-dir <a fresh folder>";
    }

    void setDeathNote() {
        const std::string note =
            "monkey: " + where() + " crashed the game; replay: " + replayCommand() + "\n";
        g_deathNoteLength = std::min(note.size(), sizeof g_deathNote);
        std::memcpy(g_deathNote, note.data(), g_deathNoteLength);
    }

    // Records the first write error of the replay; the run stops at the end of this input.
    void replayFailed(int error) {
        if (replayError_.empty()) replayError_ = std::strerror(error != 0 ? error : EIO);
    }

    void writeHeader() {
        std::fprintf(replay_, "# A monkey run: seed %u, %ld inputs.\n# Replay: %s\n", options_.seed,
                     options_.monkey, replayCommand().c_str());
        line_ = 2;
    }

    void summary(double wall) const {
        std::string scenes;
        for (const auto& [name, count] : entered_) {
            const auto inputs = inputsBy_.find(name);
            scenes += (scenes.empty() ? "" : ", ") + name + " " + std::to_string(count) + "x/" +
                      std::to_string(inputs == inputsBy_.end() ? 0 : inputs->second);
        }
        const double simulated = engine::director().time();
        std::fprintf(stderr,
                     "monkey: seed %u: %ld inputs, %.1f simulated s in %.2f s of wall time (%.0f "
                     "inputs/s); scenes entered x times/inputs: %s\n",
                     options_.seed, input_, simulated, wall, wall > 0 ? input_ / wall : 0.0,
                     scenes.c_str());
    }

    const Options& options_;
    const MonkeyRules& rules_;
    std::mt19937 rng_;
    ScriptPlayer player_;
    FrameChecks checks_;
    std::vector<Target> targets_;
    std::vector<Seen> seen_;
    std::string seenScene_;
    std::FILE* replay_ = nullptr;
    std::string replayError_;  // why the replay lost a line, once it has
    long input_ = 0;
    std::string kind_;
    int line_ = 0;
    int firstLine_ = 0;
    int lastLine_ = 0;
    long inputsInScene_ = 0;
    std::map<std::string, long> entered_;
    std::map<std::string, long> inputsBy_;
};

}  // namespace

Outcome runMonkey(const Options& options, const MonkeyRules& rules) {
    return Monkey(options, rules).run();
}

}  // namespace engine
