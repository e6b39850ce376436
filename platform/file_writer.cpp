#include "tocklet/platform/file_writer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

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

// A name beside `target` for a file of our own: "<folder>.<name>.tmp-XXXXXXXX", random enough
// that a clash with any other file is only a retry.
std::string SiblingName(const std::string& target) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string name = FolderOf(target) + "." + NameOf(target) + ".tmp-";
    for (int i = 0; i < 8; ++i)
        name += DIGITS[random() % 36];
    return name;
}

constexpr int NAME_ATTEMPTS = 100;

// A new, empty file beside `target` that never replaces another. Created with mode 0666 so the
// process's umask applies, as it would to a file created in place.
int CreateSibling(const std::string& target, const std::string& reported, std::string* created) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = SiblingName(target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *created = std::move(name);
            return fd;
        }
        if (errno != EEXIST) throw FileWriteError(reported, errno);
    }
    throw FileWriteError(reported, EEXIST);
}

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

    // Writes out the buffer, fsyncs (where the file can be synced) and closes the descriptor.
    void Finish(bool must_sync) {
        if (fd_ < 0) throw FileWriteError(path_, EBADF);
        Drain();
        if (::fsync(fd_) != 0 &&
            (must_sync || (errno != EINVAL && errno != EROFS && errno != ENOTSUP))) {
            throw FileWriteError(path_, errno);
        }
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

// A copy of the file at `target` beside it, with its owner and mode, written out and fsynced so
// that it can stand in for the file after a crash too. Throws FileWriteError naming `reported`,
// leaving no copy behind.
std::string CopyBeside(const std::string& target, const std::string& reported) {
    struct Input {
        int fd;
        ~Input() {
            if (fd >= 0) ::close(fd);
        }
    } in{::open(target.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) throw FileWriteError(reported, errno);
    std::string name;
    const int fd = CreateSibling(target, reported, &name);
    FileOutStream copy(fd, reported);
    try {
        if (!KeepOwnerAndMode(fd, st)) throw FileWriteError(reported, errno);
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
        ::unlink(name.c_str());
        throw;
    }
    return name;
}

// A second name for the old file at `target`, so that a group can put it back if a later rename
// fails: a hard link, or where the file system refuses one (no hard links on FAT and many network
// and FUSE mounts, a file at its link limit), a copy. Throws FileWriteError naming `reported`
// when neither can be made.
std::string KeepBeside(const std::string& target, const std::string& reported) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = SiblingName(target);
        if (internal::file_writer_calls.link(target.c_str(), name.c_str()) == 0) return name;
        if (errno != EEXIST) break;
    }
    return CopyBeside(target, reported);
}

}  // namespace

struct FileWriter::Entry {
    std::string path;      // as given, for messages
    std::string target;    // the name renamed over; empty when written directly
    std::string temp;      // the temporary, while it exists
    std::string backup;    // a second name for the old file during a group's renames
    std::string same_as;   // the target's absolute, link-free name, to find two paths to one file
    bool existed = false;  // a file was at target before
    std::shared_ptr<FileOutStream> stream;
};

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() {
    if (!done_) Discard();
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

    bool direct = exists && !S_ISREG(st.st_mode);
    if (!direct) {
        entry->target = FinalName(path);
        // A link into /proc (/dev/stdout to whatever the shell opened), or a name that changed
        // under us, has no name to rename over: write through it like a device.
        struct stat final_st;
        if (entry->target.empty()) {
            direct = true;
        } else if (exists && (::lstat(entry->target.c_str(), &final_st) != 0 ||
                              final_st.st_dev != st.st_dev || final_st.st_ino != st.st_ino)) {
            direct = true;
        }
    }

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
        fd = CreateSibling(entry->target, path, &entry->temp);
        entry->existed = exists;
        entry->stream = std::make_shared<FileOutStream>(fd, path);
        if (exists) {
            if (!KeepOwnerAndMode(fd, st)) {
                const int error = errno;
                entry->stream->Abandon();
                ::unlink(entry->temp.c_str());
                throw FileWriteError(path, error);
            }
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
        for (const auto& e : entries_) {
            if (!e->temp.empty()) renames.push_back(e.get());
        }
        // Every old file of a group gets a second name first, before anything is replaced: if
        // one cannot, the group fails with all old files untouched.
        if (renames.size() > 1) {
            for (Entry* e : renames) {
                if (e->existed) e->backup = KeepBeside(e->target, e->path);
            }
        }
        for (std::size_t i = 0; i < renames.size(); ++i) {
            Entry* e = renames[i];
            if (internal::file_writer_calls.rename(e->temp.c_str(), e->target.c_str()) == 0) {
                e->temp.clear();
                continue;
            }
            const int error = errno;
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
                        add_note("the old " + done->path + " could not be put back (" +
                                 std::strerror(errno) + ") and is kept as " + done->backup);
                    }
                    done->backup.clear();
                } else if (!done->existed && ::unlink(done->target.c_str()) != 0) {
                    add_note("the new " + done->path + " could not be taken away (" +
                             std::strerror(errno) + ")");
                }
            }
            throw FileWriteError(e->path, error, note);
        }
        std::set<std::string> folders;
        for (Entry* e : renames) {
            if (!e->backup.empty()) ::unlink(e->backup.c_str());
            e->backup.clear();
            folders.insert(FolderOf(e->target));
        }
        for (const std::string& folder : folders)
            SyncFolder(folder);
    } catch (...) {
        Discard();
        throw;
    }
}

void FileWriter::Discard() noexcept {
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
