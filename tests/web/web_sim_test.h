#pragma once
// A fixture for tests of the web layer against varnel-sim: one simulator for
// the suite; each test starts with default scenarios, an empty request log,
// an empty cookie store and no connection kept from an earlier test.

#include "client/web/connection_pool.h"
#include "client/web/cookies.h"
#include "support/sim_suite.h"

class WebSimTest : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        if (HasFatalFailure())
            return;
        web::CookieStore::instance().clear();
        web::ConnectionPool::instance().close_idle();
    }
};
