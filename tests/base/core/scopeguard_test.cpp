/*
 * Checks that a ScopeGuard runs its callable once when the scope ends by an early return, the
 * final return or an exception, using one counter that grows over the three ways out.
 */
#include "base/core/scopeguard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int32_t leaveEarly(bool early, int32_t& runs) {
    const ScopeGuard count([&runs] { ++runs; });
    if (early) return 1;
    return 2;
}

}  // namespace

TEST(ScopeGuard, RunsOnceOnEveryWayOut) {
    int32_t runs = 0;
    EXPECT_EQ(leaveEarly(true, runs), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(leaveEarly(false, runs), 2);
    EXPECT_EQ(runs, 2);
    EXPECT_THROW(
        {
            const ScopeGuard count([&runs] { ++runs; });
            throw std::runtime_error("out");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 3);
}
