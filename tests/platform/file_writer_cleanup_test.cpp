// What the file writer leaves behind when a run is cut short, and what a replaced file keeps:
// the signals that end a run remove its temporaries, a later write removes the leftovers of runs
// that died without that chance, and a replaced file keeps its ACL and extended attributes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/file_writer_calls.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::Slurp;

class FileWriterCleanupTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = MakeFolder(fs::path(::testing::TempDir())); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static fs::path MakeFolder(const fs::path& under) {
        const fs::path dir =
            under / ("tocklet_cleanup_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    int Temporaries() const {
        int found = 0;
        for (const std::string& name : Names())
            found += name.find(".tocklet-tmp-") != std::string::npos;
        return found;
    }

    fs::path dir_;
};

// Each signal that ends a run removes the run's temporaries, and the run still ends by that
// signal, so a shell or a parent sees the status it always saw. An ignored signal stays ignored.
TEST_F(FileWriterCleanupTest, ASignalThatEndsTheRunRemovesItsTemporaries) {
    Put(dir_ / "out", "old out");
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        EXPECT_EXIT(
            {
                // Whatever the test runner passed down: the writer takes over a default action.
                std::signal(signal_number, SIG_DFL);
                FileWriter group;
                group.Add(P("out"))->WriteExact("new out", 7);
                group.Add(P("new"))->WriteExact("new", 3);
                if (Temporaries() != 2) std::_Exit(3);
                ::raise(signal_number);
                std::_Exit(4);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(Names(), std::vector<std::string>{"out"});
        EXPECT_EQ(Slurp(dir_ / "out"), "old out");
    }
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_IGN);
            FileWriter writer;
            writer.Add(P("out"))->WriteExact("new out", 7);
            ::raise(SIGTERM);
            writer.Commit();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Slurp(dir_ / "out"), "new out");
}

// A child forked without exec inherits the handler and the list of temporaries, but a signal that
// ends it leaves its parent's temporaries alone: the parent commits them afterwards.
TEST_F(FileWriterCleanupTest, ASignalThatEndsAForkedChildLeavesItsParentsTemporaries) {
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            FileWriter writer;
            writer.Add(P("out"))->WriteExact("new out", 7);
            const pid_t child = ::fork();
            if (child == 0) {
                ::raise(SIGTERM);
                std::_Exit(4);
            }
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) std::_Exit(5);
            if (Temporaries() != 1) std::_Exit(6);
            writer.Commit();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Slurp(dir_ / "out"), "new out");
}

// A signal that arrives while a group is being renamed takes effect once every file of the
// group is in place: the run ends by the signal with the whole new group and nothing beside it.
TEST_F(FileWriterCleanupTest, ASignalDuringAGroupsRenamesWaitsForTheLastOne) {
    Put(dir_ / "a", "old a");
    Put(dir_ / "b", "old b");
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            internal::file_writer_calls.rename = [](const char* from, const char* to) {
                ::raise(SIGTERM);
                return ::rename(from, to);
            };
            FileWriter group;
            group.Add(P("a"))->WriteExact("new a", 5);
            group.Add(P("b"))->WriteExact("new b", 5);
            group.Commit();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Slurp(dir_ / "a"), "new a");
    EXPECT_EQ(Slurp(dir_ / "b"), "new b");
}

// A signal while a group gives its old files second names (a whole copy each, where the file
// system has no hard links) ends the run at once, with the old files and nothing beside them.
TEST_F(FileWriterCleanupTest, ASignalWhileOldFilesAreKeptEndsTheRunAtOnce) {
    Put(dir_ / "a", "old a");
    Put(dir_ / "b", "old b");
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, SIG_DFL);
            internal::file_writer_calls.link = [](const char*, const char*) {
                ::raise(SIGTERM);
                errno = EPERM;
                return -1;
            };
            FileWriter group;
            group.Add(P("a"))->WriteExact("new a", 5);
            group.Add(P("b"))->WriteExact("new b", 5);
            group.Commit();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Slurp(dir_ / "a"), "old a");
    EXPECT_EQ(Slurp(dir_ / "b"), "old b");
}

