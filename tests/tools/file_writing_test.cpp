// Every tool that writes a file, run as a user would against the file systems users have: full,
// read-only, missing folders, directories, links, devices and private files. Cases that need
// root (a tmpfs mount, device nodes) skip loudly without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

// The effective user ID picks which variant of a case runs, but it does not promise that mounts or
// device nodes work: a container can refuse them even to root. The setups therefore also report
// failure themselves, by returning an empty path.
bool IsRoot() {
    return ::geteuid() == 0;
}

constexpr const char* OLD = "an earlier file that must survive a failure";

// Gives each test a private folder with two input images, and undoes in TearDown whatever mounts
// and permission changes the test made there. The members are public because the setup functions
// in the case table are lambdas that reach them through a fixture pointer.
class FileWritingTest : public ::testing::Test {
  public:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tocklet_writing_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process IDs are reused, so a crashed earlier run may have left a folder of the same
        // name.
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        auto image = PixelBuffer::Create(3, 2, PixelFormat::RGBA32);
        ASSERT_TRUE(SavePNGFile((dir / "in/a.png").string(), image, 6));
        ASSERT_TRUE(SavePNGFile((dir / "in/b.png").string(), image, 6));
    }
    void TearDown() override {
        // Unmounting comes before the removal below, since a mount point cannot be removed and a
        // read-only mount refuses deletion. Reverse order takes off the newest mount first, and
        // MNT_DETACH works even while something still holds the mount busy.
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        // Folders made read-only by a case must be writable again to be removed.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (e.is_directory(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir, ec);
    }

    // Runs `tool` with shell-quoted `args`, its output kept in `where`.
    ToolRun Tool(const std::string& tool, const std::string& args, const fs::path& where) {
        return RunCommand("'" + tool + "' " + args, where);
    }

    // A small tmpfs at `at`; false (the caller skips) when this process may not mount one.
    bool MountTmpfs(const fs::path& at, std::size_t bytes) {
        fs::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounts.push_back(at.string());
        return true;
    }

    // Fills the file system of `folder` so that only `pages` 4 KiB pages stay free.
    static void FillLeaving(const fs::path& folder, int pages) {
        const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        static const char PAGE[4096] = {};
        off_t size = 0;
        // Writes until the file system refuses more, adding up what was really written, since the
        // last write may be a short one.
        for (ssize_t put; (put = ::write(fd, PAGE, sizeof PAGE)) > 0;)
            size += put;
        // Rounds down to whole pages and gives back the requested number. With 61440 bytes written
        // (15 pages) and pages 1, the filler is cut to 57344 bytes, which frees one page. The
        // lower bound of 0 keeps the length valid when fewer pages were written than are to be
        // freed.
        size = std::max<off_t>(0, size / 4096 * 4096 - pages * 4096);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }

    // Names of temporary files left anywhere under `folder`.
    static std::vector<std::string> Leftovers(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (e.path().filename().string().find(".tocklet-tmp-") != std::string::npos)
                found.push_back(e.path().string());
        }
        return found;
    }

    fs::path dir;
    std::vector<std::string> mounts;
};

// One row: what is at the output path before the run, and what must hold after it.
struct Case {
    const char* what;
    bool needs_root;
    // Prepares the case's folder and returns the output path.
    std::function<fs::path(FileWritingTest*, const fs::path& folder)> setup;
    bool succeeds;
    // Null for cases that succeed, where it is not read.
    const char* reason;  // for a failure: the system's reason, in the one-line message
    std::function<void(const fs::path& folder, const fs::path& out)> check;
};

// A writing command of one of the tools.
struct Writer {
    const char* name;
    std::string tool;
    std::function<std::string(const fs::path& in, const std::string& out)> args;
};

