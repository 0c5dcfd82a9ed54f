#pragma once
// Starting a child process for the end-to-end tests: its folder, its
// environment and its output file are set before it runs, and it dies with
// the test process, however that ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qvk_e2e {

// This process's environment, one "NAME=value" text an entry.
inline std::vector<std::string> our_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    return env;
}

// Starts a program (PATH lookup) with its arguments and environment, in a
// folder (empty: ours), with its standard input from /dev/null and its output
// and error to a file (its error to a file of its own when `error_output` is
// given); only the standard streams (and `keep_fd`) stay open in it, and it
// is killed when the test process ends. The process id, or 0.
inline pid_t start_child(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& cwd, const std::string& output, int keep_fd = -1,
                         const std::string& error_output = "")
{
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env;
    std::vector<char*> envp;
    for (std::string& s : e)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid < 0 ? 0 : pid;
    // The child: nothing but async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = error_output.empty() ? out : open(error_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd)
            close(fd);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace qvk_e2e