// A group killed by SIGKILL between its renames leaves its first file new and the second old;
// the next write into the folder makes the renames it did not get to, so the group is whole, and
// removes the rest of what it left. A target that someone replaced or changed after the kill, or
// made where there was none, is left as it is (the killed group's file is then dropped), however
// soon after the kill that happened.
TEST_F(FileWriterCleanupTest, AGroupKilledBetweenItsRenamesIsFinishedByTheNextWrite) {
    const struct {
        const char* what;
        const char* file;   // that someone else writes after the kill, or nullptr
        bool renamed_over;  // by a rename (another group's), else written in place
    } cases[] = {
        {"nothing changed since", nullptr, false},
        {"b replaced by a rename since", "b", true},
        {"c made since", "c", true},
        {"b written in place since", "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(dir_ / "a", "old a");
        Put(dir_ / "b", "old b");
        EXPECT_EXIT(
            {
                internal::file_writer_calls.rename = [](const char* from, const char* to) {
                    static int renames = 0;
                    if (++renames == 2) ::raise(SIGKILL);
                    return ::rename(from, to);
                };
                FileWriter group;
                group.Add(P("a"))->WriteExact("new a", 5);
                group.Add(P("b"))->WriteExact("new b", 5);
                group.Add(P("c"))->WriteExact("new c", 5);
                group.Commit();
                std::_Exit(4);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        EXPECT_EQ(Slurp(dir_ / "a"), "new a");
        EXPECT_EQ(Slurp(dir_ / "b"), "old b");
        EXPECT_FALSE(fs::exists(dir_ / "c"));
        EXPECT_GT(Names().size(), 2u) << "the killed group left nothing to finish with";
        const std::string theirs = c.file ? std::string("someone else's ") + c.file : "";
        if (c.file && c.renamed_over) {
            Put(dir_ / "theirs", theirs);
            fs::rename(dir_ / "theirs", dir_ / c.file);
        } else if (c.file) {
            // An edit in place shows only in the file's change time, which ticks every few
            // milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Put(dir_ / c.file, theirs);
        }

        WriteFileWhole(P("other"), std::vector<uint8_t>{'o'});
        EXPECT_EQ(Slurp(dir_ / "a"), "new a");
        for (const char* name : {"b", "c"}) {
            const bool changed = c.file && std::string(c.file) == name;
            EXPECT_EQ(Slurp(dir_ / name), changed ? theirs : std::string("new ") + name);
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "other"}));
    }
}

// The rename, and the folder lock, of two groups committed into one folder at once.
struct TwoGroups {
    static inline int paused = -1, resume = -1, renamed = -1;

    // Stops after the first rename until told to go on.
    static int PauseAfterTheFirst(const char* from, const char* to) {
        static int renames = 0;
        const int result = ::rename(from, to);
        char byte = 'p';
        if (++renames == 1 && (::write(paused, &byte, 1) != 1 || ::read(resume, &byte, 1) != 1))
            std::_Exit(7);
        return result;
    }
    static int Report(const char* from, const char* to) {
        const char byte = 'r';
        if (::write(renamed, &byte, 1) != 1) std::_Exit(7);
        return ::rename(from, to);
    }
    // As on NFS, where flock on a folder fails with EBADF.
    static int NoFolderLocks(int fd, int operation) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EBADF;
            return -1;
        }
        return ::flock(fd, operation);
    }

    // Forks a process that commits "<text> a" and "<text> b" into `dir` as one group.
    static pid_t Start(const fs::path& dir, const std::string& text,
                       int (*rename)(const char*, const char*), bool folder_locks) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        internal::file_writer_calls.rename = rename;
        if (!folder_locks) internal::file_writer_calls.lock = NoFolderLocks;
        try {
            FileWriter group;
            for (const char* name : {"a", "b"}) {
                const std::string bytes = text + " " + name;
                group.Add((dir / name).string())->WriteExact(bytes.data(), bytes.size());
            }
            group.Commit();
        } catch (...) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
};

