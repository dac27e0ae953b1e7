#include "scenes/cake/cake_making.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "engine/content/particle_system.h"
#include "engine/core/random.h"
#include "engine/graph/scene_registry.h"
#include "engine/graph/sprite.h"
#include "engine/platform/kv_store.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/system/engine.h"
#include "promotion/exit_menu.h"
#include "scenes/cake/cake_making.h"
#include "scenes/cake/cake_table.h"
#include "scenes/cake/picture_taken.h"
#include "scenes/shopping/crockery_shopping.h"
#include "tests/game/scene_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// This is a trace line, the kind of event followed by its path, not a file name. It can be
// compared with reactionsFrom() and briefsFrom(), but the "path" field of an event from
// events("effect") has no such prefix.
constexpr const char* kTap = "effect sounds/selection.mp3";
constexpr const char* kSnapshot = "GalleryImageName.png";

// Takes the place of the activity boards, which are not in the game yet.
class BoardsStandIn : public Layer {
public:
    // The name matches the key under which the home test registers its scene, and the scene event
    // in that test shows it too.
    std::string_view className() const override { return "GamePlayScenceSelectionSecond"; }
};

class CakeMakingTest : public gamefix::SceneTest {
protected:
    void TearDown() override {
        // The director was given a plain pointer, so it must let go of the renderer before reset()
        // destroys it. The base class tears down last, when nothing refers to the renderer any
        // more.
        engine::director().setRenderer(nullptr, false);
        renderer.reset();
        SceneTest::TearDown();
    }

    // Switches to the scene through the fade and runs until its entry transition has finished.
    GamePlaySceneCakeMaking* enterCake() {
        enterByFade(GamePlaySceneCakeMaking::createScene());
        // Only the latest ready event counts, since a scene shown before this one may have logged
        // its own. The test for empty comes first because back() on an empty list is undefined.
        while (events("ready").empty() || events("ready").back()["scene"] != className) {
            frames(1);
        }
        // The loop stops on the frame that brought the ready event, so this is the end of the
        // entry transition to within a frame.
        readyAt = engine::director().time();
        return layer();
    }
    static GamePlaySceneCakeMaking* layer() {
        if (!running() || running()->children().empty()) return nullptr;
        // Relies on the layer being the scene's first child; the exit dialog hangs on the same
        // scene. The cast gives null when another scene is running, which callers catch with
        // ASSERT_NE.
        return dynamic_cast<GamePlaySceneCakeMaking*>(running()->children()[0].get());
    }
    // The category buttons answer from 3 s after the entry transition.
    GamePlaySceneCakeMaking* enterAndWaitForButtons() {
        GamePlaySceneCakeMaking* cake = enterCake();
        // The extra 0.1 s is three frames at 30 a second, so the step due at 3 s has run before a
        // test taps anything.
        runUntil(readyAt + 3.1);
        return cake;
    }
    // Opens category c and waits out the busy half second.
    void open(int c) {
        tap(centreOf("item" + std::to_string(c)));
        // Sixteen frames are about 0.53 s at 30 frames a second, just over the half second in
        // which touches are ignored. A shorter wait would make the caller's next tap vanish
        // without a trace.
        frames(16);
    }
    void tapNode(const std::string& name) { tap(centreOf(name)); }
    // Renders the frames that captures ask for, off screen, as the headless runner does.
    void withRenderer() {
        renderer = SdlRenderer::offscreen();
        // A fatal assertion leaves only this helper, not the test that called it. The renderer is
        // attached to the director only when it was really created.
        ASSERT_NE(renderer, nullptr);
        engine::director().setRenderer(renderer.get(), false);
    }

