#include "tocklet/platform/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "tocklet/platform/file_writer_calls.h"

namespace tocklet {

namespace internal {
FileWriterCalls file_writer_calls = {::link, ::rename};
}  // namespace internal

FileWriteError::FileWriteError(std::string path, int error_number, std::string note)
    : StreamWriteError(path + ": " + std::strerror(error_number) +
                       (note.empty() ? "" : "; " + note)),
      path_(std::move(path)),
      error_number_(error_number),
      note_(std::move(note)) {}

std::string FileWriteError::reason() const {
    return std::strerror(error_number_);
}

namespace {

// Enough to keep the number of write calls small for the images and records written here.
constexpr std::size_t BUFFER_BYTES = 64 * 1024;
// As many links as the kernel follows before it gives up with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

// The folder part of `path` with its trailing slash, or "" for a name without one.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the name that is not a link (it may not exist yet).
// Returns "" when a link lives in /proc (/dev/stdout is /proc/self/fd/1): such a link stands for
// an open file of the process, not for a name, so it must be written through, not replaced.
std::string FinalName(const std::string& path) {
    std::string name = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        struct statfs folder;
        const std::string where = FolderOf(name);
        if (::statfs(where.empty() ? "." : where.c_str(), &folder) == 0 &&
            folder.f_type == PROC_SUPER_MAGIC) {
            return {};
        }
        if (hops == MAX_LINK_HOPS) throw FileWriteError(path, ELOOP);
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(name.c_str(), link.data(), link.size());
        if (length < 0) throw FileWriteError(path, errno);
        if (static_cast<std::size_t>(length) >= link.size())
            throw FileWriteError(path, ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(length));
        name = link.starts_with('/') ? link : FolderOf(name) + link;
    }
}

// Temporaries a signal must not leave behind. Every temporary and every second name of an old
// file is listed, by its absolute name and the process that made it, in a fixed table that a
// handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE can walk without allocating or locking: it
// unlinks every name its own process listed (a child forked without exec inherits the table and
// the handler, and must not take its parent's files), puts back the signal's default action and
// raises the signal again, so the process ends with the signal's own status. A signal that
// arrives while a commit renames files waits until the renames are done, so a group is never left
// half renamed by it.
constexpr int MAX_TEMPORARIES = 64;
constexpr int SLOT_FREE = 0, SLOT_CLAIMED = 1, SLOT_LISTED = 2;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free);

struct TemporarySlot {
    std::atomic<int> state{SLOT_FREE};
    std::atomic<pid_t> owner{0};
    char name[PATH_MAX];
};
TemporarySlot temporaries[MAX_TEMPORARIES];