// Crosses each case with each writer, giving every pair its own folder so that one tool's output
// is never the next one's earlier file. A failing run must leave what was there, and a succeeding
// one must keep links, devices and permissions as they were.
TEST_F(FileWritingTest, EveryToolWritesWholeOrNotAtAllWhateverIsAtThePath) {
    const std::string source = std::string(TOCKLET_SOURCE_DIR) + "/font_data/mentor.glyphs";
    const Writer writers[] = {
        {"render", TOCKLET_FONT_TOOL,
         [](const fs::path&, const std::string& out) {
             return "render --force builtin Hi '" + out + "'";
         }},
        {"build", TOCKLET_FONT_TOOL,
         [&](const fs::path&, const std::string& out) {
             return "build '" + source + "' '" + out + "'";
         }},
        {"unbuild", TOCKLET_FONT_TOOL,
         [](const fs::path&, const std::string& out) { return "unbuild builtin '" + out + "'"; }},
        {"blend", TOCKLET_BLEND_TOOL,
         [](const fs::path& in, const std::string& out) {
             return "Normal '" + (in / "a.png").string() + "' '" + (in / "b.png").string() + "' '" +
                    out + "'";
         }},
    };
    const auto old_file = [](const fs::path& f, const char* name) {
        Put(f / name, OLD);
        return f / name;
    };
    const auto old_untouched = [](const fs::path&, const fs::path& out) {
        EXPECT_EQ(Slurp(out), OLD);
    };
    // symlink_status does not follow links, so this fails if the device was replaced by a regular
    // file or by a link to a device.
    const auto char_device = [](const fs::path&, const fs::path& out) {
        EXPECT_EQ(fs::symlink_status(out).type(), fs::file_type::character);
    };
    const Case cases[] = {
        {"a full disk", true,
         [&](FileWritingTest* t, const fs::path& f) {
             if (!t->MountTmpfs(f / "small", 64 * 1024)) return fs::path();
             const fs::path out = old_file(f / "small", "out");
             FillLeaving(f / "small", 0);
             return out;
         },
         false, "No space left on device", old_untouched},
        {"a read-only folder", false,
         [&](FileWritingTest* t, const fs::path& f) {
             // Root ignores permission bits: a read-only mount is what stops it.
             if (IsRoot()) {
                 if (!t->MountTmpfs(f / "ro", 64 * 1024)) return fs::path();
                 const fs::path out = old_file(f / "ro", "out");
                 // The remount has to follow old_file, which could not create the file on a
                 // read-only mount. If it fails, the mount is already recorded and TearDown still
                 // removes it.
                 if (::mount(nullptr, (f / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                             nullptr) != 0) {
                     return fs::path();
                 }
                 return out;
             }
             fs::create_directories(f / "ro");
             const fs::path out = old_file(f / "ro", "out");
             fs::permissions(f / "ro", fs::perms(0555));
             return out;
         },
         false, IsRoot() ? "Read-only file system" : "Permission denied", old_untouched},
        {"a missing folder", false,
         [](FileWritingTest*, const fs::path& f) { return f / "no/out"; }, false,
         "No such file or directory",
         [](const fs::path& f, const fs::path&) { EXPECT_FALSE(fs::exists(f / "no")); }},
        {"a directory", false,
         [](FileWritingTest*, const fs::path& f) {
             fs::create_directories(f / "adir");
             return f / "adir";
         },
         false, "Is a directory",
         [](const fs::path&, const fs::path& out) { EXPECT_TRUE(fs::is_empty(out)); }},
        {"a link to a good file", false,
         [&](FileWritingTest*, const fs::path& f) {
             old_file(f, "real");
             // Mode 0640 differs from the usual 0644 of a new file, so a replacement that lost the
             // target's permissions would show.
             fs::permissions(f / "real", fs::perms(0640));
             fs::create_symlink("real", f / "link");
             return f / "link";
         },
         true, nullptr,
         [](const fs::path& f, const fs::path& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_NE(Slurp(f / "real"), OLD);
             EXPECT_FALSE(Slurp(f / "real").empty());
             EXPECT_EQ(fs::status(f / "real").permissions(), fs::perms(0640));
         }},
        {"a link to standard output", false,
         [](FileWritingTest*, const fs::path& f) {
             // The link resolves in the process that opens it, so the tool reaches its own
             // standard output, which RunCommand keeps in the row's folder.
             fs::create_symlink("/proc/self/fd/1", f / "out");
             return f / "out";
         },
         true, nullptr,
         [](const fs::path& f, const fs::path& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_FALSE(Slurp(f / "stdout").empty());  // the tool's standard output
         }},
        {"a private copy of /dev/null", true,
         [](FileWritingTest*, const fs::path& f) {
             // Major 1, minor 3 is the null device on Linux, and minor 7, used below, is the full
             // one, whose writes fail with no space left. A tool that renamed its output over the
             // node would destroy only this copy.
             if (::mknod((f / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                 return fs::path();
             return f / "null";
         },
         true, nullptr, char_device},
        {"a private copy of /dev/full", true,
         [](FileWritingTest*, const fs::path& f) {
             if (::mknod((f / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
                 return fs::path();
             return f / "full";
         },
         false, "No space left on device", char_device},
        {"a private file", false,
         [&](FileWritingTest*, const fs::path& f) {
             const fs::path out = old_file(f, "private");
             fs::permissions(out, fs::perms(0600));
             return out;
         },
         true, nullptr,
         [](const fs::path&, const fs::path& out) {
             EXPECT_EQ(fs::status(out).permissions(), fs::perms(0600));
             EXPECT_NE(Slurp(out), OLD);
         }},
    };
    int row = 0;
    for (const Case& c : cases) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " to " + c.what);
            const fs::path folder = dir / ("row" + std::to_string(row++));
            fs::create_directories(folder);
            // Uses continue because GTEST_SKIP would return from the whole test and drop the
            // remaining rows.
            if (c.needs_root && !IsRoot()) {
                std::cerr << "SKIPPED: " << w.name << " to " << c.what << " needs root\n";
                continue;
            }
            const fs::path out = c.setup(this, folder);
            if (out.empty()) {
                std::cerr << "SKIPPED: " << w.name << " to " << c.what
                          << ": cannot mount or make a device node here\n";
                continue;
            }
            const ToolRun r = Tool(w.tool, w.args(dir / "in", out.string()), folder);
            if (c.succeeds) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(r.err.empty()) << r.err;
            } else {
                EXPECT_EQ(r.status, 1) << r.err;
                // A failure must name the output path, give the system's reason after a colon, and
                // take exactly one line.
                EXPECT_NE(r.err.find(out.string()), std::string::npos) << r.err;
                EXPECT_NE(r.err.find(std::string(": ") + c.reason), std::string::npos) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            }
            c.check(folder, out);
            // Checked after success and failure alike: no outcome may leave a temporary file
            // behind.
            EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
        }
    }
}

// Room for the metrics file but not the sheet: the export fails, and both earlier files stay.
TEST_F(FileWritingTest, AnExportWhoseSheetFailsLeavesBothEarlierFiles) {
    if (!IsRoot()) GTEST_SKIP() << "SKIPPED: needs root to mount a small tmpfs";
    const fs::path small = dir / "small";
    if (!MountTmpfs(small, 64 * 1024)) GTEST_SKIP() << "SKIPPED: cannot mount a tmpfs here";
    Put(small / "out.png", "earlier sheet");
    Put(small / "out.dat", "earlier metrics");
    // The filler goes in last, once both earlier files hold their pages.
    FillLeaving(small, 1);  // one page: the metrics file (about 1 KiB) fits, the sheet does not

    const ToolRun r =
        Tool(TOCKLET_FONT_TOOL, "export builtin '" + (small / "out.ift").string() + "'", dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find((small / "out.png").string() + ": No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Slurp(small / "out.png"), "earlier sheet");
    // The new metrics would have fitted, so finding the earlier ones shows that neither file is
    // replaced when the other cannot be written.
    EXPECT_EQ(Slurp(small / "out.dat"), "earlier metrics");
    EXPECT_EQ(Leftovers(small), std::vector<std::string>{});

    // With room again, both files are replaced.
    fs::remove(small / "filler");
    const ToolRun again =
        Tool(TOCKLET_FONT_TOOL, "export builtin '" + (small / "out.ift").string() + "'", dir);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(Slurp(small / "out.png"), "earlier sheet");
    EXPECT_NE(Slurp(small / "out.dat"), "earlier metrics");
}

}  // namespace
}  // namespace tocklet