    // The thumbnails shown, in order.
    static std::vector<std::string> shownThumbnails() {
        std::vector<std::string> out;
        GamePlaySceneCakeMaking* cake = layer();
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < 3; ++p) {
                for (int k = 0; k < 4; ++k) {
                    Sprite* t = cake->thumbnail(c, p, k);
                    if (t && t->isVisible()) out.push_back(t->name());
                }
            }
        }
        return out;
    }
    static std::vector<std::string> page(int c, int p) {
        std::vector<std::string> out;
        for (int k = 0; k < 4; ++k) {
            out.push_back("thumb" + std::to_string(c) + "_" + std::to_string(4 * p + k + 1));
        }
        return out;
    }
    static std::vector<std::string> reactionsFrom(std::size_t from) {
        return briefsFrom(from, {"log", "touch", "frame", "visible", "move"});
    }
    // The colour of a decoded picture at a design point (origin bottom-left), as RGBA bytes.
    static Uint32 pixelAt(const fs::path& file, Vec2 p) {
        SDL_Surface* s = IMG_Load(file.string().c_str());
        EXPECT_NE(s, nullptr) << file << ": " << IMG_GetError();
        if (!s) return 0;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        const int x = static_cast<int>(p.x), y = 639 - static_cast<int>(p.y);
        Uint32 v = 0;
        std::memcpy(&v, static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4, 4);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(s);
        return v;
    }
    // The controls that the picture leaves out, and the board the category buttons sit on.
    static constexpr const char* kControls[] = {"item0", "item1", "item2",       "itemBoard",
                                                "home",  "next",  "soundButton", "capture"};
    // The first point where two decoded pictures differ, or none.
    static std::optional<Vec2> firstDifference(const fs::path& a, const fs::path& b) {
        SDL_Surface* loaded[2] = {IMG_Load(a.string().c_str()), IMG_Load(b.string().c_str())};
        std::optional<Vec2> found;
        if (!loaded[0] || !loaded[1]) {
            ADD_FAILURE() << "cannot read " << a << " or " << b << ": " << IMG_GetError();
            found = Vec2{-1, -1};
        }
        SDL_Surface* rgba[2] = {nullptr, nullptr};
        for (int i = 0; i < 2 && !found; ++i) {
            rgba[i] = SDL_ConvertSurfaceFormat(loaded[i], SDL_PIXELFORMAT_RGBA32, 0);
        }
        if (!found && (rgba[0]->w != rgba[1]->w || rgba[0]->h != rgba[1]->h)) found = Vec2{-1, -1};
        for (int y = 0; !found && y < rgba[0]->h; ++y) {
            const auto* ra = static_cast<const Uint8*>(rgba[0]->pixels) + y * rgba[0]->pitch;
            const auto* rb = static_cast<const Uint8*>(rgba[1]->pixels) + y * rgba[1]->pitch;
            for (int x = 0; x < rgba[0]->w; ++x) {
                if (std::memcmp(ra + 4 * x, rb + 4 * x, 4) != 0) {
                    found = Vec2{static_cast<float>(x), static_cast<float>(rgba[0]->h - 1 - y)};
                    break;
                }
            }
        }
        for (SDL_Surface* s : {loaded[0], loaded[1], rgba[0], rgba[1]}) {
            if (s) SDL_FreeSurface(s);
        }
        return found;
    }
    // The saved picture is, pixel for pixel once decoded, the kitchen of this moment without the
    // controls and without the flash or shrinking picture of an earlier one: compared with a
    // picture the engine takes now with all of those hidden.
    void expectPictureWithoutControls() {
        std::vector<Node*> hidden;
        for (const char* name : kControls) hidden.push_back(node(name));
        for (const char* name : {cake::kFlashNode, cake::kSavedPictureNode}) {
            hidden.push_back(running()->findByName(name));
        }
        std::vector<Node*> shown;
        for (Node* n : hidden) {
            if (n && n->isVisible()) shown.push_back(n);
        }
        for (Node* n : shown) n->setVisible(false);
        engine::capture().request("bare.png", {});
        frames(2);  // written, and its completion run
        for (Node* n : shown) n->setVisible(true);
        const auto differs = firstDifference(dir() / kSnapshot, dir() / "bare.png");
        EXPECT_FALSE(differs.has_value()) << "the saved picture differs from the bare kitchen at "
                                          << differs->x << "," << differs->y;
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static constexpr const char* className = "GamePlaySceneCakeMaking";
    // Director time at the end of the latest entry transition, set by enterCake(). Before that
    // call it is 0 and must not be used as a time origin.
    double readyAt = 0;
    // Owns the renderer while the director holds only a plain pointer to it, so it has to stay
    // alive as long as it is attached.
    std::unique_ptr<SdlRenderer> renderer;
};

TEST_F(CakeMakingTest, SetUpFillsTheGridAndPlacesTheButtonsAndStoppedEffects) {
    auto scene = GamePlaySceneCakeMaking::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->physicsWorld(), nullptr);
    // The scene has not been run yet, so the checks down to runWithScene() see the state that
    // set-up alone leaves behind.
    auto* cake = dynamic_cast<GamePlaySceneCakeMaking*>(scene->children()[0].get());
    ASSERT_NE(cake, nullptr);
    ASSERT_NE(cake->grid(), nullptr);
    // This is the closed place of the grid. Opening a category brings it to x = 118 at the same
    // height, and choosing a picture sends it back here.
    EXPECT_EQ(cake->grid()->position(), (Vec2{-118, 364}));

    // 36 thumbnails, all visible, in the grid at their cells, tagged with their option - 1.
    const Vec2 cells[] = {{47, 297}, {47, 222}, {47, 145}, {47, 69}};
    int count = 0;
    for (int c = 0; c < 3; ++c) {
        for (int p = 0; p < 3; ++p) {
            for (int k = 0; k < 4; ++k) {
                // Options are numbered from 1 through the three pages: page 2, cell 1 gives 4 * 2
                // + 1 + 1 = 10, so the name ends in _10, the image is Small/10.png and the tag is
                // 9.
                const int n = 4 * p + k + 1;
                Sprite* t = cake->thumbnail(c, p, k);
                ASSERT_NE(t, nullptr);
                SCOPED_TRACE(t->name());
                EXPECT_EQ(t->name(), "thumb" + std::to_string(c) + "_" + std::to_string(n));
                EXPECT_EQ(t->imageName(), "cakeMaking/" + std::to_string(c + 1) + "/Small/" +
                                              std::to_string(n) + ".png");
                EXPECT_GT(t->contentSize().width, 0);
                EXPECT_EQ(t->parent(), cake->grid());
                // The place depends on the cell alone, so nine thumbnails share each of the four
                // places. Which one can be seen there is decided by visibility, not by position.
                EXPECT_EQ(t->position(), cells[k]);
                EXPECT_EQ(t->tag(), n - 1);
                EXPECT_EQ(t->localZOrder(), 2);
                EXPECT_TRUE(t->isVisible());
                ++count;
            }
        }
    }
    EXPECT_EQ(count, 36);
    for (int c = 0; c < 3; ++c) {
        // Before the entry sequence has run, the categories are off although their targets already
        // exist.
        EXPECT_FALSE(cake->categoryEnabled(c));
        EXPECT_NE(cake->target(c), nullptr);
    }
    EXPECT_FALSE(cake->cellsActive());
    EXPECT_FALSE(cake->isBusy());

    struct Button {
        const char* name;
        Vec2 at;
        int z;
    };
    for (const Button& b : {Button{"next", {870, 65}, 1}, Button{"home", {65, 45}, 1},
                            Button{"capture", {65, 110}, 5}}) {
        auto* s = dynamic_cast<Sprite*>(scene->findByName(b.name));
        ASSERT_NE(s, nullptr) << b.name;
        EXPECT_EQ(s->parent(), cake);
        EXPECT_EQ(s->position(), b.at);
        EXPECT_EQ(s->localZOrder(), b.z);
    }
    EXPECT_EQ(scene->findByName("soundButton")->worldBoundingBox().center(), (Vec2{785, 65}));

    // Ownership passes to the director here, so scene must not be used below. The cake pointer
    // stays good because the layer itself does not move.
    engine::director().runWithScene(std::move(scene));
    struct Effect {
        const char* file;
        Vec2 at;
        int z;
    };
    for (const Effect& e : {Effect{"particles/DressUpEnd.plist", {480, 320}, 12},
                            Effect{"particles/explosionN.plist", {310, 560}, 6},
                            Effect{"particles/explosion_0.plist", {310, 560}, 6},
                            Effect{"particles/explosion_1.plist", {310, 560}, 6}}) {
        SCOPED_TRACE(e.file);
        ParticleSystem* ps = effect(cake, e.file);
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->isValid());
        EXPECT_EQ(ps->position(), e.at);
        EXPECT_EQ(ps->localZOrder(), e.z);
        EXPECT_FALSE(ps->isActive());
    }
    exitMenu* dialog = cake->exitDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is a sibling of the cake layer, not its child, so it hangs directly on the scene.
    EXPECT_EQ(dialog->parent(), cake->parent());
    EXPECT_EQ(dialog->localZOrder(), 1);
}

