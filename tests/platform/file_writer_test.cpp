#include "tocklet/platform/file_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "tocklet/platform/file_writer_calls.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::Slurp;

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class FileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("tocklet_writer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The names in the test's folder, sorted: what a failure or a success left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string P(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// What is written through as its bytes arrive, and what through a temporary: the tools encode
// the first kind in memory until a run has succeeded.
TEST_F(FileWriterTest, SaysWhichPathsItWritesDirectly) {
    Put(dir_ / "file", "x");
    fs::create_symlink(dir_ / "file", dir_ / "link");
    fs::create_directories(dir_ / "folder");
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
    const int fd = ::open(P("file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const struct {
        std::string path;
        bool direct;
    } cases[] = {
        {P("missing"), false},
        {P("file"), false},
        {P("link"), false},  // its target is replaced, the link stays
        {P("folder"), false},
        {P("fifo"), true},
        {"/dev/null", true},
        {"/proc/self/fd/" + std::to_string(fd), true},  // an open file, not a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(WritesDirectly(c.path), c.direct) << c.path;
    ::close(fd);
}

TEST_F(FileWriterTest, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
    WriteFileWhole(P("new"), Bytes("first"));
    EXPECT_EQ(Slurp(dir_ / "new"), "first");
    // A new file gets the usual mode: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir_ / "new").permissions(), static_cast<fs::perms>(0666 & ~mask));

    for (const auto mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Put(dir_ / "old", "an older and longer content");
        fs::permissions(dir_ / "old", mode);
        WriteFileWhole(P("old"), Bytes("new"));
        EXPECT_EQ(Slurp(dir_ / "old"), "new");
        EXPECT_EQ(fs::status(dir_ / "old").permissions(), mode);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"new", "old"}));
}

TEST_F(FileWriterTest, SymbolicLinksAreWrittenThroughAndKept) {
    fs::create_directories(dir_ / "real");
    Put(dir_ / "real/target", "old");
    fs::permissions(dir_ / "real/target", fs::perms(0600));
    // A chain: an absolute link to a relative link to the file.
    fs::create_symlink("real/target", dir_ / "rel");
    fs::create_symlink(dir_ / "rel", dir_ / "abs");
    WriteFileWhole(P("abs"), Bytes("through"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "abs"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "rel"));
    EXPECT_EQ(Slurp(dir_ / "real/target"), "through");
    EXPECT_EQ(fs::status(dir_ / "real/target").permissions(), fs::perms(0600));
    // The temporary was made beside the target, and is gone.
    EXPECT_EQ(Names(), (std::vector<std::string>{"abs", "real", "rel"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);

    // A dangling link gets its target created.
    fs::create_symlink("real/later", dir_ / "dangling");
    WriteFileWhole(P("dangling"), Bytes("made"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
    EXPECT_EQ(Slurp(dir_ / "real/later"), "made");

    // A loop of links is refused with the system's reason.
    fs::create_symlink("loop2", dir_ / "loop1");
    fs::create_symlink("loop1", dir_ / "loop2");
    try {
        WriteFileWhole(P("loop1"), Bytes("x"));
        ADD_FAILURE() << "no exception";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.error_number(), ELOOP);
    }
}

TEST_F(FileWriterTest, AFifoIsWrittenDirectly) {
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Slurp(dir_ / "fifo"); });
    WriteFileWhole(P("fifo"), Bytes("down the pipe"));
    reader.join();
    EXPECT_EQ(received, "down the pipe");
    EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ(Names(), std::vector<std::string>{"fifo"});
}

TEST_F(FileWriterTest, FailuresCarryTheReasonAndLeaveNothingBehind) {
    fs::create_directories(dir_ / "adir");
    Put(dir_ / "file", "old");
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"missing/out", ENOENT},
        {"adir", EISDIR},
        {"file/out", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.name[0] ? P(c.name) : std::string();
        try {
            WriteFileWhole(path, Bytes("x"));
            ADD_FAILURE() << "no exception";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.error_number(), c.error);
            EXPECT_EQ(e.path(), path);
            EXPECT_EQ(std::string(e.what()), path + ": " + std::strerror(c.error));
        }
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"adir", "file"}));
    EXPECT_EQ(Slurp(dir_ / "file"), "old");
}

