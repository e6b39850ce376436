// Running a built program as a user would, through the shell, and collecting what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_files.h"

namespace tocklet::testing {

// What a run left: its exit status (-1 when it did not exit, killed by a signal) and what it
// wrote on standard output and standard error.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the shell command `command` (any quoting, "cd" or input redirection already in it) with
// standard output to `folder`/stdout and standard error to `folder`/stderr, and reads both back.
// With `out` given, standard output goes there instead (a device such as /dev/full) and `out` of
// the result is "".
inline ToolRun RunCommand(const std::string& command, const std::filesystem::path& folder,
                          const std::filesystem::path& out = {}) {
    const std::filesystem::path out_file = out.empty() ? folder / "stdout" : out;
    const std::filesystem::path err_file = folder / "stderr";
    const int raw = std::system(
        (command + " >'" + out_file.string() + "' 2>'" + err_file.string() + "'").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out.empty() ? Slurp(out_file) : "",
            Slurp(err_file)};
}

}  // namespace tocklet::testing