// The voice at once, then the three animations a second apart; only after the last do the
// category buttons open the grid. Earlier taps on them only make the tap sound.
TEST_F(CakeMakingTest, CategoryButtonsAnswerOnlyFromThreeSecondsAfterTheEntry) {
    GamePlaySceneCakeMaking* cake = enterCake();
    ASSERT_NE(cake, nullptr);
    const auto voice = events("effect");
    ASSERT_FALSE(voice.empty());
    EXPECT_EQ(voice.back()["path"], "sounds/speaking-sound/cake-decorate-start.MP3");
    EXPECT_TRUE(at(voice.back(), readyAt));

    // A tenth of a second before the buttons start to answer, which checks the near side of the
    // limit; the second tap, at 3.1 s, checks the far side.
    runUntil(readyAt + 2.9);
    std::size_t from = mark();
    tapNode("item0");
    EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{kTap});
    EXPECT_FALSE(cake->cellsActive());
    // The same fifteen frames are enough for the grid to come in after the working tap below, so a
    // slide wrongly started by the early tap would show here.
    frames(15);
    EXPECT_EQ(cake->grid()->position(), (Vec2{-118, 364}));

    struct Step {
        const char* anim;
        double after;
        bool loop;
    };
    // The times are seconds after readyAt. Only the last animation loops, and it is due at the
    // moment the buttons begin to answer.
    const Step steps[] = {{"charactersIn", 1, false}, {"btnsIn", 2, false}, {"btnsBlink", 3, true}};
    runUntil(readyAt + 3.1);
    std::vector<nlohmann::json> anims;
    for (const auto& e : events("anim")) {
        // Animations of other timelines may be in the trace too, so only those of this scene's
        // layout are counted.
        if (e["timeline"] == "cakeMakingLevel3.csb") anims.push_back(e);
    }
    // Must be fatal: the loop below indexes steps by the position in anims, and a surplus
    // animation would read past the end of the table.
    ASSERT_EQ(anims.size(), std::size(steps));
    for (std::size_t i = 0; i < anims.size(); ++i) {
        EXPECT_EQ(anims[i]["name"], steps[i].anim);
        EXPECT_EQ(anims[i]["loop"], steps[i].loop);
        EXPECT_TRUE(at(anims[i], readyAt + steps[i].after)) << anims[i].dump();
    }

    from = mark();
    tapNode("item0");
    // The first sound answers the touch itself, as in the early tap. Stopping the effects and the
    // second sound come from the category opening.
    EXPECT_EQ(reactionsFrom(from), (std::vector<std::string>{kTap, "stop_effects", kTap}));
    // The cells are active in the same moment, before the grid has finished coming in, which is
    // checked only after fifteen more frames.
    EXPECT_TRUE(cake->cellsActive());
    EXPECT_EQ(shownThumbnails(), page(0, 0));
    frames(15);
    EXPECT_EQ(cake->grid()->position(), (Vec2{118, 364}));
}