// The commits under way, times 256, plus the number of a signal that arrived during one (0 for
// none): one word, so that the handler and the last commit to end never both miss the signal.
std::atomic<unsigned> commits_and_signal{0};
constexpr unsigned ONE_COMMIT = 256;

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only async-signal-safe calls: atomics that are lock-free, getpid, unlink, sigaction, raise.
extern "C" void RemoveTemporariesOnSignal(int signal_number) {
    const int saved_errno = errno;
    unsigned state = commits_and_signal.load();
    while (state >= ONE_COMMIT) {
        if ((state & 0xff) != 0 || commits_and_signal.compare_exchange_weak(
                                       state, state | static_cast<unsigned>(signal_number))) {
            errno = saved_errno;
            return;  // the last commit to end raises it again
        }
    }
    const pid_t self = ::getpid();
    for (TemporarySlot& slot : temporaries) {
        if (slot.state.load(std::memory_order_acquire) == SLOT_LISTED && slot.owner.load() == self)
            ::unlink(slot.name);
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    // Blocked until this handler returns, then delivered with the default action.
    ::raise(signal_number);
    errno = saved_errno;
}

// Installs the handler for each signal whose action is the default: a program's own handler, or
// a signal it inherited as ignored, is left as it is. Called for every temporary, so a program
// that puts a signal back to its default gets the cleanup again with its next file.
void InstallSignalCleanup() {
    for (const int signal_number : CLEANUP_SIGNALS) {
        struct sigaction current = {};
        if (::sigaction(signal_number, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporariesOnSignal;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal_number, &action, nullptr);
    }
}

// While one lives, the cleanup signals are blocked in the calling thread, so that a name is never
// made without being listed, nor listed half written, nor removed while still listed: a signal
// in between would leave a temporary no one removes, or unlink a name of someone else.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal_number : CLEANUP_SIGNALS)
            sigaddset(&set, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

// While one lives, the cleanup signals wait: a commit's renames are never cut short by them.
class SignalsWait {
  public:
    SignalsWait() { commits_and_signal.fetch_add(ONE_COMMIT); }
    ~SignalsWait() {
        unsigned state = commits_and_signal.load();
        unsigned next = 0;
        do {
            next = state - ONE_COMMIT < ONE_COMMIT ? 0 : state - ONE_COMMIT;
        } while (!commits_and_signal.compare_exchange_weak(state, next));
        if (next == 0 && (state & 0xff) != 0) ::raise(static_cast<int>(state & 0xff));
    }
    SignalsWait(const SignalsWait&) = delete;
    SignalsWait& operator=(const SignalsWait&) = delete;
};

// The name of a temporary or of a second name, listed in the table for as long as it is held. A
// name that does not fit the table (more than MAX_TEMPORARIES at once, or longer than PATH_MAX)
// is still held, just not removed on a signal; the next run into its folder removes it.
class TrackedName {
  public:
    TrackedName() = default;
    ~TrackedName() { Untrack(); }
    TrackedName(const TrackedName&) = delete;
    TrackedName& operator=(const TrackedName&) = delete;
    // The caller blocks the cleanup signals (SignalsBlocked) from making the file to listing it.
    TrackedName& operator=(std::string name) {
        const SignalsBlocked blocked;
        Untrack();
        name_ = std::move(name);
        if (!name_.empty()) Track();
        return *this;
    }
    void clear() {
        const SignalsBlocked blocked;
        Untrack();
        name_.clear();
    }
    bool empty() const { return name_.empty(); }
    const char* c_str() const { return name_.c_str(); }
    const std::string& str() const { return name_; }

  private:
    void Track() {
        InstallSignalCleanup();
        std::error_code ignored;
        const std::string absolute = std::filesystem::absolute(name_, ignored).string();
        if (absolute.empty() || absolute.size() >= PATH_MAX) return;
        for (int i = 0; i < MAX_TEMPORARIES; ++i) {
            int expected = SLOT_FREE;
            if (!temporaries[i].state.compare_exchange_strong(expected, SLOT_CLAIMED)) continue;
            std::memcpy(temporaries[i].name, absolute.c_str(), absolute.size() + 1);
            temporaries[i].owner.store(::getpid());
            temporaries[i].state.store(SLOT_LISTED, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
    void Untrack() {
        if (slot_ >= 0) temporaries[slot_].state.store(SLOT_FREE, std::memory_order_release);
        slot_ = -1;
    }

    std::string name_;
    int slot_ = -1;
};

// Temporaries are named ".<name>.tocklet-tmp-<pid>-<8 of 0-9 and a-z>": the tag keeps a user's
// own file (".notes.tmp-2024-december") out of the sweep, the process id says whose it is, the
// random part keeps a clash with any other file to a retry. While a process holds one open, it
// also holds a shared flock on it.
constexpr std::string_view TEMPORARY_TAG = ".tocklet-tmp-";

std::string SiblingName(const std::string& target) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string name = FolderOf(target) + "." + NameOf(target) + std::string(TEMPORARY_TAG) +
                       std::to_string(::getpid()) + "-";
    for (int i = 0; i < 8; ++i)
        name += DIGITS[random() % 36];
    return name;
}

// The process id in a name that SiblingName makes, or 0 for any other name.
pid_t PidInLeftover(std::string_view name) {
    constexpr std::size_t RANDOM = 8;
    if (name.size() < RANDOM + 9 || name[0] != '.') return 0;
    for (const char c : name.substr(name.size() - RANDOM)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return 0;
    }
    const std::size_t end = name.size() - RANDOM - 1;
    if (name[end] != '-') return 0;
    std::size_t begin = end;
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9')
        --begin;
    // A pid has no leading zero and fits in 32 bits; the tag comes after a name of one or more.
    if (begin == end || end - begin > 10 || name[begin] == '0') return 0;
    const std::size_t tag = TEMPORARY_TAG.size();
    if (begin < tag + 2 || name.substr(begin - tag, tag) != TEMPORARY_TAG) return 0;
    uint64_t pid = 0;
    for (std::size_t i = begin; i < end; ++i)
        pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
    return pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// The file a folder is locked by where the folder itself cannot be: it is made on first use and
// stays, since removing it could let two runs lock two different files of that name.
constexpr char LOCK_FILE[] = ".tocklet-lock";

// Holds an exclusive flock on every folder of a group while the group is committed, so that
// two groups written into one folder at once are renamed one after the other and never leave a
// mix of both. The lock is on the folder itself, where it can be opened and locked, and nothing
// is created for it. Where it cannot (a folder without read permission cannot be opened to read;
// NFS emulates flock by POSIX locks, which need a descriptor open for writing, and refuses it on
// a folder), the lock is on the file LOCK_FILE in that folder, opened for reading and writing.
// Where neither can be locked (no locks on the file system at all), the folder is committed
// without one. Two processes of which one can lock the folder and the other cannot (two users
// with different rights to it) take different locks and do not wait for each other.
class FolderLocks {
  public:
    explicit FolderLocks(const std::set<std::string>& folders) {
        std::vector<std::pair<std::pair<dev_t, ino_t>, std::string>> found;
        for (const std::string& folder : folders) {
            const std::string name = folder.empty() ? "./" : folder;
            struct stat st;
            if (::stat(name.c_str(), &st) == 0) found.push_back({{st.st_dev, st.st_ino}, name});
        }
        // One lock per folder, however many names it was given by, taken in one order by every
        // process so that two groups never wait for each other.
        std::sort(found.begin(), found.end());
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (i == 0 || found[i].first != found[i - 1].first) Lock(found[i].second);
        }
    }
    ~FolderLocks() {
        for (const int fd : fds_)
            ::close(fd);
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

  private:
    // `folder` ends with a slash.
    void Lock(const std::string& folder) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && Wait(fd)) {
            fds_.push_back(fd);
            return;
        }
        if (fd >= 0) ::close(fd);
        const std::string file = folder + LOCK_FILE;
        do {
            fd = ::open(file.c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Wait(fd)) {
            fds_.push_back(fd);
            return;
        }
        if (fd >= 0) ::close(fd);
    }
    static bool Wait(int fd) {
        for (;;) {
            if (internal::file_writer_calls.lock(fd, LOCK_EX) == 0) return true;
            if (errno != EINTR) return false;
        }
    }

    std::vector<int> fds_;
};

// A group's journal: the temporary of its first file's name with this after it, listing the
// group's renames while they are made, so that the renames a killed run did not get to are made
// by the next run into the folder.
constexpr std::string_view JOURNAL_SUFFIX = ".group";
// More than any group's journal holds; a longer file of that name is not one.
constexpr std::size_t MAX_JOURNAL_BYTES = 64 * 1024;

// Whether `pid` is that of another process that is not running (a pid that has been reused is
// taken as running).
bool PidIsGone(pid_t pid) {
    return pid != 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Opens `name` in the folder `folder_fd` if it is a regular file of `user` on which no process
// holds a lock, and returns its descriptor, holding an exclusive lock; -1 when it is not to be
// touched. The file is opened for reading and writing where it may be, since NFS takes the lock
// as a POSIX write lock. A lock that cannot be asked about (a file system that refuses it, a file
// opened for reading only on NFS) leaves the file alone: a live run on another machine may hold
// it. A file this user may not open at all (-1 with *unreadable set) is judged by its name's
// process id alone.
int OpenLeftover(int folder_fd, const char* name, uid_t user, bool* unreadable) {
    *unreadable = false;
    struct stat st;
    if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != user) {
        return -1;
    }
    constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder_fd, name, O_RDWR | FLAGS);
    if (fd < 0 && errno == EACCES) fd = ::openat(folder_fd, name, O_RDONLY | FLAGS);
    if (fd < 0) {
        *unreadable = errno == EACCES;
        return -1;
    }
    struct stat opened;
    const bool unknown = internal::file_writer_calls.lock(fd, LOCK_EX | LOCK_NB) != 0;
    if (unknown || ::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a group's journal records of a target before its rename: "absent", or the file's device,
// inode and change time. While the journal exists the old file's inode is held by its second
// name, so no other file can take its number; a file replaced by a rename is another inode, and
// one changed in place (written, linked, its mode changed) has another change time.
std::string TargetState(int folder_fd, const char* target) {
    struct stat st;
    if (::fstatat(folder_fd, target, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? "absent" : "unknown";
    }
    if (!S_ISREG(st.st_mode)) return "unknown";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// Makes the renames that the journal `journal` of the dead process `pid` lists and that did not
// happen: each temporary of that process still there replaces its target, if the target is
// still the file, or still absent, that the journal recorded (a target someone else replaced or
// changed meanwhile stays, and the temporary is left to be removed). Then removes the journal.
// The caller holds the folder's lock.
void FinishGroup(int folder_fd, const std::string& journal, pid_t pid, uid_t user) {
    bool unreadable = false;
    const int fd = OpenLeftover(folder_fd, journal.c_str(), user, &unreadable);
    if (fd < 0) {
        if (unreadable) ::unlinkat(folder_fd, journal.c_str(), 0);
        return;
    }
    std::string text(MAX_JOURNAL_BYTES + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    const bool readable = size <= MAX_JOURNAL_BYTES;
    text.resize(std::min(size, MAX_JOURNAL_BYTES));
    // Three fields for each file, each ended by a zero byte: temporary and target, names in this
    // folder, then the target's state (TargetState) before the group's renames.
    std::vector<std::string_view> names;
    for (std::size_t at = 0; readable && at < text.size();) {
        const std::size_t zero = text.find('\0', at);
        if (zero == std::string::npos) break;
        names.push_back(std::string_view(text).substr(at, zero - at));
        at = zero + 1;
    }
    for (std::size_t i = 0; i + 2 < names.size(); i += 3) {
        const std::string temp(names[i]), target(names[i + 1]);
        if (target.empty() || target.find('/') != std::string::npos || target == "." ||
            target == ".." || temp.find('/') != std::string::npos || PidInLeftover(temp) != pid) {
            continue;
        }
        struct stat st;
        if (::fstatat(folder_fd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != user) {
            continue;
        }
        const std::string state = TargetState(folder_fd, target.c_str());
        if (state == "unknown" || state != names[i + 2]) continue;
        ::renameat(folder_fd, temp.c_str(), folder_fd, target.c_str());
    }
    ::unlinkat(folder_fd, journal.c_str(), 0);
    ::close(fd);
}

// Removes from `folder` the leftovers of runs that ended without cleaning up (killed by SIGKILL,
// a crash). A file is taken only when all of these hold: its name is exactly of SiblingName's
// form; it is a regular file (not a link) owned by this process's user; the process its name
// gives is not running (kill(pid, 0) answers ESRCH: a pid that has been reused keeps the file
// until that process ends too); and no process holds a flock on it, which also protects a run
// whose pid this process cannot see (another pid namespace, another machine on a shared folder),
// and a file whose lock cannot be asked about stays. Where the file cannot be opened at all, the
// pid alone decides. A group that was killed between
// its renames is finished first, from its journal, under the folder's lock; then the other
// leftovers (temporaries, and the second names of old files) are removed. A folder is swept each
// time a file is added to be written into it: one pass over its names, with a system call more
// only for names of that form.
void SweepLeftovers(const std::string& folder) {
    const int folder_fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return;
    DIR* dir = ::fdopendir(folder_fd);
    if (dir == nullptr) {
        ::close(folder_fd);
        return;
    }
    std::vector<std::pair<std::string, pid_t>> journals, leftovers;
    while (const dirent* found = ::readdir(dir)) {
        const std::string_view name = found->d_name;
        if (name.ends_with(JOURNAL_SUFFIX)) {
            const pid_t pid = PidInLeftover(name.substr(0, name.size() - JOURNAL_SUFFIX.size()));
            if (PidIsGone(pid)) journals.emplace_back(name, pid);
        } else if (PidIsGone(PidInLeftover(name))) {
            leftovers.emplace_back(name, 0);
        }
    }
    const uid_t user = ::geteuid();
    if (!journals.empty()) {
        const FolderLocks lock({folder});
        for (const auto& [journal, pid] : journals)
            FinishGroup(folder_fd, journal, pid, user);
    }
    for (const auto& [name, unused] : leftovers) {
        bool unreadable = false;
        const int fd = OpenLeftover(folder_fd, name.c_str(), user, &unreadable);
        if (fd >= 0 || unreadable) ::unlinkat(folder_fd, name.c_str(), 0);
        if (fd >= 0) ::close(fd);
    }
    ::closedir(dir);
}

constexpr int NAME_ATTEMPTS = 100;

// A new, empty file beside `target` that never replaces another, listed for removal on a signal
// and holding a shared flock while it is open. Created with mode 0666 so the process's umask
// applies, as it would to a file created in place; open for reading too, since NFS takes the
// shared lock as a POSIX read lock.
int CreateSibling(const std::string& target, const std::string& reported, TrackedName* created) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = SiblingName(target);
        const SignalsBlocked blocked;  // from making it to listing it
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Where the file system has no flock, a sweep cannot tell and leaves the file alone.
            ::flock(fd, LOCK_SH | LOCK_NB);
            *created = std::move(name);
            return fd;
        }
        if (errno != EEXIST) throw FileWriteError(reported, errno);
    }
    throw FileWriteError(reported, EEXIST);
}

// The journal of a group's renames, written just before them and removed once they are made or
// given up, so that a run killed between two renames (SIGKILL, a crash) leaves a record from
// which the next run into the folder makes the rest. It holds a shared flock while it exists, as
// temporaries do. Only a group whose files are all in one folder has one; where it cannot be
// written (no space left) the group is committed without it, and a run killed between its
// renames then leaves a mix that no later run can finish.
class GroupJournal {
  public:
    // `renames`: the temporary and the target of each file, all in the folder of the first.
    // Made after the old files have their second names, which change their change time.
    explicit GroupJournal(const std::vector<std::pair<std::string, std::string>>& renames) {
        const std::string folder = FolderOf(renames.front().second);
        const int folder_fd =
            ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd < 0) return;
        std::string text;
        bool one_folder = true;
        for (const auto& [temp, target] : renames) {
            one_folder = FolderOf(temp) == folder && FolderOf(target) == folder;
            if (!one_folder) break;
            const std::string name = NameOf(target);
            text += NameOf(temp) + '\0' + name + '\0' + TargetState(folder_fd, name.c_str()) + '\0';
        }
        ::close(folder_fd);
        if (!one_folder) return;
        if (text.size() > MAX_JOURNAL_BYTES) return;
        std::string name = SiblingName(renames.front().second) + std::string(JOURNAL_SUFFIX);
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_SH | LOCK_NB);
        name_ = std::move(name);
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t put = ::write(fd_, text.data() + at, text.size() - at);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                Remove();
                return;
            }
            at += static_cast<std::size_t>(put);
        }
    }
    ~GroupJournal() { Remove(); }
    GroupJournal(const GroupJournal&) = delete;
    GroupJournal& operator=(const GroupJournal&) = delete;

    void Remove() {
        if (fd_ < 0) return;
        ::unlink(name_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    std::string name_;
};

void SyncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot sync a folder; the rename has happened either way.
    ::fsync(fd);
    ::close(fd);
}

// The stream into one output file (a temporary, or a device), buffered, reporting the system's
// reason for any failure. It owns its descriptor.
class FileOutStream final : public Stream {
  public:
    FileOutStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        buffer_.reserve(BUFFER_BYTES);
    }
    ~FileOutStream() override { Abandon(); }

    std::size_t ReadSome(void*, std::size_t) override { return 0; }
    std::size_t WriteSome(const void* src, std::size_t n) override {
        if (fd_ < 0 || closed_) return 0;
        const auto* bytes = static_cast<const uint8_t*>(src);
        if (buffer_.size() + n > BUFFER_BYTES) Drain();
        if (n >= BUFFER_BYTES) {
            WriteOut(bytes, n);
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + n);
        }
        return n;
    }
    void Flush() override {
        if (fd_ >= 0) Drain();
    }
    // Writes out what is buffered and takes no more; the file is finished by its FileWriter.
    void Close() override {
        if (fd_ >= 0 && !closed_) Drain();
        closed_ = true;
    }

    // Writes out the buffer, fsyncs (where the file can be synced) and closes the descriptor. A
    // temporary (`must_sync`) stays open, and so keeps its flock, until Abandon after its rename.
    void Finish(bool must_sync) {
        if (fd_ < 0) throw FileWriteError(path_, EBADF);
        Drain();
        if (::fsync(fd_) != 0 &&
            (must_sync || (errno != EINVAL && errno != EROFS && errno != ENOTSUP))) {
            throw FileWriteError(path_, errno);
        }
        closed_ = true;
        if (must_sync) return;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) throw FileWriteError(path_, errno);
    }
    // Closes the descriptor without writing out the buffer.
    void Abandon() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buffer_.clear();
    }

  private:
    void Drain() {
        const std::vector<uint8_t> pending = std::move(buffer_);
        buffer_.clear();
        buffer_.reserve(BUFFER_BYTES);
        WriteOut(pending.data(), pending.size());
    }
    void WriteOut(const uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            const ssize_t put = ::write(fd_, bytes, n);
            if (put < 0 && errno == EINTR) continue;
            // write gives 0 only where it can make no progress: report it as no space.
            if (put <= 0) throw FileWriteError(path_, put < 0 ? errno : ENOSPC);
            bytes += put;
            n -= static_cast<std::size_t>(put);
        }
    }

    int fd_;
    std::string path_;
    std::vector<uint8_t> buffer_;
    bool closed_ = false;
};