TEST_F(FileWriterTest, AGroupIsRenamedOnlyWhenEveryFileIsComplete) {
    Put(dir_ / "a", "old a");
    Put(dir_ / "b", "old b");
    {
        // Not committed: nothing changes, nothing stays.
        FileWriter group;
        group.Add(P("a"))->WriteExact("new a", 5);
        group.Add(P("b"))->WriteExact("new b", 5);
        EXPECT_EQ(Names().size(), 4u);  // two temporaries beside the old files
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");

    // The second file cannot be created: the first is not renamed.
    {
        FileWriter group;
        group.Add(P("a"))->WriteExact("new a", 5);
        EXPECT_THROW(group.Add(P("nodir/b")), FileWriteError);
    }
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");

    // The second rename fails (a folder took its place after it was added): the first file is
    // put back, the new file of a third is taken away again.
    {
        FileWriter group;
        group.Add(P("a"))->WriteExact("new a", 5);
        group.Add(P("c"))->WriteExact("new c", 5);
        group.Add(P("b"))->WriteExact("new b", 5);
        fs::remove(dir_ / "b");
        fs::create_directories(dir_ / "b/full");
        try {
            group.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.path(), P("b"));
        }
    }
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));

    // Both complete: both replaced.
    fs::remove_all(dir_ / "b");
    FileWriter group;
    group.Add(P("a"))->WriteExact("new a", 5);
    group.Add(P("b"))->WriteExact("new b", 5);
    group.Commit();
    EXPECT_EQ(Slurp(dir_ / "a"), "new a");
    EXPECT_EQ(Slurp(dir_ / "b"), "new b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

// The group commit's link and rename, made to fail on demand: link with `link_error` when it
// is not 0, and the renames whose numbers (from 1) are in `failing_renames`, with EIO.
struct FailingCalls {
    static inline int link_error = 0;
    static inline std::vector<int> failing_renames;
    static inline int renames = 0;

    FailingCalls(int link_fails_with, std::vector<int> renames_to_fail) {
        link_error = link_fails_with;
        failing_renames = std::move(renames_to_fail);
        renames = 0;
        internal::file_writer_calls = {Link, Rename};
    }
    ~FailingCalls() { internal::file_writer_calls = {::link, ::rename}; }

    static int Link(const char* from, const char* to) {
        if (link_error == 0) return ::link(from, to);
        errno = link_error;
        return -1;
    }
    static int Rename(const char* from, const char* to) {
        ++renames;
        if (std::find(failing_renames.begin(), failing_renames.end(), renames) ==
            failing_renames.end()) {
            return ::rename(from, to);
        }
        errno = EIO;
        return -1;
    }
};

// Where hard links work and where the file system refuses them (FAT says EPERM, a file at its link
// limit EMLINK), a group whose second rename fails puts the first old file back, mode and all,
// and leaves nothing beside it; a group that succeeds leaves nothing either.
TEST_F(FileWriterTest, AGroupPutsBackWhatItReplacedWithOrWithoutHardLinks) {
    for (const int link_error : {0, EPERM, EMLINK, EXDEV}) {
        SCOPED_TRACE(link_error == 0 ? "hard links" : std::strerror(link_error));
        Put(dir_ / "a", "old a");
        fs::permissions(dir_ / "a", fs::perms(0640));
        Put(dir_ / "b", "old b");
        {
            FailingCalls calls(link_error, {2});
            FileWriter group;
            group.Add(P("a"))->WriteExact("new a", 5);
            group.Add(P("b"))->WriteExact("new b", 5);
            try {
                group.Commit();
                ADD_FAILURE() << "no exception";
            } catch (const FileWriteError& e) {
                EXPECT_EQ(std::string(e.what()), P("b") + ": " + std::strerror(EIO));
                EXPECT_EQ(e.note(), "");
            }
        }
        EXPECT_EQ(Slurp(dir_ / "a"), "old a");
        EXPECT_EQ(fs::status(dir_ / "a").permissions(), fs::perms(0640));
        EXPECT_EQ(Slurp(dir_ / "b"), "old b");
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));

        FailingCalls calls(link_error, {});
        FileWriter group;
        group.Add(P("a"))->WriteExact("new a", 5);
        group.Add(P("b"))->WriteExact("new b", 5);
        group.Commit();
        EXPECT_EQ(Slurp(dir_ / "a"), "new a");
        EXPECT_EQ(fs::status(dir_ / "a").permissions(), fs::perms(0640));
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    }
}