// For half a second after a category opens, every touch is ignored, sound and all, and not claimed.
TEST_F(CakeMakingTest, TouchesAreIgnoredForHalfASecondAfterACategoryOpens) {
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    tapNode("item1");
    EXPECT_TRUE(cake->isBusy());
    // The probe is a further touch listener, so its count tells whether the scene let a touch
    // through or claimed it.
    addProbe();
    std::size_t from = mark();
    frames(12);  // 0.43 s after the tap
    tapNode("thumb1_1");
    EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{});
    EXPECT_EQ(probeBegan, 1);  // not claimed: it went on to the next listener
    // The ignored tap was on a thumbnail. Had it counted, a flight would have begun and the cells
    // would be inactive.
    EXPECT_TRUE(cake->cellsActive());

    // Together with the frames already run, these two pass the fifteen frames that make half a
    // second.
    frames(2);
    EXPECT_FALSE(cake->isBusy());
    from = mark();
    tapNode("gridbtn0");
    // Turning the page stops the effects but has no second tap sound, unlike opening a category.
    EXPECT_EQ(reactionsFrom(from), (std::vector<std::string>{kTap, "stop_effects"}));
}

// A category opens on the page shown; the page buttons wrap round the three pages.
TEST_F(CakeMakingTest, PagesWrapAndACategoryOpensOnTheCurrentPage) {
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    struct Step {
        const char* tap;
        int category, page;
    };
    // gridbtn0 goes forward and gridbtn1 back, both modulo 3: back from page 0 gives 2, forward
    // from 2 gives 0. The page belongs to the scene and not to a category, so item1 opens on page
    // 2 after category 0 was left there.
    const Step steps[] = {
        {"item0", 0, 0},    {"gridbtn1", 0, 2}, {"item1", 1, 2},    {"gridbtn0", 1, 0},
        {"gridbtn0", 1, 1}, {"item2", 2, 1},    {"gridbtn0", 2, 2}, {"gridbtn0", 2, 0},
        {"gridbtn1", 2, 2}, {"gridbtn1", 2, 1}, {"item0", 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.tap) + " -> category " + std::to_string(s.category) + " page " +
                     std::to_string(s.page));
        tapNode(s.tap);
        frames(16);
        EXPECT_EQ(cake->currentCategory(), s.category);
        EXPECT_EQ(cake->currentPage(), s.page);
        EXPECT_EQ(shownThumbnails(), page(s.category, s.page));
    }
}

// Each category's picture flies from the finger at half size for 0.7 s and lands on its own place
// with its own burst and sound; a topping also fills the six places round the rim. The grid goes
// out at once and the end sparkle follows 2 s after the landing.
TEST_F(CakeMakingTest, AChosenPictureFliesOntoItsPlaceAndLandsWithItsCategorysEffects) {
    struct Case {
        int category;
        const char* thumb;
        const char* picture;
        const char* target;
        const char* burst;
        const char* sound;
    };
    // The picture keeps the thumbnail's number, and its folder is the category plus 1: thumb0_3
    // leads to cakeMaking/1/3.png. Choosing a different number in each case shows that the number
    // is really carried over.
    const Case cases[] = {
        {0, "thumb0_3", "cakeMaking/1/3.png", "cakeUpperPart", "particles/explosionN.plist",
         "effect sounds/lipstick.mp3"},
        {1, "thumb1_2", "cakeMaking/2/2.png", "cream", "particles/explosion_0.plist",
         "effect sounds/blushon.mp3"},
        {2, "thumb2_4", "cakeMaking/3/4.png", "decor2", "particles/explosion_1.plist",
         "effect sounds/ear-rings.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
        ASSERT_NE(cake, nullptr);
        open(c.category);
        Node* target = node(c.target);
        ASSERT_NE(target, nullptr);
        // The target's position is relative to its parent, while the flying copy is a child of the
        // cake layer. Converting to world space makes the two comparable in the distance check
        // below.
        const Vec2 goal = target->parent()->toWorldSpace(target->position());
        // Read before the tap, since the grid starts to leave with the choice and the thumbnail
        // goes with it.
        const Vec2 finger = centreOf(c.thumb);
        const std::size_t from = mark();
        tap(finger);

        auto* copy = dynamic_cast<Sprite*>(node("flyingDecoration"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->imageName(), c.picture);
        EXPECT_EQ(copy->scaleX(), 0.5f);
        EXPECT_EQ(copy->localZOrder(), 5);
        EXPECT_FALSE(cake->cellsActive());
        EXPECT_EQ(shownThumbnails(), std::vector<std::string>{});
        const auto trail = eventsFrom(from, "particle");
        ASSERT_EQ(trail.size(), 1u);
        EXPECT_EQ(trail[0]["file"], "particles/moveParticle.plist");
        EXPECT_EQ(trail[0]["x"], finger.x);
        EXPECT_EQ(trail[0]["y"], finger.y);

        // Stops short of the landing: with the frame the tap has already used, about 0.63 s of the
        // 0.7 s flight are over.
        runUntil(engine::director().time() + 0.6);
        EXPECT_EQ(eventsFrom(from, "particle").size(), 1u) << "landed early";
        ASSERT_EQ(node("flyingDecoration"), copy);
        // At an even speed about 0.07 / 0.7, a little under a tenth of the way, would remain here.
        // The limit therefore also catches a flight that is late or heads elsewhere.
        EXPECT_LT((copy->position() - goal).length(), 0.1f * (finger - goal).length());
        runUntil(engine::director().time() + 0.2);
        EXPECT_EQ(cake->grid()->position(), (Vec2{-118, 364}));
        EXPECT_EQ(running()->findByName("flyingDecoration"), nullptr);
        EXPECT_EQ(dynamic_cast<Sprite*>(target)->imageName(), c.picture);
        EXPECT_TRUE(target->isVisible());
        // The rim always gets pictures 1 to 6, whichever topping was chosen: decor3 takes 3 - 2 =
        // 1 and decor8 takes 6. The other two categories must leave the blank picture in place.
        for (int k = 3; k <= 8; ++k) {
            auto* rim = dynamic_cast<Sprite*>(node("decor" + std::to_string(k)));
            ASSERT_NE(rim, nullptr);
            EXPECT_EQ(rim->imageName(), c.category == 2
                                            ? "cakeMaking/3/" + std::to_string(k - 2) + ".png"
                                            : "cakeMaking/blank.png");
        }
        const auto seen = reactionsFrom(from);
        // Guards the index below, since size() - 2 is unsigned and would wrap round on a shorter
        // list.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[seen.size() - 2], "particle " + std::string(c.burst));
        EXPECT_EQ(seen.back(), c.sound);

        const std::size_t landed = mark();
        // Counted from a moment slightly after the landing, so 2.1 s reach safely past the sparkle
        // due 2 s after it.
        runUntil(engine::director().time() + 2.1);
        std::vector<std::string> sparkles;
        for (const auto& e : eventsFrom(landed, "particle")) {
            if (e["file"] == "particles/DressUpEnd.plist") sparkles.push_back(brief(e));
        }
        EXPECT_EQ(sparkles.size(), 1u);
        // Starts the game afresh so that the next case does not find this one's decorations on the
        // cake. Pointers taken in this pass are not used after it.
        relaunch();
    }
}

// The second tap of a quick double tap finds the cells inactive: one flight, one voice line.
TEST_F(CakeMakingTest, AQuickDoubleTapPlacesOneDecoration) {
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    open(0);
    // Both taps must hit the same point on the screen. Asking for the thumbnail's centre again
    // would follow the grid as it leaves.
    const Vec2 finger = centreOf("thumb0_1");
    const std::size_t from = mark();
    tap(finger);
    tap(finger);
    int copies = 0;
    // Counted while the picture is still in the air, because the copy is removed when it lands.
    for (const auto& child : cake->children()) copies += child->name() == "flyingDecoration";
    EXPECT_EQ(copies, 1);
    runUntil(engine::director().time() + 1);
    const auto seen = reactionsFrom(from);
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(),
                      [](const std::string& s) { return s.find("randomly-apply") != s.npos; }),
        1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "effect sounds/lipstick.mp3"), 1);
}