// Gives the new file `fd` the owner and group of the file `old` describes where the process may
// (root, or a group the user is in), then its permission bits, after chown, which may clear
// set-id bits. False, with errno set, when the bits cannot be set.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
    // Owner and group are kept where allowed; a file that can keep neither is still written.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

constexpr char ACCESS_ACL[] = "system.posix_acl_access";

// The value of attribute `name` of the file `path`; false, with errno set, when it cannot be
// read (ENODATA when it went away meanwhile).
bool ReadAttribute(const std::string& path, const char* name, std::vector<char>* value) {
    for (;;) {
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return false;
        value->resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(path.c_str(), name, value->data(), value->size());
        if (got >= 0) {
            value->resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // it grew between the two calls: ask again
    }
}

// The permission an access ACL gives the owning group: its group entry limited by its mask.
// An ACL in the kernel's form is a 4-byte version and 8-byte entries of a 16-bit tag, 16-bit
// permission bits and a 32-bit id, little-endian.
mode_t EffectiveGroupBits(const std::vector<char>& acl) {
    constexpr unsigned GROUP_OBJ = 0x04, MASK = 0x10;
    // No group entry grants nothing; no mask limits nothing.
    unsigned group = 0, mask = 7;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(acl[at + i]); };
        const unsigned tag = byte(0) | byte(1) << 8, perm = (byte(2) | byte(3) << 8) & 7;
        if (tag == GROUP_OBJ) group = perm;
        if (tag == MASK) mask = perm;
    }
    return static_cast<mode_t>((group & mask) << 3);
}

