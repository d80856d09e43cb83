#pragma once
// A test suite that shares one varnel-sim among its tests: started before
// the first test, stopped after the last; each test starts with no
// scenario and an empty request log. SimSuiteOf builds on another fixture
// (a parameterised one, or a window fixture of the support); its SetUp
// runs first.

#include "support/sim_process.h"

#include <gtest/gtest.h>

namespace testsupport {

template <class Base = ::testing::Test>
class SimSuiteOf : public Base {
protected:
    static void SetUpTestSuite() { sim = new SimProcess(); }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        Base::SetUp();
        if (Base::HasFatalFailure())
            return;
        ASSERT_TRUE(sim->ok()) << sim->error();
        ASSERT_TRUE(sim->reset_scenarios());
        sim->clear_log();
    }
    void TearDown() override
    {
        sim->reset_scenarios();
        Base::TearDown();
    }

    static inline SimProcess* sim = nullptr;
};

class SimSuite : public SimSuiteOf<> {};

}  // namespace testsupport
