/*
 * Checks the blending engine through two routes, BlendARGB on packed colours and BlendPixel on
 * pixel buffers, against hand-worked values or against each other. The mode and default flags come
 * either from process-wide settings, changed by SetBlendFunction, or from a BlendState passed to
 * the call. The early tests pin down how strength, source alpha and flags combine, and the later
 * ones carry those rules over to pixel formats and threads. Because the process-wide settings
 * outlive a test, the fixture puts them back after each one.
 */
#include "tocklet/colour/blend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

// The fields are not masked, so a value above 255 would spill into the channel above it; callers
// keep each one within a byte. Unsigned parameters keep the shift by 24 well defined for alphas of
// 128 and up.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A plain int, so CountingMode may only run on one thread at a time; the threaded test uses other
// modes.
int g_calls = 0;
// Counts its calls and writes a fixed colour, so a test sees both when and what it mixed.
void CountingMode(int, int, int, int, int, int, int& r, int& g, int& b) {
    ++g_calls;
    r = 10, g = 20, b = 30;
}

class BlendEngineTest : public testing::Test {
  protected:
    void SetUp() override { g_calls = 0; }
    // Without this, a mode set by one test would still be active in the next, and the test of the
    // starting state would depend on the order of the run.
    void TearDown() override { SetBlendFunction(BlendNormal, -1); }
};

TEST_F(BlendEngineTest, StartsWithNormalAndAllFlags) {
    EXPECT_EQ(CurrentBlendFunction(), &BlendNormal);
    EXPECT_EQ(DefaultBlendFlags(), 15);
    // Opaque source: its colour, and alpha 255 whatever the destination alpha.
    EXPECT_EQ(BlendARGB(Argb(255, 1, 2, 3), Argb(0, 200, 100, 50), 255, -1), Argb(255, 1, 2, 3));
}

TEST_F(BlendEngineTest, NothingToBlendLeavesTheDestinationAndSkipsTheMode) {
    SetBlendFunction(CountingMode, -1);
    // An alpha of 77 and three different channels make a change to any part of the pixel visible.
    const uint32_t dest = Argb(77, 1, 2, 3);
    // One row for each way to have nothing to do: strength zero or negative, a transparent source,
    // no flags, or an effective alpha that truncates to 0. The lowest int is written as a
    // subtraction because 2147483648 does not fit in an int literal.
    struct Case {
        uint32_t source;
        int strength, flags;
    } cases[] = {
        {Argb(255, 9, 9, 9), 0, 15},  {Argb(255, 9, 9, 9), 0, -1},
        {Argb(255, 9, 9, 9), -1, 15}, {Argb(255, 9, 9, 9), -2147483647 - 1, 15},
        {Argb(0, 9, 9, 9), 255, 15},  {Argb(255, 9, 9, 9), 255, 0},
        {Argb(254, 9, 9, 9), 1, 15},  // 1 * 254 / 255 is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << std::dec << " strength "
                                        << c.strength << " flags " << c.flags);
        EXPECT_EQ(BlendARGB(c.source, dest, c.strength, c.flags), dest);
    }
    EXPECT_EQ(g_calls, 0);
}

TEST_F(BlendEngineTest, StrengthScalesTheSourceAlpha) {
    // With BLEND_ALPHA alone over a transparent destination the result alpha is the effective one.
    struct Case {
        // The effective alpha is strength * source alpha / 255, truncated and capped at 255: 300 *
        // 100 / 255 gives 117, while 510 * 200 / 255 would be 400 and is held at 255.
        int strength;
        uint32_t source_alpha, alpha;
    } cases[] = {
        {255, 200, 200}, {128, 255, 128},      {254, 255, 254}, {300, 100, 117},
        {510, 200, 255}, {2147483647, 1, 255}, {1, 255, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "strength " << c.strength << " alpha " << c.source_alpha);
        EXPECT_EQ(
            BlendARGB(Argb(c.source_alpha, 9, 9, 9), Argb(0, 1, 2, 3), c.strength, BLEND_ALPHA),
            Argb(c.alpha, 1, 2, 3));
    }
}