// Whether an extended attribute of this name is one a replaced file keeps: those of users, and
// the security labels (SELinux, Smack). Other security. attributes (IMA and EVM signatures and
// hashes) are bound to the old content and would be wrong on the new.
bool KeptAttribute(std::string_view name) {
    return name.starts_with("user.") || name == "security.selinux" || name == "security.SMACK64";
}

// Gives the new file `fd` the old file's access ACL and its extended attributes that
// KeptAttribute names, and takes away any ACL the new file inherited from its folder that the old
// file did not have. A security label the process may not set (an SELinux label of another
// context) is left out, and so is a user. attribute the user may not read (of a file they may
// write but not read): it grants no access, and a file the user may write is replaced, as the
// shell's ">" would. An access ACL that cannot be read is refused, since the new file could then
// grant more than the old. Where the file system takes no ACL on the new file, its group bits
// are narrowed to what the ACL gave the owning group, so that no one gains access. False, with
// errno set and `*note` saying what could not be copied, when the file cannot keep them.
bool KeepAttributes(int fd, const std::string& old_name, const struct stat& old,
                    std::string* note) {
    const auto fail = [note](std::string text) {
        const int error = errno;
        *note = std::move(text);
        errno = error;
        return false;
    };
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::llistxattr(old_name.c_str(), nullptr, 0);
        if (size < 0 && errno == ENOTSUP) return true;
        if (size < 0) {
            return fail("cannot list its extended attributes");
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::llistxattr(old_name.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return fail("cannot list its extended attributes");
        }
    }
    bool had_acl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        const std::string_view view(name);
        at += view.size() + 1;
        const bool acl = view == ACCESS_ACL, security = view.starts_with("security.");
        if (!acl && !KeptAttribute(view)) continue;
        if (!ReadAttribute(old_name, name, &value)) {
            if (errno == ENODATA || security) continue;
            if (!acl && (errno == EACCES || errno == EPERM)) continue;
            return fail(acl ? std::string("cannot read its access ACL")
                            : "cannot read its extended attribute " + std::string(view));
        }
        if (internal::file_writer_calls.set_attribute(fd, name, value.data(), value.size(), 0) ==
            0) {
            had_acl = had_acl || acl;
            continue;
        }
        if (security && (errno == EPERM || errno == EACCES || errno == ENOTSUP)) continue;
        if (acl && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
            if (::fchmod(fd, (old.st_mode & 07707) | EffectiveGroupBits(value)) == 0) continue;
            return fail("cannot narrow the new file's group permission to what its ACL gave");
        }
        return fail(acl ? std::string("cannot give the new file its access ACL")
                        : "cannot give the new file its extended attribute " + std::string(view));
    }
    if (!had_acl && ::fremovexattr(fd, ACCESS_ACL) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return fail("cannot take away the ACL the new file inherited from its folder");
    }
    return true;
}

