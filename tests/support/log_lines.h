// A test that reads the log lines its code wrote: the terminal kept quiet and the lines caught in
// an in-memory trace, in the order they were written.
//
//   class ShopTable : public LogLinesTest {};
//   TEST_F(ShopTable, ...) { ...; EXPECT_EQ(logs(), (std::vector<std::string>{"shop grocery:
//   ..."})); }
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"

class LogLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::trace().openMemory();
    }
    void TearDown() override {
        engine::trace().close();
        engine::setLogQuiet(false);
    }
    static std::vector<std::string> logs() {
        std::vector<std::string> out;
        for (const auto& e : engine::trace().events("log")) out.push_back(e["msg"]);
        return out;
    }
};
