// The two calls of FileWriter's group commit that a test must be able to make fail on demand:
// giving an old file a second name (link) and renaming (rename). Internal to the platform layer
// and its tests: not installed, not part of the API.
#pragma once

namespace tocklet::internal {

struct FileWriterCalls {
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
};

// What FileWriter calls: ::link and ::rename, unless a test has put others in their place.
extern FileWriterCalls file_writer_calls;

}  // namespace tocklet::internal
