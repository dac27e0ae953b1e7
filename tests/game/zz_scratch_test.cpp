/*
 * Runs the main menu and the character selection scene in turn and prints their non-log events and
 * the centres of named nodes, so the output is read by eye, with no expectations checked here.
 */
#include "scenes/menu/main_menu.h"
#include "scenes/menu/character_selection.h"
#include "tests/game/scene_fixture.h"
using namespace engine;
namespace {
class Scratch : public gamefix::SceneTest {};
TEST_F(Scratch, Dump) {
    auto s = MainMenu::createScene();
    runFirst(std::move(s));
    frames(20);
    tap(centreOf("rateUs"));
    for (auto& e : allEvents()) if (e["ev"] != "log") printf("%s\n", e.dump().c_str());
    // Centres are looked up after the tap, so they show the layout it left.
    printf("play %f %f\n", centreOf("playBtn").x, centreOf("playBtn").y);
    printf("sound %f %f\n", centreOf("soundButton").x, centreOf("soundButton").y);
    printf("listeners %zu\n", EventDispatcher::shared().size());
}
TEST_F(Scratch, Sel) {
    double t = enterByFade(GamePlayScenceSelection::createScene());
    // The end point is relative to what enterByFade returned, not to zero.
    runUntil(t + 4);
    for (auto& e : allEvents()) if (e["ev"] != "log") printf("%s\n", e.dump().c_str());
    for (auto n : {"home","character1","character2","character3","banner","soundButton"}) printf("%s %f %f\n", n, centreOf(n).x, centreOf(n).y);
}
}
