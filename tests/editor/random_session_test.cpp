// Seeded random editing sessions (see random_session.h): a short run of each seed, so that the
// suite stays quick; the fuzz target plays much longer ones.

#include <gtest/gtest.h>

#include <random>

#include "random_session.h"

namespace velmoran::testing {
namespace {

TEST(RandomSessions, KeepEveryInvariantAfterEveryEvent) {
    int events = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        std::string input(1500, '\0');
        for (char& byte : input)
            byte = static_cast<char>(random());
        RandomSession session;
        const std::string broken = session.Run(input);
        ASSERT_EQ(broken, "") << "seed " << seed;
        events += session.events();
    }
    // The sessions got far: most of their bytes were events, not closes.
    EXPECT_GT(events, 200 * 100);
}

}  // namespace
}  // namespace velmoran::testing