// A category opened during the flight changes nothing of the landing: the picture, burst, sound
// and rim pictures are the topping's.
TEST_F(CakeMakingTest, ACategoryOpenedDuringTheFlightLeavesTheLandingAsChosen) {
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    open(2);
    // Kept for comparison, since the upper part of the cake belongs to the category opened during
    // the flight and must not receive the topping's picture.
    const std::string cakeBefore = dynamic_cast<Sprite*>(node("cakeUpperPart"))->imageName();
    tapNode("thumb2_1");
    const std::size_t from = mark();
    // Five frames are about 0.17 s, well inside the 0.7 s flight, so the new category opens while
    // the picture is still moving.
    frames(5);
    tapNode("item0");
    EXPECT_EQ(cake->currentCategory(), 0);
    runUntil(engine::director().time() + 1);
    EXPECT_EQ(dynamic_cast<Sprite*>(node("decor2"))->imageName(), "cakeMaking/3/1.png");
    // The last place on the rim gets picture 8 - 2 = 6, which shows that the whole rim was filled
    // from the topping's folder.
    EXPECT_EQ(dynamic_cast<Sprite*>(node("decor8"))->imageName(), "cakeMaking/3/6.png");
    EXPECT_EQ(dynamic_cast<Sprite*>(node("cakeUpperPart"))->imageName(), cakeBefore);
    const auto seen = reactionsFrom(from);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "particle particles/explosion_1.plist"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "effect sounds/ear-rings.mp3"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "effect sounds/lipstick.mp3"), seen.end());
    // The category opened meanwhile stays open, its cells ready.
    EXPECT_TRUE(cake->cellsActive());
    EXPECT_EQ(shownThumbnails(), page(0, 0));
}

// Over many seeds the line after a choice is one of the four numbered 0 to 3, each of them heard.
TEST_F(CakeMakingTest, TheVoiceAfterAChoiceIsOneOfTheFourLines) {
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    std::set<std::string> heard;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        // Seeding just before each choice makes the run repeatable; a voice that fails to appear
        // will fail to appear every time.
        Random::seed(seed);
        open(static_cast<int>(seed % 3));
        const std::size_t from = mark();
        // The category comes from seed % 3 and the cell from seed % 4, so twelve seeds in a row
        // cover every pairing and sixty go round five times. No page button is pressed, so the
        // page stays at 0.
        tapNode(page(cake->currentCategory(), cake->currentPage())[seed % 4]);
        for (const auto& e : eventsFrom(from, "effect")) {
            const std::string path = e["path"];
            if (path.find("randomly-apply") != path.npos) heard.insert(path);
        }
    }
    std::set<std::string> lines;
    for (int r = 0; r <= 3; ++r) {
        lines.insert("sounds/speaking-sound/randomly-apply-on-cake-decoration (" +
                     std::to_string(r) + ").mp3");
    }
    // Comparing whole sets checks both directions: a line outside the four fails the test, and so
    // does one of the four that was never heard.
    EXPECT_EQ(heard, lines);
}