TEST_F(BlendEngineTest, MixesEachChannelByTheEffectiveAlpha) {
    // At alpha 128 red is 255 * 128 / 255 = 128 and blue is 255 * 127 / 255 = 127.
    EXPECT_EQ(BlendARGB(Argb(255, 255, 0, 0), Argb(255, 0, 0, 255), 128, -1),
              Argb(255, 128, 0, 127));
    // Half-transparent source over a half-transparent destination: alpha is the union.
    EXPECT_EQ(BlendARGB(Argb(128, 200, 100, 0), Argb(128, 0, 100, 200), 255, -1),
              Argb(255 - 127 * 127 / 255, 100, 100, 99));
}

TEST_F(BlendEngineTest, FlagsSelectChannelsAndAlpha) {
    SetBlendFunction(CountingMode, -1);
    // The opaque source lets the mode's 10, 20, 30 through in full, and its own 9s appear in no
    // expected value, so each result shows whether a channel came from the mode or stayed the
    // destination's.
    const uint32_t source = Argb(255, 9, 9, 9), dest = Argb(40, 100, 110, 120);
    struct Case {
        int flags;
        uint32_t expected;
    } cases[] = {
        {BLEND_RED, Argb(40, 10, 110, 120)},
        {BLEND_GREEN, Argb(40, 100, 20, 120)},
        {BLEND_BLUE, Argb(40, 100, 110, 30)},
        {BLEND_RED | BLEND_BLUE | BLEND_ALPHA, Argb(255, 10, 110, 30)},
        {BLEND_ALPHA, Argb(255, 100, 110, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        EXPECT_EQ(BlendARGB(source, dest, 255, c.flags), c.expected);
    }
    EXPECT_EQ(g_calls, 4);  // not for BLEND_ALPHA alone

    // BLEND_ALPHA alone: the union of the alphas, whatever the mode.
    EXPECT_EQ(BlendARGB(Argb(128, 9, 9, 9), Argb(0, 1, 2, 3), 255, BLEND_ALPHA),
              Argb(128, 1, 2, 3));
    EXPECT_EQ(BlendARGB(Argb(128, 9, 9, 9), Argb(255, 1, 2, 3), 255, BLEND_ALPHA),
              Argb(255, 1, 2, 3));
}

TEST_F(BlendEngineTest, SetBlendFunctionReplacesModeAndDefaultFlagsTogether) {
    EXPECT_EQ(SetBlendFunction(BlendMultiply, BLEND_RED | BLEND_GREEN), 0);
    // The -1 picks up the flags just set: red and green become 128 * 200 / 255 = 100, while blue
    // and alpha stay as they were.
    EXPECT_EQ(BlendARGB(Argb(255, 128, 128, 128), Argb(60, 200, 200, 200), 255, -1),
              Argb(60, 100, 100, 200));
    // Explicit flags override the default ones for that call only.
    EXPECT_EQ(BlendARGB(Argb(255, 128, 128, 128), Argb(60, 200, 200, 200), 255, 15),
              Argb(255, 100, 100, 100));
    SetBlendFunction(BlendAdd, -1);
    // A -1 here selects all four flags; it does not keep the red and green set before.
    EXPECT_EQ(DefaultBlendFlags(), 15);
    EXPECT_EQ(CurrentBlendFunction(), &BlendAdd);
    SetBlendFunction(nullptr, -1);  // none means the initial mode again
    EXPECT_EQ(CurrentBlendFunction(), &BlendNormal);
}

TEST_F(BlendEngineTest, NormalMixIsExactForEveryAlpha) {
    // The mix divides by 255 exactly, with truncation, for every alpha and channel pair.
    for (uint32_t a = 1; a < 256; ++a) {
        for (uint32_t s = 0; s < 256; ++s) {
            // Steps of 3 still reach both ends, since 255 is 3 * 85.
            for (uint32_t d = 0; d < 256; d += 3) {
                const uint32_t mixed = (s * a + d * (255 - a)) / 255;
                const uint32_t alpha = 255 - (255 - a) * (255 - d) / 255;
                // Each call tests three mixes at once: s over d in red, s over 0 in green and 0
                // over d in blue. The destination alpha is d too, so the union of alphas is
                // covered by the same loops.
                ASSERT_EQ(BlendARGB(Argb(a, s, s, 0), Argb(d, d, 0, d), 255, -1),
                          Argb(alpha, mixed, s * a / 255, d * (255 - a) / 255))
                    << a << " " << s << " " << d;
            }
        }
    }
}

TEST_F(BlendEngineTest, BlendPixelReadsAndWritesEveryFormat) {
    const uint32_t colour = Argb(200, 250, 20, 90);
    struct Setting {
        BlendFunction mode;
        int flags;
    } settings[] = {{BlendScreen, -1}, {BlendNormal, -1}, {BlendNormal, BLEND_RED | BLEND_ALPHA}};
    for (const Setting& setting : settings) {
        SetBlendFunction(setting.mode, setting.flags);
        for (PixelFormat format : ALL_PIXEL_FORMATS) {
            SCOPED_TRACE(testing::Message()
                         << "format " << static_cast<int>(format) << " flags " << setting.flags);
            auto buffer = PixelBuffer::Create(3, 2, format, 8);
            auto expected = PixelBuffer::Create(3, 2, format, 8);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    // The largest values are alpha 130, red 60, green 120 and blue 141, so no
                    // field overflows into its neighbour.
                    const uint32_t start = Argb(40 * x + 50 * y, 30 * x, 100 + 20 * y, 70 * x + y);
                    buffer->SetPixel(x, y, start);
                    expected->SetPixel(x, y, start);
                    // Reads the pixel back rather than using start, so whatever the format loses
                    // in storage is already in the destination, just as it is for BlendPixel.
                    expected->SetPixel(x, y, BlendARGB(colour, expected->GetPixel(x, y), 255, -1));
                }
            }
            // Blending waits until the whole buffer is filled; a write that strayed into a
            // neighbouring pixel would otherwise be hidden by that pixel's own SetPixel.
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x)
                    BlendPixel(*buffer, x, y, colour, 255);
            }
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 3; ++x) {
                    EXPECT_EQ(buffer->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
                }
            }
        }
    }
    // One worked value in the program's own format.
    auto rgba = PixelBuffer::Create(1, 1, PixelFormat::RGBA32);
    rgba->SetPixel(0, 0, Argb(255, 0, 0, 255));
    SetBlendFunction(BlendNormal, -1);
    BlendPixel(*rgba, 0, 0, Argb(255, 255, 0, 0), 128);
    EXPECT_EQ(rgba->GetPixel(0, 0), Argb(255, 128, 0, 127));
    EXPECT_EQ(rgba->data()[0], 128);  // red first in memory
}

