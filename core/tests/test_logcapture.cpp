/*
 * Checks that a CLogCapture can be read while four threads log 2000 lines each through GetLog().
 * Reads made during logging must never find a line that was not logged, and the largest count seen
 * then must not exceed the final count. After the joins, all 8000 lines are present.
 */
#include "core/tests/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Track threads log while the test looks at the captured lines.
TEST(LogCapture, LinesAreReadSafelyWhileThreadsLog)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 2000;
    CLogCapture log;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&running, t] {
            for (int i = 0; i < kLinesEach; ++i)
                GetLog().Log("轨道" + std::to_string(t) + " line " + std::to_string(i));
            --running;
        });
    size_t seen = 0;
    while (running > 0) {
        EXPECT_FALSE(log.HasLine("never logged"));
        EXPECT_FALSE(log.Mentions("never logged"));
        // Keeps the largest size seen mid-run so it can be compared with the final size after the
        // joins.
        seen = std::max(seen, log.Lines().size());
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(size_t(kThreads * kLinesEach), log.Lines().size());
    EXPECT_LE(seen, log.Lines().size());
    EXPECT_TRUE(log.HasLine("轨道3 line 1999"));
}

}  // namespace
