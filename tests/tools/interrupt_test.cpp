// Runs cut short and runs at the same time, through the real tools: a large blend killed while it
// writes its output leaves the old output and no temporary, and ends by the signal it was sent;
// what a SIGKILL leaves is removed by the next run into the folder; two exports to one PATH at
// once leave one export's pair of files, never a mix.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"

extern char** environ;

namespace tocklet {
namespace {

namespace fs = std::filesystem;
using testing::Put;
using testing::Slurp;

// Starts `args` (the program first) with standard output and error to /dev/null and every signal
// at its default action, whatever the test runner passed down.
pid_t Start(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The names in `dir` that hold `part`.
std::vector<std::string> NamesWith(const fs::path& dir, const std::string& part) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(part) != std::string::npos) names.push_back(name);
    }
    return names;
}

class InterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tocklet_interrupt_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An 8192 × 8192 image with a pattern that takes its encoder a while, as SOURCE and DEST.
    void MakeLargeInput() const {
        auto image = PixelBuffer::Create(8192, 8192, PixelFormat::RGBA32);
        for (int y = 0; y < image->height(); ++y) {
            uint8_t* row = image->Row(y);
            for (int x = 0; x < image->width() * 4; ++x)
                row[x] = static_cast<uint8_t>(x * 7 + y * 3);
        }
        ASSERT_TRUE(SavePNGFile((dir_ / "large.png").string(), image, 1));
    }

    // Starts a blend of the large input into `out` and waits until its temporary has bytes in
    // it: the run is then in the middle of writing. The blend's pid, or -1 when it ended first.
    pid_t StartWriting(const std::string& out) const {
        const std::string large = (dir_ / "large.png").string();
        const pid_t pid =
            Start({TOCKLET_BLEND_TOOL, "normal", large, large, (dir_ / out).string()});
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < give_up) {
            for (const std::string& name : NamesWith(dir_, "." + out + ".tocklet-tmp-")) {
                std::error_code ignored;
                if (fs::file_size(dir_ / name, ignored) > 0) return pid;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(pid, SIGKILL);
        Wait(pid);
        return -1;
    }

    fs::path dir_;
};

TEST_F(InterruptTest, ABlendKilledWhileWritingKeepsTheOldOutputAndLeavesNoTemporary) {
    MakeLargeInput();
    Put(dir_ / "out.png", "the earlier output");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        const pid_t pid = StartWriting("out.png");
        ASSERT_GT(pid, 0) << "the blend never started writing, or ended first";
        ASSERT_EQ(::kill(pid, signal_number), 0);
        const int status = Wait(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "status " << status;
        EXPECT_EQ(Slurp(dir_ / "out.png"), "the earlier output");
        EXPECT_EQ(NamesWith(dir_, ".tocklet-tmp-"), std::vector<std::string>{});
    }
}

// SIGKILL cannot be caught: the run leaves its temporary, and the next run that writes into the
// folder, whatever its output, removes it.
TEST_F(InterruptTest, WhatASigkillLeftIsRemovedByTheNextRunIntoTheFolder) {
    MakeLargeInput();
    Put(dir_ / "out.png", "the earlier output");
    const pid_t pid = StartWriting("out.png");
    ASSERT_GT(pid, 0) << "the blend never started writing, or ended first";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const int status = Wait(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(Slurp(dir_ / "out.png"), "the earlier output");
    ASSERT_EQ(NamesWith(dir_, ".out.png.tocklet-tmp-" + std::to_string(pid) + "-").size(), 1u);

    auto small = PixelBuffer::Create(2, 2, PixelFormat::RGBA32);
    ASSERT_TRUE(SavePNGFile((dir_ / "small.png").string(), small, 6));
    const std::string in = (dir_ / "small.png").string();
    const pid_t next = Start({TOCKLET_BLEND_TOOL, "normal", in, in, (dir_ / "other.png").string()});
    ASSERT_GT(next, 0);
    EXPECT_EQ(Wait(next), 0);
    EXPECT_EQ(NamesWith(dir_, ".tocklet-tmp-"), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(dir_ / "other.png"));
    EXPECT_EQ(Slurp(dir_ / "out.png"), "the earlier output");
}

// Two exports of different fonts to one PATH at once, again and again: each round leaves both
// files of one font or both of the other. A smoke test through the real tool: whether a group
// waits for another's renames is tested step by step beside the file writer.
TEST_F(InterruptTest, TwoExportsToOnePathAtOnceLeaveOneExportsPair) {
    const char* const dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!fs::exists(dejavu)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << dejavu << " is missing";
        GTEST_SKIP() << "SKIPPED: " << dejavu << " (Debian's fonts-dejavu-core) is missing";
    }
    const std::string font = TOCKLET_FONT_TOOL, other = (dir_ / "other.ift").string();
    ASSERT_EQ(Wait(Start({font, "import", dejavu, other, "--size", "12"})), 0);
    struct Pair {
        std::string png, dat;
    };
    const auto pair_of = [&](const std::string& path) {
        return Pair{Slurp(path + ".png"), Slurp(path + ".dat")};
    };
    ASSERT_EQ(Wait(Start({font, "export", "builtin", (dir_ / "a").string()})), 0);
    ASSERT_EQ(Wait(Start({font, "export", other, (dir_ / "b").string()})), 0);
    const Pair a = pair_of((dir_ / "a").string()), b = pair_of((dir_ / "b").string());
    ASSERT_NE(a.png, b.png);
    ASSERT_NE(a.dat, b.dat);

    const std::string both = (dir_ / "both").string();
    int mixed = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t first = Start({font, "export", "builtin", both});
        const pid_t second = Start({font, "export", other, both});
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ASSERT_EQ(Wait(first), 0);
        ASSERT_EQ(Wait(second), 0);
        const Pair left = pair_of(both);
        const bool whole_a = left.png == a.png && left.dat == a.dat;
        const bool whole_b = left.png == b.png && left.dat == b.dat;
        if (!whole_a && !whole_b) ++mixed;
    }
    EXPECT_EQ(mixed, 0) << "rounds of 200 that left a mixed pair";
    EXPECT_EQ(NamesWith(dir_, ".tocklet-tmp-"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tocklet
