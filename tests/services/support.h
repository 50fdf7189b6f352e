#pragma once
// Helpers shared by the service tests: scratch folders, child processes, running busgame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the test temp dir, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "busgame-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs `body` in a forked child. Its exit code is 0 when body returns, 1 when it throws; it
// never returns into the test framework.
inline pid_t fork_child(const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    return pid;
}

inline int wait_exit_code(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `step(i)` for i = 0, 1, ... in a child, which reports each finished step over a pipe.
// The child is killed with SIGKILL once `kill_after` steps are acknowledged. Returns the
// acknowledged steps, including any that arrived after the kill was sent.
inline std::vector<int> acknowledged_until_killed(const std::function<void(int)>& step, int kill_after) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork_child([&] {
        close(fds[0]);
        for (int i = 0; i < 1000000; ++i) {
            step(i);
            if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) return;
        }
    });
    close(fds[1]);
    std::vector<int> acked;
    int i;
    while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
        acked.push_back(i);
        if (static_cast<int>(acked.size()) == kill_after) kill(pid, SIGKILL);
    }
    close(fds[0]);
    EXPECT_EQ(wait_exit_code(pid), 128 + SIGKILL) << "the child ended before it was killed";
    return acked;
}

struct RunResult {
    int code = -1;
    std::string out, err;
};

// Runs a program with an argument list, its output captured through files.
inline RunResult run(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
    std::string out_file = (scratch / "run.out").string(), err_file = (scratch / "run.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    RunResult r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        r.code = wait_exit_code(pid);
    posix_spawn_file_actions_destroy(&actions);
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

} // namespace test
