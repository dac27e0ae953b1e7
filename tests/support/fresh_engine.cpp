#include "tests/support/fresh_engine.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace testsupport {

namespace {

std::unique_ptr<engine::Engine>& slot() {
    static std::unique_ptr<engine::Engine> engine;
    return engine;
}

// Google Test calls OnTestStart before it builds the fixture and OnTestEnd after it destroyed it.
class FreshEnginePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { restartEngine(); }
    void OnTestEnd(const ::testing::TestInfo&) override { slot().reset(); }
};

// Registered before main runs the tests.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshEnginePerTest);
    return true;
}();

}  // namespace

engine::Engine& currentEngine() {
    if (!slot()) restartEngine();
    return *slot();
}

void endEngine() {
    slot().reset();
}

engine::Engine& restartEngine() {
    slot().reset();
    slot() = std::make_unique<engine::Engine>();
    return *slot();
}

}  // namespace testsupport