TEST_F(BlendEngineTest, AStateStartsAsTheProcessDoesAndIsSetTheSameWay) {
    BlendState state;
    EXPECT_EQ(state.function(), &BlendNormal);
    EXPECT_EQ(state.flags(), 15);
    state.Set(BlendMultiply, BLEND_RED | BLEND_GREEN);
    EXPECT_EQ(state.function(), &BlendMultiply);
    // Red and green together make 6 of the 15.
    EXPECT_EQ(state.flags(), 6);
    state.Set(nullptr, -1);  // none means Normal and all flags, as for SetBlendFunction
    EXPECT_EQ(state.function(), &BlendNormal);
    EXPECT_EQ(state.flags(), 15);
    // A state's flags stand for -1; the process-wide settings play no part.
    SetBlendFunction(CountingMode, BLEND_ALPHA);
    // CountingMode is now the process-wide mode, so a call that fell back to it would raise
    // g_calls and write 10 instead of 200.
    const BlendState red_only(BlendNormal, BLEND_RED);
    EXPECT_EQ(BlendARGB(red_only, Argb(255, 200, 100, 50), Argb(7, 1, 2, 3), 255, -1),
              Argb(7, 200, 2, 3));
    EXPECT_EQ(g_calls, 0);
}

// Two threads blend at once, each with a state of its own (different modes, flags and pixel
// formats), while a third keeps changing the process-wide settings; each must get exactly what
// its mode gives when blending alone. Run under the sanitizers, which would also see any shared
// write.
TEST_F(BlendEngineTest, TwoStatesBlendWithDifferentModesOnTwoThreadsAtOnce) {
    // Each worker thread has one Job to itself, which is why argb_matches can be a plain bool; the
    // main thread reads it only after the join.
    struct Job {
        BlendState state;
        PixelFormat format;
        std::shared_ptr<PixelBuffer> buffer, expected;
        bool argb_matches = true;
    };
    Job jobs[] = {
        {BlendState(BlendMultiply, -1), PixelFormat::RGBA32, nullptr, nullptr},
        {BlendState(BlendHSLHue, BLEND_RED | BLEND_BLUE), PixelFormat::BGR24, nullptr, nullptr}};
    constexpr int SIZE = 64, ROUNDS = 20;
    // Depends on its arguments alone, so the reference run and the threads see the same colours.
    // The alpha lies in 1..255 and is never 0, so no blend is skipped.
    auto source = [](int x, int y, int round) {
        return Argb(static_cast<uint32_t>(1 + (x * 7 + round) % 255), (x * 13 + y) & 255u,
                    (y * 29 + round) & 255u, (x ^ y) & 255u);
    };
    for (Job& job : jobs) {
        // The expected result, made the single-threaded way through the process-wide settings.
        job.buffer = PixelBuffer::Create(SIZE, SIZE, job.format);
        job.expected = PixelBuffer::Create(SIZE, SIZE, job.format);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const uint32_t start = Argb(x * 4u, y * 4u, 255u - x, (x * y) & 255u);
                job.buffer->SetPixel(x, y, start);
                job.expected->SetPixel(x, y, start);
            }
        }
        // BlendPixel without a state reads the process-wide settings, so they must match this job
        // before its rounds begin. Each round blends onto the result of the last, which carries an
        // early error forward to the final comparison.
        SetBlendFunction(job.state.function(), job.state.flags());
        for (int round = 0; round < ROUNDS; ++round) {
            for (int y = 0; y < SIZE; ++y) {
                for (int x = 0; x < SIZE; ++x)
                    BlendPixel(*job.expected, x, y, source(x, y, round), 255);
            }
        }
    }
    // The reference buffers must be finished by this point, as the settings change constantly once
    // the next thread starts.
    SetBlendFunction(BlendNormal, -1);

    std::atomic<bool> done{false};
    // Cycles through modes and flag sets, including 0, that differ from those of the jobs, so a
    // worker that read the shared settings would be likely to produce wrong pixels.
    std::thread meddler([&] {
        const BlendFunction modes[] = {BlendDifference, BlendScreen, BlendNormal};
        for (int i = 0; !done.load(); ++i)
            SetBlendFunction(modes[i % 3], i % 16);
    });
    auto work = [&](Job& job) {
        for (int round = 0; round < ROUNDS; ++round) {
            for (int y = 0; y < SIZE; ++y) {
                for (int x = 0; x < SIZE; ++x) {
                    const uint32_t colour = source(x, y, round);
                    // Must be read before BlendPixel overwrites the pixel, since the packed route
                    // needs the same destination.
                    const uint32_t before = job.buffer->GetPixel(x, y);
                    BlendPixel(job.state, *job.buffer, x, y, colour, 255);
                    // The packed route agrees with the pixel route (BGR24 has no alpha to keep).
                    const uint32_t packed = BlendARGB(job.state, colour, before, 255, -1);
                    if ((packed & 0xFFFFFFu) != (job.buffer->GetPixel(x, y) & 0xFFFFFFu))
                        job.argb_matches = false;
                }
            }
        }
    };
    // std::thread copies its arguments; std::ref makes each worker write to the Job in the array.
    std::thread first(work, std::ref(jobs[0])), second(work, std::ref(jobs[1]));
    first.join();
    second.join();
    // Set only after both workers have finished, so the settings keep changing throughout their
    // run, and before the last join, which would otherwise wait forever.
    done = true;
    meddler.join();

    for (const Job& job : jobs) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(job.format));
        EXPECT_TRUE(job.argb_matches);
        // Counting the mismatches gives one failure per job instead of up to 4096.
        int differing = 0;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x)
                differing += job.buffer->GetPixel(x, y) != job.expected->GetPixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace tocklet