// The picture is taken of a frame without the buttons; they come back at the next frame with the
// touch lock and the save sound. The file is a real PNG of the frame.
TEST_F(CakeMakingTest, TheSnapshotLeavesTheButtonsOutOfThePictureAndBringsThemBack) {
    withRenderer();
    GamePlaySceneCakeMaking* cake = enterCake();
    ASSERT_NE(cake, nullptr);
    const std::size_t from = mark();
    down(centreOf("capture"));
    const std::vector<std::string> hidden = {kTap,
                                             "store touchState=false",
                                             "effect sounds/camera.mp3",
                                             "visible item0=false",
                                             "visible item1=false",
                                             "visible item2=false",
                                             "visible itemBoard=false",
                                             "visible home=false",
                                             "visible capture=false",
                                             "visible next=false",
                                             "visible soundMenu=false"};
    EXPECT_EQ(briefsFrom(from, {"log", "touch", "frame"}), hidden);
    const std::size_t back = mark();
    up(centreOf("capture"));
    const std::vector<std::string> shown = {"capture",
                                            "store touchState=true",
                                            "visible item0=true",
                                            "visible item1=true",
                                            "visible item2=true",
                                            "visible itemBoard=true",
                                            "visible home=true",
                                            "visible capture=true",
                                            "visible next=true",
                                            "visible soundMenu=true",
                                            "effect sounds/save.mp3"};
    EXPECT_EQ(briefsFrom(back, {"log", "touch", "frame"}), shown);
    const auto done = eventsFrom(back, "capture");
    ASSERT_EQ(done.size(), 1u);
    const fs::path file = dir() / kSnapshot;
    EXPECT_EQ(done[0]["file"], file.string());
    EXPECT_EQ(done[0]["ok"], true);

    // The same moment with the buttons, captured by the engine alone (without the flash and the
    // shrinking picture that a saved picture shows).
    std::vector<Node*> feedback;
    for (const char* name : {cake::kFlashNode, cake::kSavedPictureNode}) {
        feedback.push_back(running()->findByName(name));
        ASSERT_NE(feedback.back(), nullptr) << name;
        feedback.back()->setVisible(false);
    }
    engine::capture().request("withButtons.png", {});
    frames(2);  // taken by the first frame, written by the time the second hears of it
    for (Node* n : feedback) n->setVisible(true);
    for (const char* button : {"home", "capture", "next", "soundButton"}) {
        const Vec2 c = centreOf(button);
        EXPECT_NE(pixelAt(file, c), pixelAt(dir() / "withButtons.png", c))
            << button << " is in the picture";
    }
    EXPECT_EQ(pixelAt(file, {480, 600}), pixelAt(dir() / "withButtons.png", {480, 600}));
    expectPictureWithoutControls();
}

// A capture that cannot be written brings the buttons and the lock back without the save sound
// and leaves no broken file: an earlier picture stays as it was.
TEST_F(CakeMakingTest, AFailedCaptureBringsTheButtonsBackWithoutTheSaveSound) {
    struct Case {
        const char* what;
        bool fullDisk;
    };
    for (const Case& c : {Case{"a folder that cannot be made", false}, Case{"a full disk", true}}) {
        SCOPED_TRACE(c.what);
        withRenderer();
        const fs::path folder = c.fullDisk ? dir() : dir() / "plainFile" / "sub";
        if (!c.fullDisk) {
            std::ofstream(dir() / "plainFile") << "a file, not a folder";
        } else {
            std::ofstream(dir() / kSnapshot, std::ios::binary) << "the earlier picture";
        }
        GamePlaySceneCakeMaking* cake = enterCake();
        ASSERT_NE(cake, nullptr);
        engine::files().setWritableDir(folder.string());
        const std::size_t from = mark();
        {
            // Room for the store's few writes, none for a picture of the whole screen.
            std::optional<testsupport::FileSizeLimit> full;
            if (c.fullDisk) full.emplace(fs::file_size(dir() / "store.sqlite") + 64 * 1024);
            tapNode("capture");
            frames(1);
        }
        const auto done = eventsFrom(from, "capture");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0]["ok"], false);
        const auto seen = reactionsFrom(from);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), "effect sounds/save.mp3"), seen.end());
        EXPECT_EQ(seen.back(), "store touchState=true");
        for (const char* name :
             {"item0", "item1", "item2", "itemBoard", "home", "capture", "next", "soundMenu"}) {
            EXPECT_TRUE(node(name)->isVisible()) << name;
        }
        EXPECT_EQ(running()->findByName(cake::kFlashNode), nullptr) << "a flash for no picture";
        EXPECT_TRUE(engine::store().getBool("touchState", false));
        if (c.fullDisk) {
            EXPECT_TRUE(contents(dir() / kSnapshot) == "the earlier picture");
            EXPECT_FALSE(fs::exists(dir() / (std::string(kSnapshot) + ".part")));
        }
        engine::director().setRenderer(nullptr, false);
        renderer.reset();
        relaunch();
    }
}