// While one group is between its renames, a second group into the same folder renames nothing;
// it goes on once the first is done, and the pair left is the second's. With the folder's own
// lock, and with the lock file beside the outputs where the folder cannot be locked.
TEST_F(FileWriterCleanupTest, AGroupWaitsWhileAnotherGroupRenamesInItsFolder) {
    for (const bool folder_locks : {true, false}) {
        SCOPED_TRACE(folder_locks ? "the folder locked" : "the folder cannot be locked");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(dir_ / "a", "old a");
        Put(dir_ / "b", "old b");
        int paused[2], resume[2], renamed[2];
        ASSERT_EQ(::pipe(paused), 0);
        ASSERT_EQ(::pipe(resume), 0);
        ASSERT_EQ(::pipe(renamed), 0);
        TwoGroups::paused = paused[1];
        TwoGroups::resume = resume[0];
        TwoGroups::renamed = renamed[1];
        const pid_t first =
            TwoGroups::Start(dir_, "first", TwoGroups::PauseAfterTheFirst, folder_locks);
        ASSERT_GT(first, 0);
        ::close(paused[1]);
        char byte = 0;
        ASSERT_EQ(::read(paused[0], &byte, 1), 1) << "the first group never renamed";
        const pid_t second = TwoGroups::Start(dir_, "second", TwoGroups::Report, folder_locks);
        ASSERT_GT(second, 0);
        ::close(renamed[1]);
        pollfd wait_for = {renamed[0], POLLIN, 0};
        EXPECT_EQ(::poll(&wait_for, 1, 500), 0) << "the second group renamed meanwhile";
        EXPECT_EQ(Slurp(dir_ / "b"), "old b");
        ASSERT_EQ(::write(resume[1], "r", 1), 1);
        int status = 0;
        EXPECT_EQ(::waitpid(first, &status, 0), first);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(::waitpid(second, &status, 0), second);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        for (const int fd : {paused[0], resume[0], resume[1], renamed[0]})
            ::close(fd);
        EXPECT_EQ(Slurp(dir_ / "a"), "second a");
        EXPECT_EQ(Slurp(dir_ / "b"), "second b");
        std::vector<std::string> left = {"a", "b"};
        if (!folder_locks) left.insert(left.begin(), ".tocklet-lock");  // it stays
        EXPECT_EQ(Names(), left);
    }
}

// A group holds a lock on each of its folders while it renames: once per folder however many
// ways its paths spell it (a second lock on one folder would wait for the first for ever), and
// on every folder of a group that spans several.
TEST_F(FileWriterCleanupTest, AGroupLocksEachOfItsFoldersOnce) {
    fs::create_directories(dir_ / "sub");
    FileWriter group;
    group.Add(P("a"))->WriteExact("new a", 5);
    group.Add(P("sub/../b"))->WriteExact("new b", 5);
    group.Add(P("sub/c"))->WriteExact("new c", 5);
    group.Commit();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "sub"}));
    EXPECT_EQ(Slurp(dir_ / "b"), "new b");
    EXPECT_EQ(Slurp(dir_ / "sub/c"), "new c");
}

