// Writing files whole or not at all: every file the programs produce goes through here.
//
// A regular file, or a path where nothing is yet, is written to a temporary file in the same
// folder, flushed and fsynced, given the old file's permission bits (and owner and group where
// the process may set them), its access ACL and its extended attributes in the user. namespace
// (and its SELinux or Smack label where the process may set it; other security. attributes, such
// as IMA and EVM hashes, belong to the old content), renamed over the target, and the folder is
// fsynced. An old file without an ACL gives a new file without one, whatever the folder's
// default ACL; where the file system takes no ACL on the new file, its group bits are narrowed to
// what the old ACL gave the owning group, so that a replaced file never grants more than before.
// An old file whose ACL cannot be read is not replaced (the error says so); user. attributes that
// cannot be read (a file its user may write but not read) are left out. A symbolic link is
// followed to its final target, and that target is replaced; the link stays. Anything else that
// can be opened for writing (a device, a FIFO, /dev/stdout) is written directly, with no
// temporary and no rename.
//
// Several files that belong together go in one FileWriter: every one is written completely
// before any is renamed into place, and if a rename fails the ones already renamed are put back,
// so either all new files are in place or all old ones are untouched. To be put back, each old
// file gets a second name beside it before any rename: a hard link, or a copy where the file
// system has no hard links; when neither can be made, nothing is replaced. A failure leaves no
// temporary behind, except an old file that could not be put back: that one is kept under its
// second name, and the error says where. Files written directly are written as their bytes arrive
// and cannot be taken back. A group's renames hold an flock on each of its folders, so two
// groups written into one folder at once leave one group's files, never a mix: on the folder
// itself where it can be opened and locked (nothing is created for it), else on a file
// ".tocklet-lock" in the folder, opened for reading and writing (NFS, a folder without read
// permission), which is made once and stays. Where neither can be locked (a file system without
// locks), the group is committed without a lock, and two groups at once can leave a mix.
//
// Interrupted runs. Temporaries are named ".<name>.tocklet-tmp-<pid>-<8 letters and digits>".
// The first file added installs a handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE (each whose
// action is still the default; a program's own handler or an ignored signal is left alone) that
// removes every temporary the process made (not those of a parent it was forked from), then ends
// it by the same signal. A signal that arrives during a commit's journal and renames takes
// effect once they are done, so a group is never left half renamed by it. SIGKILL or a crash
// leave the temporaries behind; between a group's renames, also the old files' second names and
// a journal of the renames, with the group's files renamed so far new and the others old. Every
// file added to be written first tidies its folder of what runs that are not running any more
// left there (names of exactly that form, regular files of the same user, whose process id is
// not running and on which no process holds a lock; a file whose lock cannot be asked about
// stays): a group cut short between its renames is finished from its journal (a target that was
// replaced or changed since, or made where there was none, is left as it is), then the other
// leftovers are removed, so they never pile up. A group whose files are in several folders has
// no journal, nor has one whose journal could not be written (no space left): its leftovers are
// removed, its renames not finished, so a SIGKILL between them leaves a mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tocklet/platform/stream.h"

namespace tocklet {

// Why a file could not be written. what() is "<path>: <reason>", the reason being the system's
// text for the error number (strerror), followed by "; <note>" when there is a note, so a tool
// can print it as it stands. It is also a StreamWriteError, which is what the streams of a
// FileWriter throw.
class FileWriteError : public StreamWriteError {
  public:
    FileWriteError(std::string path, int error_number, std::string note = {});

    const std::string& path() const { return path_; }
    // The errno value (ENOSPC, EACCES, ...).
    int error_number() const { return error_number_; }
    // strerror(error_number()), e.g. "No space left on device".
    std::string reason() const;
    // What a failed group left that its user must be told, "" when every old file is untouched:
    // "the old b.dat could not be put back (Input/output error) and is kept as
    // ./.b.dat.tocklet-tmp-4242-x1y2z3a4.kept" (a name no later run removes); or what of the old
    // file could not be carried over: "cannot read its access ACL".
    const std::string& note() const { return note_; }

  private:
    std::string path_;
    int error_number_;
    std::string note_;
};

// One group of output files. Add a file, write its bytes into the returned stream, then Commit.
// Destroying a FileWriter that was not committed removes its temporaries and changes nothing.
class FileWriter {
  public:
    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens `path` for writing (a temporary beside it, or the device itself) and returns the
    // stream to write its bytes into. The stream throws FileWriteError when a write fails; it is
    // buffered, so a failure may only show at Commit. Throws FileWriteError when the path cannot
    // be written: a missing or read-only folder, a directory at the path, no free space, or a
    // path that names the same file as one added before, once links are followed (EINVAL).
    std::shared_ptr<Stream> Add(const std::string& path);

    // Writes out, fsyncs and closes every file, then renames all temporaries into place and
    // fsyncs their folders. Throws FileWriteError, naming the file that failed, with every old
    // file untouched and no temporary left (or, where an old file could not be put back, with a
    // note() saying where it is kept). Committing twice, or after a failure, does nothing.
    void Commit();

  private:
    struct Entry;
    void Discard() noexcept;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool done_ = false;
};

// Whether FileWriter writes `path` directly, as its bytes arrive (a device, a FIFO, a link into
// /proc such as /dev/stdout), rather than through a temporary renamed over it. False for a path
// it would refuse (a directory, a loop of links, one it cannot look up).
bool WritesDirectly(const std::string& path);

// Writes `bytes` as the whole content of `path`, the way FileWriter does. Throws FileWriteError.
void WriteFileWhole(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tocklet
