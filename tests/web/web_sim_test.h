#pragma once
// A fixture for tests of the web layer against varnel-sim: one simulator for
// the suite; each test starts with default scenarios, an empty request log,
// an empty cookie store and no connection kept from an earlier test.

#include "client/web/connection_pool.h"
#include "client/web/cookies.h"
#include "support/sim_process.h"

#include <gtest/gtest.h>

#include <memory>

class WebSimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<testsupport::SimProcess>(); }
    static void TearDownTestSuite() { sim.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(sim->ok()) << sim->error();
        sim->reset_scenarios();
        sim->clear_log();
        web::CookieStore::instance().clear();
        web::ConnectionPool::instance().close_idle();
    }
    static inline std::unique_ptr<testsupport::SimProcess> sim;
};
