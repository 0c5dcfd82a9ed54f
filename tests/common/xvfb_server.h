#pragma once
// An Xvfb of a test's own, on a display number that the server picks itself
// (-displayfd), stopped by its process id when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/child_start.h"

extern char** environ;

class xvfb_server {
public:
    // screens: one "WxHxD" text per screen; xinerama joins them; with
    // dies_with_test the server is killed when the test process ends, however
    // it ends (make it from the thread that lives longest).
    explicit xvfb_server(const std::vector<std::string>& screens = {"1280x1024x24"}, bool xinerama = false,
                         bool dies_with_test = false)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
        for (size_t i = 0; i < screens.size(); i++) {
            args.push_back("-screen");
            args.push_back(std::to_string(i));
            args.push_back(screens[i]);
        }
        // -noreset: the server would reset whenever its last client leaves
        // (a program run of the case ending, a probe of the test closing its
        // connection) and refuse the next connection meanwhile.
        // -r: no key repeats. A key's press and release come from the test
        // tool apart; on a loaded machine they can come more than the repeat
        // delay apart, and the server would add presses of its own (a menu
        // walk going one item too far).
        args.insert(args.end(), {"+extension", "GLX", "+render", "-noreset", "-r"});
        if (xinerama)
            args.push_back("+xinerama");
        if (dies_with_test) {
            pid_ = qvk_e2e::start_child(args, qvk_e2e::our_environment(), "", "/dev/null", fds[1]);
        } else {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
                pid_ = 0;
            posix_spawn_file_actions_destroy(&actions);
        }
        close(fds[1]);
        // The server writes its display number once it listens; a server that
        // dies closes the pipe, so the wait is long only for a slow start (a
        // loaded machine took more than 10 s).
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        while (pid_ && poll(&p, 1, 120000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~xvfb_server()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    xvfb_server(const xvfb_server&) = delete;
    xvfb_server& operator=(const xvfb_server&) = delete;

    // ":N", or empty when the server could not be started.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};
