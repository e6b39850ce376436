#include "tocklet/platform/file_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tocklet/tests/test_files.h"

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
