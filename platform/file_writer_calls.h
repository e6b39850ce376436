// The calls of FileWriter that a test must be able to make fail on demand: giving an old file a
// second name (link), renaming (rename) and setting an attribute of a new file (set_attribute).
// Internal to the platform layer and its tests: not installed, not part of the API.
#pragma once

#include <sys/xattr.h>

#include <cstddef>

namespace tocklet::internal {

struct FileWriterCalls {
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*set_attribute)(int fd, const char* name, const void* value, std::size_t size,
                         int flags) = ::fsetxattr;
};

// What FileWriter calls: ::link, ::rename and ::fsetxattr, unless a test has put others in their
// place.
extern FileWriterCalls file_writer_calls;

}  // namespace tocklet::internal