// Without hard links, an old file that cannot be copied aside (here the copy goes over the
// process's file size limit) fails the group before anything is renamed.
TEST_F(FileWriterTest, AGroupThatCannotKeepAnOldFileReplacesNothing) {
    Put(dir_ / "a", "old a");
    Put(dir_ / "b", std::string(256 * 1024, 'b'));
    FailingCalls calls(EPERM, {});
    FileWriter group;
    group.Add(P("a"))->WriteExact("new a", 5);
    group.Add(P("b"))->WriteExact("new b", 5);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // a write over it fails with EFBIG
    try {
        group.Commit();
        ADD_FAILURE() << "no exception";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.path(), P("b"));
        EXPECT_EQ(e.error_number(), EFBIG);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(FailingCalls::renames, 0);
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");
    EXPECT_TRUE(Slurp(dir_ / "b") == std::string(256 * 1024, 'b')) << "the old b changed";
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

// When an old file cannot be put back either, it is kept under its second name, never removed,
// and the error says where; with a hard link or with a copy alike.
TEST_F(FileWriterTest, AnOldFileThatCannotBePutBackIsKeptAndNamed) {
    // Renames: a (done), b (fails), a put back (fails too), and then, in the last two rows, the
    // second name of the old a to a name of its own (a link is tried next).
    const struct {
        int link_error;
        std::vector<int> failing_renames;
        bool kept;  // under a name no later run removes
    } cases[] = {
        {0, {2, 3}, true},
        {EPERM, {2, 3}, true},
        {0, {2, 3, 4}, true},
        {EPERM, {2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.link_error == 0 ? "hard links" : std::strerror(c.link_error)) +
                     std::string(c.failing_renames.size() > 2 ? ", no rename to .kept" : ""));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(dir_ / "a", "old a");
        Put(dir_ / "b", "old b");
        FailingCalls calls(c.link_error, c.failing_renames);
        FileWriter group;
        group.Add(P("a"))->WriteExact("new a", 5);
        group.Add(P("b"))->WriteExact("new b", 5);
        std::string note;
        try {
            group.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.path(), P("b"));
            note = e.note();
            EXPECT_EQ(std::string(e.what()), P("b") + ": " + std::strerror(EIO) + "; " + note);
        }
        const std::vector<std::string> names = Names();
        ASSERT_GE(names.size(), 3u);
        const std::string& old_a = c.kept ? names[names.size() - 3] : names[0];
        EXPECT_TRUE(old_a.starts_with(".a.tocklet-tmp-")) << old_a;
        EXPECT_EQ(old_a.ends_with(".kept"), c.kept) << old_a;
        const std::string said =
            "the old " + P("a") + " could not be put back (" + std::strerror(EIO) + ") and ";
        if (c.kept) {
            EXPECT_EQ(note, said + "is kept as " + P(old_a.c_str()));
        } else {
            EXPECT_EQ(note, said + "is at " + P(old_a.c_str()) +
                                " (no name of its own: " + std::strerror(c.link_error) +
                                "), which a later run writing into its folder removes");
        }
        EXPECT_EQ(Slurp(dir_ / old_a), "old a");
        EXPECT_EQ(Slurp(dir_ / "a"), "new a");
        EXPECT_EQ(Slurp(dir_ / "b"), "old b");
    }
}

// Two paths of one group that name one file are refused when the second is added, before
// anything is written: committed, the file would hold one member and the other would be missing.
TEST_F(FileWriterTest, AGroupRefusesTwoPathsToOneFile) {
    Put(dir_ / "a", "old a");
    fs::create_symlink("a", dir_ / "b");
    fs::create_symlink(dir_ / "n", dir_ / "to-n");
    // A relative name for a file not there yet, beside its absolute name and a link to it.
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    const struct {
        std::string first, second;
    } cases[] = {
        {P("a"), P("b")},
        {P("a"), (dir_ / "." / "a").string()},
        {"n", P("n")},
        {"n", "to-n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " and " + c.second);
        FileWriter group;
        group.Add(c.first)->WriteExact("new", 3);
        try {
            group.Add(c.second);
            ADD_FAILURE() << "no exception";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.error_number(), EINVAL);
            EXPECT_EQ(e.note(), "it is the same file as " + c.first);
        }
    }
    fs::current_path(here);
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "to-n"}));
}

TEST_F(FileWriterTest, LargeWritesArriveWhole) {
    // More than the stream's buffer, in pieces large and small.
    std::string big;
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>('a' + i % 23);
    FileWriter writer;
    auto s = writer.Add(P("big"));
    s->WriteExact(big.data(), 10);
    s->WriteExact(big.data() + 10, 200000);
    s->WriteExact(big.data() + 200010, big.size() - 200010);
    writer.Commit();
    EXPECT_EQ(Slurp(dir_ / "big"), big);
}

}  // namespace
}  // namespace tocklet
