#pragma once
// For test programs that check what the platform layer reports: its lines
// reach the console the way the program's start plugs them
// (base_platform_plug), before any test runs.
#include <gtest/gtest.h>

#include "base/platform_links.h"

namespace {

class base_platform_plugged : public ::testing::Environment {
public:
    void SetUp() override { base_platform_plug(); }
};

[[maybe_unused]] ::testing::Environment* const base_platform_environment =
    ::testing::AddGlobalTestEnvironment(new base_platform_plugged);

}  // namespace
