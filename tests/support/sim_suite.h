#pragma once
// A test suite that shares one varnel-sim among its tests: started before
// the first test, stopped after the last; each test starts with no
// scenario and an empty request log.

#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace testsupport {

class SimSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = new SimProcess(); }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sim->ok()) << sim->error();
        sim->reset_scenarios();
        sim->clear_log();
    }
    void TearDown() override { sim->reset_scenarios(); }

    static inline SimProcess* sim = nullptr;
};

}  // namespace testsupport