// A copy of the file at `target` beside it as `*copy_name`, with its owner, mode and attributes,
// written out and fsynced so that it can stand in for the file after a crash too. Throws
// FileWriteError naming `reported`, leaving no copy behind.
void CopyBeside(const std::string& target, const std::string& reported, TrackedName* copy_name) {
    struct Input {
        int fd;
        ~Input() {
            if (fd >= 0) ::close(fd);
        }
    } in{::open(target.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) throw FileWriteError(reported, errno);
    TrackedName& name = *copy_name;
    const int fd = CreateSibling(target, reported, &name);
    FileOutStream copy(fd, reported);
    try {
        std::string note;
        if (!KeepOwnerAndMode(fd, st)) throw FileWriteError(reported, errno);
        if (!KeepAttributes(fd, target, st, &note)) throw FileWriteError(reported, errno, note);
        std::vector<uint8_t> chunk(BUFFER_BYTES);
        for (;;) {
            const ssize_t got = ::read(in.fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw FileWriteError(reported, errno);
            if (got == 0) break;
            copy.WriteExact(chunk.data(), static_cast<std::size_t>(got));
        }
        copy.Finish(true);
    } catch (...) {
        copy.Abandon();
        const SignalsBlocked blocked;
        ::unlink(name.c_str());
        name.clear();
        throw;
    }
}

// A second name for the old file at `target`, so that a group can put it back if a later rename
// fails: a hard link, or where the file system refuses one (no hard links on FAT and many network
// and FUSE mounts, a file at its link limit), a copy. Throws FileWriteError naming `reported`
// when neither can be made. A second name holds no flock (a link is the old file itself, and a
// copy's descriptor is closed once it is written): the sweep of another run judges it by its
// process id alone, which on a folder shared by several machines (NFS) does not show a run on
// another machine.
void KeepBeside(const std::string& target, const std::string& reported, TrackedName* second) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = SiblingName(target);
        const SignalsBlocked blocked;  // from making it to listing it
        if (internal::file_writer_calls.link(target.c_str(), name.c_str()) == 0) {
            *second = std::move(name);
            return;
        }
        if (errno != EEXIST) break;
    }
    CopyBeside(target, reported, second);
}

}  // namespace

