/*
 * Checks that a range of rows is split into bands without losing or repeating a row, and that the
 * split follows the CPU affinity of the calling thread. The affinity tests narrow that set through
 * a scoped guard, whose destructor restores it even when an assertion leaves the test early.
 * Callbacks may run on several threads at once, so what they record is kept in atomics or under a
 * mutex.
 */
#include "tocklet/platform/bands.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tocklet {
namespace {

// Pins the calling thread to its first allowed CPU while alive, then gives it back its set.
class OnOneCpu {
  public:
    OnOneCpu() {
        ok_ = sched_getaffinity(0, sizeof(old_), &old_) == 0;
        for (int cpu = 0; ok_ && cpu < CPU_SETSIZE; ++cpu) {
            // CPU 0 may not be in the allowed set. With only CPUs 2 and 3 allowed, the loop pins
            // to 2.
            if (!CPU_ISSET(cpu, &old_)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            ok_ = sched_setaffinity(0, sizeof(one), &one) == 0;
            return;
        }
        ok_ = false;
    }
    ~OnOneCpu() {
        // Without success there is nothing to undo: either old_ was never filled or the affinity
        // was not changed.
        if (ok_) sched_setaffinity(0, sizeof(old_), &old_);
    }
    bool ok() const { return ok_; }

  private:
    cpu_set_t old_;
    bool ok_ = false;
};

TEST(BandsTest, UsableCoresFollowsTheAffinity) {
    const int all = UsableCores();
    EXPECT_GE(all, 1);
    {
        OnOneCpu pinned;
        ASSERT_TRUE(pinned.ok());
        EXPECT_EQ(UsableCores(), 1);
    }
    // The full count must come back once the guard is gone, so a value cached while pinned would
    // fail here.
    EXPECT_EQ(UsableCores(), all);
}

// Every row of the rectangle is run exactly once, whatever its shape.
TEST(BandsTest, EveryRowRunsOnceAcrossTheBands) {
    struct Case {
        int64_t top, bottom, width;
    } cases[] = {{0, 1, 1}, {0, 3, 1 << 20}, {5, 4101, 4096}, {-7, 1000, 70000}, {0, 100000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << ".." << c.bottom << " × " << c.width);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.bottom - c.top));
        // Each band is half-open, [first, last). Subtracting the top turns a row into an index, so
        // row -7 of the range from -7 counts in slot 0.
        RunInBands(c.top, c.bottom, c.width, [&](int64_t first, int64_t last) {
            for (int64_t y = first; y < last; ++y)
                ++runs[static_cast<std::size_t>(y - c.top)];
        });
        int64_t wrong = 0;
        for (const auto& r : runs)
            wrong += r.load() != 1;
        EXPECT_EQ(wrong, 0);
    }
    bool ran = false;
    // Empty and reversed ranges must not call the function at all, not even with an empty band.
    RunInBands(10, 10, 100, [&](int64_t, int64_t) { ran = true; });
    RunInBands(10, 3, 100, [&](int64_t, int64_t) { ran = true; });
    EXPECT_FALSE(ran);
}

// On one allowed core a large image is one band, run on the calling thread.
TEST(BandsTest, OneUsableCoreMeansOneBandOnTheCallingThread) {
    OnOneCpu pinned;
    ASSERT_TRUE(pinned.ok());
    std::mutex mutex;
    std::set<std::thread::id> threads;
    int bands = 0;
    RunInBands(0, 4096, 4096, [&](int64_t, int64_t) {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++bands;
    });
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace tocklet