// The second capture replaces the first in the same file, and nothing else is left beside it.
TEST_F(CakeMakingTest, TwoCapturesWriteOneFile) {
    withRenderer();
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    tapNode("capture");
    frames(1);
    const std::string first = contents(dir() / kSnapshot);
    // Something on the screen has to change before the second capture, or equal files would not
    // tell whether the first was replaced.
    open(0);
    tapNode("thumb0_5");
    runUntil(engine::director().time() + 1);
    tapNode("capture");
    frames(1);
    const auto done = events("capture");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0]["file"], done[1]["file"]);
    EXPECT_EQ(done[1]["ok"], true);
    EXPECT_FALSE(contents(dir() / kSnapshot) == first) << "the second capture did not replace it";
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir())) {
        const std::string name = entry.path().filename().string();
        // Matches part of the name, so a temporary file or a numbered second picture left in the
        // folder would be found too.
        if (name.find("GalleryImageName") != name.npos) pictures.push_back(name);
    }
    EXPECT_EQ(pictures, std::vector<std::string>{kSnapshot});
}

// A saved picture shows: a white flash over the kitchen that fades, and the picture shrinking
// into the camera button, both gone within about a second. Neither is ever in a picture, not even
// in one taken while they are still on the screen.
TEST_F(CakeMakingTest, TheSavedPictureFlashesAndShrinksIntoTheCameraButIsNeverInAPicture) {
    withRenderer();
    GamePlaySceneCakeMaking* cake = enterCake();
    ASSERT_NE(cake, nullptr);
    tapNode("capture");
    Node* flash = running()->findByName(cake::kFlashNode);
    Node* picture = running()->findByName(cake::kSavedPictureNode);
    ASSERT_NE(flash, nullptr) << "no flash once the picture is saved";
    ASSERT_NE(picture, nullptr) << "no picture shrinking into the camera";
    EXPECT_TRUE(flash->isVisible());
    EXPECT_GT(flash->opacity(), 0.5f);
    EXPECT_LT((picture->position() - Vec2{480, 320}).length(), 0.01f);

    // The camera again, the flash still bright: this picture has neither in it.
    tapNode("capture");
    expectPictureWithoutControls();

    // The flash fades; the picture shrinks into the camera, and both go.
    const double from = engine::director().time();
    float lastScale = 1;
    Vec2 lastAt{480, 320};
    float lastOpacity = 1;
    while (engine::director().time() < from + 1.2) {
        frames(1);
        if (Node* f = running()->findByName(cake::kFlashNode)) {
            EXPECT_LE(f->opacity(), lastOpacity);
            lastOpacity = f->opacity();
        }
        if (Node* p = running()->findByName(cake::kSavedPictureNode)) {
            EXPECT_LE(p->scaleX(), lastScale);
            lastScale = p->scaleX();
            lastAt = p->position();
        }
    }
    EXPECT_EQ(running()->findByName(cake::kFlashNode), nullptr);
    EXPECT_EQ(running()->findByName(cake::kSavedPictureNode), nullptr);
    EXPECT_LT(lastScale, 0.15f);
    EXPECT_LT((lastAt - centreOf("capture")).length(), 10.0f);
}

// Two fingers on the camera one frame apart: the second finger finds the first picture still to
// come and takes none of its own, so no picture is taken after the controls are back.
TEST_F(CakeMakingTest, ASecondCaptureAskedForWhileOneIsPendingIsIgnored) {
    withRenderer();
    GamePlaySceneCakeMaking* cake = enterCake();
    ASSERT_NE(cake, nullptr);
    const std::size_t from = mark();
    const Vec2 camera = centreOf("capture");
    touch(TouchPhase::began, camera, 0);
    touch(TouchPhase::began, camera, 1);
    touch(TouchPhase::ended, camera, 0);
    touch(TouchPhase::ended, camera, 1);
    frames(2);
    const auto seen = reactionsFrom(from);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "effect sounds/camera.mp3"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "effect sounds/save.mp3"), 1);
    EXPECT_EQ(eventsFrom(from, "capture").size(), 1u);
    for (const char* name : kControls) EXPECT_TRUE(node(name)->isVisible()) << name;
    expectPictureWithoutControls();

    // Once the first has come, the camera takes the next picture again.
    const std::size_t again = mark();
    tapNode("capture");
    frames(1);
    EXPECT_EQ(eventsFrom(again, "capture").size(), 1u);
}

// The camera and then, one frame later, next or home: the picture is still written, but the lock
// that the way out switched off stays off in the next scene and the save sound does not play over
// it.
TEST_F(CakeMakingTest, ACaptureCompletingAfterTheSceneBeganLeavingWritesItsPictureOnly) {
    for (const char* way : {"next", "home"}) {
        SCOPED_TRACE(way);
        engine::sceneRegistry().add<GamePlaySceneCrockeryShopping>();
        engine::sceneRegistry().add("GamePlayScenceSelectionSecond", [] {
            auto scene = std::make_unique<Scene>();
            scene->addChild(std::make_unique<BoardsStandIn>());
            return scene;
        });
        withRenderer();
        GamePlaySceneCakeMaking* cake = enterCake();
        ASSERT_NE(cake, nullptr);
        const std::size_t from = mark();
        touch(TouchPhase::began, centreOf("capture"), 0);
        touch(TouchPhase::began, centreOf(way), 1);
        runUntil(engine::director().time() + 1);
        const auto done = eventsFrom(from, "capture");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0]["ok"], true);
        EXPECT_TRUE(fs::exists(dir() / kSnapshot));
        const auto seen = reactionsFrom(from);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), "effect sounds/save.mp3"), seen.end());
        EXPECT_EQ(std::find(seen.begin(), seen.end(), "store touchState=true"), seen.end());
        EXPECT_FALSE(engine::store().getBool("touchState", true));
        EXPECT_NE(runningName(), className);
        EXPECT_EQ(running()->findByName(cake::kFlashNode), nullptr);
        engine::director().setRenderer(nullptr, false);
        renderer.reset();
        relaunch();
    }
}

