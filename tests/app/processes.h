// Programs started by the on-screen tests: the clock, the X server it draws on, and the short-lived
// clients (xdotool, xwd, import) that look at it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace tocklet::testing {

// Where the app tests leave their logs and pictures.
inline std::string OutputPath(const std::string& name) {
    return std::string(TOCKLET_BINARY_DIR) + "/tests/app/" + name;
}

// Where a started program's output goes: standard output to `out`, standard error to `err`
// (appended to when `append_err`), and `extra_fd`, when not -1, as descriptor 3.
struct SpawnFiles {
    std::string out = "/dev/null";
    std::string err = "/dev/null";
    bool append_err = false;
    int extra_fd = -1;
};

// Starts argv with `env` added to this process's environment (replacing variables of the same
// name), standard input from /dev/null. Returns its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const SpawnFiles& files = {}) {
    std::vector<std::string> strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('=')))) strings.push_back(entry);
    }
    for (const auto& [k, v] : env)
        strings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(),
                                     O_WRONLY | O_CREAT | (files.append_err ? O_APPEND : O_TRUNC),
                                     0644);
    if (files.extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, files.extra_fd, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits up to `timeout` for the process to end; its exit status (as waitpid gives it) or none.
inline std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends the process unless it has ended already. Only a child not yet waited for is signalled: a
// pid that was waited for may since name another program.
inline void KillIfRunning(pid_t pid) {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Runs a program to its end (at most 20 s) and returns its exit code, with standard output in
// `out` and standard error in `err_file` (appended to); -1 when it could not start or ran too
// long. Its output passes through a file named by this process, as the tests may run side by
// side.
inline int RunToEnd(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env, std::string* out = nullptr,
                    const std::string& err_file = "/dev/null") {
    const std::string out_path = OutputPath("run." + std::to_string(getpid()) + ".out");
    const pid_t pid = Spawn(argv, env, {out_path, err_file, true});
    if (pid < 0) return -1;
    const auto status = WaitFor(pid, std::chrono::seconds(20));
    if (!status) {
        KillIfRunning(pid);
        return -1;
    }
    if (out) *out = Slurp(out_path);
    std::remove(out_path.c_str());
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// An Xvfb server of its own with one screen of `screen` ("WxHxD"), on the display number it
// picks, gone with the object; its messages in `log`. The server is told not to reset when its
// last client leaves: the tests poll it with short-lived clients (xdotool, xwd) while the clock
// starts, and a connection that comes in while the server resets is refused, which the clock
// reports as a display it cannot reach. A slow start (a sanitizer build) left many such moments.
class VirtualDisplay {
  public:
    VirtualDisplay(const std::string& screen, const std::string& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn(
            {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"}, {},
            {"/dev/null", log, false, fds[1]});
        close(fds[1]);
        // Xvfb writes its display number to the descriptor once it accepts clients.
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }
    // Ends the server, with it every connection to it.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!WaitFor(pid_, std::chrono::seconds(5))) KillIfRunning(pid_);
        pid_ = -1;
    }
    // ":N", or "" when the server did not start.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace tocklet::testing