struct FileWriter::Entry {
    std::string path;      // as given, for messages
    std::string target;    // the name renamed over; empty when written directly
    TrackedName temp;      // the temporary, while it exists
    TrackedName backup;    // a second name for the old file during a group's renames
    std::string same_as;   // the target's absolute, link-free name, to find two paths to one file
    bool existed = false;  // a file was at target before
    std::shared_ptr<FileOutStream> stream;
};

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() {
    if (!done_) Discard();
}

namespace {

// Whether `path` (whose stat is `st` when it `exists`) is written through rather than replaced;
// when not, `target` is the name to rename over.
bool Direct(const std::string& path, bool exists, const struct stat& st, std::string& target) {
    if (exists && !S_ISREG(st.st_mode)) return true;
    target = FinalName(path);
    // A link into /proc (/dev/stdout to whatever the shell opened), or a name that changed under
    // us, has no name to rename over: write through it like a device.
    if (target.empty()) return true;
    struct stat final_st;
    return exists && (::lstat(target.c_str(), &final_st) != 0 || final_st.st_dev != st.st_dev ||
                      final_st.st_ino != st.st_ino);
}

}  // namespace

bool WritesDirectly(const std::string& path) {
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if ((!exists && errno != ENOENT) || (exists && S_ISDIR(st.st_mode))) return false;
    std::string target;
    try {
        return Direct(path, exists, st, target);
    } catch (const FileWriteError&) {
        return false;  // a loop of links: refused when the file is added
    }
}