// Next leads on to crockery shopping. Home leads back to the boards once they are in the game;
// until then a tap on it leaves the scene working.
TEST_F(CakeMakingTest, NextAndHomeLeaveWithTheirStepsAndAMissingSceneLeavesTheSceneWorking) {
    // The game's scenes but the boards: home has nowhere to go.
    engine::sceneRegistry().add<GamePlaySceneCakeMaking>();
    engine::sceneRegistry().add<GamePlaySceneCrockeryShopping>();
    ASSERT_FALSE(engine::sceneRegistry().has("GamePlayScenceSelectionSecond"));
    GamePlaySceneCakeMaking* cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    // Whether this listener is still registered tells if the scene has begun to leave: it survives
    // the home tap that leads nowhere and is gone after next.
    const engine::ListenerId probe = addProbe();
    std::size_t from = mark();
    tapNode("home");
    EXPECT_EQ(reactionsFrom(from), std::vector<std::string>{kTap});
    EXPECT_TRUE(registered(probe));
    // Opening a category proves that the buttons still answer after the home tap.
    open(1);
    EXPECT_TRUE(cake->cellsActive());

    from = mark();
    // Only the down is sent, because leaving is triggered by the touch beginning and not by the
    // finger being lifted.
    down(centreOf("next"));
    EXPECT_EQ(briefsFrom(from, {"log", "touch", "music_volume", "frame"}),
              (std::vector<std::string>{kTap, "stop_effects", "store touchState=false",
                                        "scene GamePlaySceneCrockeryShopping 0.5"}));
    EXPECT_FALSE(registered(probe));
    // Twice the 0.5 s of the transition, so the next scene is certainly the running one.
    runUntil(engine::director().time() + 1);
    EXPECT_EQ(runningName(), "GamePlaySceneCrockeryShopping");

    // A stand-in for the boards; the capture button moved onto home shows that a tap acts on every
    // control under it.
    relaunch();
    engine::sceneRegistry().add("GamePlayScenceSelectionSecond", [] {
        auto scene = std::make_unique<Scene>();
        scene->addChild(std::make_unique<BoardsStandIn>());
        return scene;
    });
    cake = enterAndWaitForButtons();
    ASSERT_NE(cake, nullptr);
    // Both buttons are children of the cake layer, so one's position can be given to the other
    // without conversion.
    node("capture")->placeAt(node("home")->position());
    from = mark();
    tapNode("home");
    // The last two entries belong to the capture button, which still acts on the same touch after
    // home has asked for the new scene.
    const std::vector<std::string> expected = {kTap,
                                               "store touchState=false",
                                               "stop_effects",
                                               kTap,
                                               "store HandPointerPosition=1",
                                               "scene GamePlayScenceSelectionSecond 0.5",
                                               "store touchState=false",
                                               "effect sounds/camera.mp3"};
    const auto seen = reactionsFrom(from);
    // Must be fatal, because the range built below would run past the end of a shorter list. Only
    // the beginning is compared, since leaving can add further events.
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    // Leaving drops the layer's pending actions at once. The pointer is still good here because
    // the 0.5 s transition has only just begun.
    EXPECT_EQ(cake->runningActionCount(), 0u);
}

// A table that cannot be read (the game's is compiled in) leaves a kitchen with nothing to choose:
// taps where the buttons, the grid and its cells would be, and Back, do not bring it down.
TEST_F(CakeMakingTest, ATableThatCannotBeReadLeavesASceneWithNothingToChoose) {
    const CakeTable broken = parseCakeTable("{\"categories\": ");
    enterByFade(GamePlaySceneCakeMaking::createSceneWith(broken));
    runUntil(engine::director().time() + 4);
    GamePlaySceneCakeMaking* cake = layer();
    ASSERT_NE(cake, nullptr);
    for (Vec2 p : {Vec2{875, 505}, Vec2{118, 230}, Vec2{118, 596}, Vec2{118, 525}, Vec2{65, 110},
                   Vec2{480, 320}}) {
        tap(p);
        frames(20);
    }
    back();
    frames(30);
    EXPECT_EQ(runningName(), className);
    EXPECT_EQ(cake->thumbnail(0, 0, 0), nullptr);
    EXPECT_EQ(cake->grid(), nullptr);
    const auto logs = events("log");
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const nlohmann::json& e) {
        return e["msg"] == "table cake.json: the table is not JSON";
    }));
}

// Back opens the exit dialog over the scene and switches the touch lock off.
TEST_F(CakeMakingTest, BackOpensTheExitDialog) {
    GamePlaySceneCakeMaking* cake = enterCake();
    ASSERT_NE(cake, nullptr);
    const std::size_t from = mark();
    back();
    // Only the presence of the two store writes is checked, not their order or what stands between
    // them.
    const auto seen = briefsFrom(from, {"log", "key", "frame"});
    EXPECT_NE(std::find(seen.begin(), seen.end(), "store touchState=false"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "store exitVisible=true"), seen.end());
    EXPECT_TRUE(cake->exitDialog()->isOpen());
}

}  // namespace
