// The calls of FileWriter that a test must be able to make fail or wait on demand: giving an old
// file a second name (link), renaming (rename), setting an attribute of a new file
// (set_attribute) and locking a folder for a group's renames or a leftover to be swept (lock).
// Internal to the platform layer and its tests: not installed, not part of the API.
#pragma once

#include <sys/file.h>
#include <sys/xattr.h>

#include <cstddef>

namespace tocklet::internal {

struct FileWriterCalls {
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*set_attribute)(int fd, const char* name, const void* value, std::size_t size,
                         int flags) = ::fsetxattr;
    int (*lock)(int fd, int operation) = ::flock;
};

// What FileWriter calls: ::link, ::rename, ::fsetxattr and ::flock, unless a test has put others in
// their place.
extern FileWriterCalls file_writer_calls;

}  // namespace tocklet::internal