std::shared_ptr<Stream> FileWriter::Add(const std::string& path) {
    if (done_) throw FileWriteError(path, EINVAL);
    if (path.empty()) throw FileWriteError(path, ENOENT);
    auto entry = std::make_unique<Entry>();
    entry->path = path;

    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) throw FileWriteError(path, errno);
    if (exists && S_ISDIR(st.st_mode)) throw FileWriteError(path, EISDIR);
    bool direct = Direct(path, exists, st, entry->target);

    // Two paths of one group that name one file (a link to another member, "./a" beside "a")
    // would leave that file holding the last one written and the other missing. Names are
    // compared, absolute and with links resolved: two hard links are two names, and renaming
    // over each replaces each.
    if (!direct) {
        std::error_code ignored;
        entry->same_as = std::filesystem::weakly_canonical(
                             std::filesystem::absolute(entry->target, ignored), ignored)
                             .string();
        for (const auto& other : entries_) {
            if (!entry->same_as.empty() && other->same_as == entry->same_as) {
                throw FileWriteError(path, EINVAL, "it is the same file as " + other->path);
            }
        }
    }

    int fd = -1;
    if (direct) {
        entry->target.clear();
        // Truncate only a regular file reached that way, as the shell's ">" would have.
        const int flags =
            O_WRONLY | O_CLOEXEC | O_NOCTTY | (exists && S_ISREG(st.st_mode) ? O_TRUNC : 0);
        do {
            fd = ::open(path.c_str(), flags);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) throw FileWriteError(path, errno);
    } else {
        SweepLeftovers(FolderOf(entry->target));
        fd = CreateSibling(entry->target, path, &entry->temp);
        entry->existed = exists;
        entry->stream = std::make_shared<FileOutStream>(fd, path);
        std::string note;
        if (exists &&
            (!KeepOwnerAndMode(fd, st) || !KeepAttributes(fd, entry->target, st, &note))) {
            const int error = errno;
            entry->stream->Abandon();
            const SignalsBlocked blocked;
            ::unlink(entry->temp.c_str());
            entry->temp.clear();
            throw FileWriteError(path, error, note);
        }
    }
    if (!entry->stream) entry->stream = std::make_shared<FileOutStream>(fd, path);
    entries_.push_back(std::move(entry));
    return entries_.back()->stream;
}