// A run killed with SIGKILL (or by a crash or a power cut) cannot clean up; the next write into
// the same folder removes what it left, and nothing that could be someone else's: only names of
// the writer's exact form, regular files of this user, of a process that is not running and that
// no process holds a lock on.
TEST_F(FileWriterCleanupTest, ALaterWriteRemovesLeftoversOfDeadRunsAndNothingElse) {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), self = std::to_string(::getpid());
    ASSERT_NE(::kill(child, 0), 0) << "the child's pid was taken again at once";

    const struct {
        std::string name;
        bool removed;
    } files[] = {
        {".out.tocklet-tmp-" + dead + "-abcdefgh", true},
        {".another output.png.tocklet-tmp-" + dead + "-0a1b2c3d", true},
        {".out.tocklet-tmp-1-abcdefgh", false},  // pid 1 always runs
        {".out.tocklet-tmp-" + self + "-abcdefgh", false},
        {".out.tocklet-tmp-abcdefgh", false},
        {".out.tocklet-tmp-" + dead + "-abcdefg", false},
        {".out.tocklet-tmp-" + dead + "-abcdefghi", false},
        {".out.tocklet-tmp-" + dead + "-ABCDEFGH", false},
        {".out.tocklet-tmp-0" + dead + "-abcdefgh", false},
        {".out.tocklet-tmp-" + dead + "-abcdefgh.kept", false},
        {"out.tocklet-tmp-" + dead + "-abcdefgh", false},
        {"..tocklet-tmp-" + dead + "-abcdefgh", false},
        {".out.tocklet-tmp-99999999999-abcdefgh", false},
        // A user's own names, without the writer's tag.
        {".out.tmp-" + dead + "-abcdefgh", false},
        {".notes.tmp-" + dead + "-december", false},
    };
    for (const auto& f : files)
        Put(dir_ / f.name, "left");
    // Names of the right form that are not regular files of this user, or are still in use.
    const std::string tag = ".tocklet-tmp-" + dead + "-abcdefgh";
    const std::string link = ".link" + tag, folder = ".folder" + tag, locked = ".locked" + tag;
    const std::string other_user = ".other" + tag;
    fs::create_symlink("out", dir_ / link);
    fs::create_directory(dir_ / folder);
    Put(dir_ / locked, "in use");
    const int held = ::open(P(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        Put(dir_ / other_user, "theirs");
        ASSERT_EQ(::chown(P(other_user).c_str(), 65534, 65534), 0);
    } else {
        std::cout << "NOTE: not root, so no file of another user is made\n";
    }

    WriteFileWhole(P("out"), std::vector<uint8_t>{'n', 'e', 'w'});
    ::close(held);

    for (const auto& f : files)
        EXPECT_EQ(fs::exists(dir_ / f.name), !f.removed) << f.name;
    for (const std::string& kept : {link, folder, locked})
        EXPECT_TRUE(fs::symlink_status(dir_ / kept).type() != fs::file_type::not_found) << kept;
    if (root) {
        EXPECT_TRUE(fs::exists(dir_ / other_user));
    }
    EXPECT_EQ(Slurp(dir_ / "out"), "new");

    // A leftover whose lock cannot be asked about (NFS refuses a lock it cannot map) may be a
    // live run's on another machine: it stays until its lock can be asked about.
    const std::string unknown = ".unknown" + tag;
    Put(dir_ / unknown, "left");
    internal::file_writer_calls.lock = [](int, int) {
        errno = EBADF;
        return -1;
    };
    WriteFileWhole(P("out"), std::vector<uint8_t>{'n', 'e', 'w'});
    internal::file_writer_calls.lock = ::flock;
    EXPECT_TRUE(fs::exists(dir_ / unknown));
    WriteFileWhole(P("out"), std::vector<uint8_t>{'n', 'e', 'w'});
    EXPECT_FALSE(fs::exists(dir_ / unknown));
}

// An access ACL and user. attributes set on the old file, as their tools set them.
bool CanSetAclsAndAttributes(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    Put(probe, "");
    const std::string quoted = "'" + probe.string() + "'";
    const bool can = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
                     std::system(("setfacl -m u:nobody:r " + quoted + " 2>/dev/null").c_str()) == 0;
    fs::remove(probe);
    return can;
}