void FileWriter::Commit() {
    if (done_) return;
    done_ = true;
    try {
        for (const auto& e : entries_)
            e->stream->Finish(!e->temp.empty());

        std::vector<Entry*> renames;
        std::set<std::string> folders;
        for (const auto& e : entries_) {
            if (e->temp.empty()) continue;
            renames.push_back(e.get());
            folders.insert(FolderOf(e->target));
        }
        // A group is committed under its folders' locks, and no cleanup signal cuts its renames
        // short: one that arrives meanwhile takes effect once they are done.
        std::optional<FolderLocks> locks;
        if (renames.size() > 1) locks.emplace(folders);
        // Every old file of a group gets a second name first, before anything is replaced: if
        // one cannot, the group fails with all old files untouched. A signal meanwhile (a copy
        // of a large file can take a while) ends the run at once: the second names are listed.
        if (renames.size() > 1) {
            for (Entry* e : renames) {
                if (e->existed) KeepBeside(e->target, e->path, &e->backup);
            }
        }
        const SignalsWait signals_wait;
        std::optional<GroupJournal> journal;
        if (renames.size() > 1) {
            std::vector<std::pair<std::string, std::string>> listed;
            for (Entry* e : renames)
                listed.emplace_back(e->temp.str(), e->target);
            journal.emplace(listed);
        }
        for (std::size_t i = 0; i < renames.size(); ++i) {
            Entry* e = renames[i];
            if (internal::file_writer_calls.rename(e->temp.c_str(), e->target.c_str()) == 0) {
                e->temp.clear();
                e->stream->Abandon();  // closes the descriptor, which held the temporary's flock
                continue;
            }
            const int error = errno;
            if (journal) journal->Remove();  // what follows undoes the group: nothing to finish
            // Put back what this group already replaced. An old file that cannot be put back is
            // kept under its second name, which the error names, never removed.
            std::string note;
            const auto add_note = [&note](const std::string& text) {
                note += (note.empty() ? "" : "; ") + text;
            };
            for (std::size_t j = 0; j < i; ++j) {
                Entry* done = renames[j];
                if (!done->backup.empty()) {
                    if (internal::file_writer_calls.rename(done->backup.c_str(),
                                                           done->target.c_str()) != 0) {
                        const int put_back_error = errno;
                        // Under a name that no later run sweeps away as a leftover: renamed to
                        // it, or else linked to it (the second name is then swept, this stays).
                        const std::string kept = done->backup.str() + ".kept";
                        std::string where;
                        if (internal::file_writer_calls.rename(done->backup.c_str(),
                                                               kept.c_str()) == 0 ||
                            internal::file_writer_calls.link(done->backup.c_str(), kept.c_str()) ==
                                0) {
                            where = "is kept as " + kept;
                        } else {
                            where = "is at " + done->backup.str() +
                                    " (no name of its own: " + std::strerror(errno) +
                                    "), which a later run writing into its folder removes";
                        }
                        add_note("the old " + done->path + " could not be put back (" +
                                 std::strerror(put_back_error) + ") and " + where);
                    }
                    done->backup.clear();
                } else if (!done->existed && ::unlink(done->target.c_str()) != 0) {
                    add_note("the new " + done->path + " could not be taken away (" +
                             std::strerror(errno) + ")");
                }
            }
            throw FileWriteError(e->path, error, note);
        }
        if (journal) journal->Remove();
        for (Entry* e : renames) {
            if (!e->backup.empty()) ::unlink(e->backup.c_str());
            e->backup.clear();
        }
        for (const std::string& folder : folders)
            SyncFolder(folder);
    } catch (...) {
        Discard();
        throw;
    }
}

void FileWriter::Discard() noexcept {
    const SignalsBlocked blocked;  // nothing removed stays listed, nothing listed is skipped
    for (const auto& e : entries_) {
        e->stream->Abandon();
        if (!e->temp.empty()) ::unlink(e->temp.c_str());
        if (!e->backup.empty()) ::unlink(e->backup.c_str());
        e->temp.clear();
        e->backup.clear();
    }
    done_ = true;
}

void WriteFileWhole(const std::string& path, std::span<const uint8_t> bytes) {
    FileWriter writer;
    writer.Add(path)->WriteExact(bytes.data(), bytes.size());
    writer.Commit();
}

}  // namespace tocklet