std::string Attribute(const fs::path& path, const char* name) {
    std::string value(65536, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0)
        return errno == ENODATA ? "(none)" : std::string("(") + std::strerror(errno) + ")";
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// A replaced file keeps its access ACL (named entries, group entry and mask: the owning group
// gains nothing), its user. attributes and its mode; a file without an ACL stays without, even in
// a folder whose default ACL new files inherit; a new file gets what the folder gives any new
// file.
TEST_F(FileWriterCleanupTest, AReplacedFileKeepsItsAclAndAttributes) {
    const bool required = std::getenv("CI") && std::string(std::getenv("CI")) == "true";
    if (std::system("command -v setfacl >/dev/null && command -v setfattr >/dev/null") != 0) {
        if (required) FAIL() << "setfacl and setfattr (the acl and attr packages) are missing";
        GTEST_SKIP() << "SKIPPED: setfacl or setfattr is missing (script/setup installs them)";
    }
    // The temporary folder may be a tmpfs without them; the build tree is on the main disk.
    if (!CanSetAclsAndAttributes(dir_)) {
        fs::remove_all(dir_);
        dir_ = MakeFolder(fs::path(TOCKLET_BINARY_DIR));
    }
    if (!CanSetAclsAndAttributes(dir_)) {
        GTEST_SKIP() << "SKIPPED: neither " << ::testing::TempDir() << " nor the build tree takes "
                     << "ACLs and user attributes here";
    }
    const auto run = [](const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    const std::string q = "'" + dir_.string() + "/";

    Put(dir_ / "acl", "old");
    ::chmod(P("acl").c_str(), 0640);
    run("setfacl -m u:nobody:rw,g::r " + q + "acl'");
    run("setfattr -n user.note -v 'kept as it was' " + q + "acl'");
    run("setfattr -n user.empty " + q + "acl'");
    struct stat before;
    ASSERT_EQ(::stat(P("acl").c_str(), &before), 0);
    ASSERT_EQ(before.st_mode & 070, 060u) << "the mask shows as the group bits";
    const std::string acl = Attribute(dir_ / "acl", "system.posix_acl_access");

    run("setfacl -d -m u:nobody:rwx '" + dir_.string() + "'");
    Put(dir_ / "plain", "old");
    run("setfacl -b " + q + "plain'");
    ::chmod(P("plain").c_str(), 0604);

    for (const char* name : {"acl", "plain", "new"})
        WriteFileWhole(P(name), std::vector<uint8_t>{'n', 'e', 'w'});

    struct stat after;
    ASSERT_EQ(::stat(P("acl").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attribute(dir_ / "acl", "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(dir_ / "acl", "user.note"), "kept as it was");
    EXPECT_EQ(Attribute(dir_ / "acl", "user.empty"), "");
    EXPECT_EQ(Slurp(dir_ / "acl"), "new");

    ASSERT_EQ(::stat(P("plain").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(Attribute(dir_ / "plain", "system.posix_acl_access"), "(none)");
    EXPECT_NE(Attribute(dir_ / "new", "system.posix_acl_access"), "(none)");

    // Where the new file takes no ACL, its group bits are what the ACL gave the owning group
    // (read, under a mask of read and write), not the mask: the named entry is lost, and no one
    // gains access.
    internal::file_writer_calls.set_attribute = [](int fd, const char* name, const void* value,
                                                   std::size_t size, int flags) {
        if (std::string(name) != "system.posix_acl_access") {
            return ::fsetxattr(fd, name, value, size, flags);
        }
        errno = EOPNOTSUPP;
        return -1;
    };
    WriteFileWhole(P("acl"), std::vector<uint8_t>{'n', 'o', ' ', 'a', 'c', 'l'});
    internal::file_writer_calls.set_attribute = ::fsetxattr;
    ASSERT_EQ(::stat(P("acl").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Attribute(dir_ / "acl", "system.posix_acl_access"), "(none)");
    EXPECT_EQ(Attribute(dir_ / "acl", "user.note"), "kept as it was");
    EXPECT_EQ(Slurp(dir_ / "acl"), "no acl");

    // A file its user may write but not read: its user. attributes cannot be read either. They
    // grant no access, so the file is replaced without them, as the shell's ">" would replace it.
    // Run as another user where this is root, whom no permission stops.
    Put(dir_ / "write-only", "old");
    run("setfattr -n user.note -v unreadable " + q + "write-only'");
    ASSERT_EQ(::chmod(P("write-only").c_str(), 0200), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(P("write-only").c_str(), 65534, 65534), 0);
    }
    EXPECT_EXIT(
        {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
            try {
                WriteFileWhole(P("write-only"), std::vector<uint8_t>{'n', 'e', 'w'});
            } catch (const FileWriteError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::stat(P("write-only").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0200u);
    ASSERT_EQ(::chmod(P("write-only").c_str(), 0600), 0);
    EXPECT_EQ(Slurp(dir_ / "write-only"), "new");
    EXPECT_EQ(Attribute(dir_ / "write-only", "user.note"), "(none)");
}

}  // namespace
}  // namespace tocklet
