/*
 * Starts one Xvfb server per test program. ensure makes a single attempt and hands the stored
 * failure text, or an empty text on success, to every later caller. On success it sets DISPLAY and
 * unsets WAYLAND_DISPLAY. Xvfb reports its display number through a pipe given to -displayfd. A
 * registered global environment terminates and reaps the server after all tests have run.
 */
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// serverPid stays -1 until a server is running. failure stays empty on success. tried limits the
// program to one attempt.
pid_t serverPid = -1;
std::string display;
std::string failure;
bool tried = false;

// Stops the server once every test has run.
class ServerStopper : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (serverPid > 0) {
            kill(serverPid, SIGTERM);
            int status = 0;
            // waitpid is retried while a signal interrupts it.
            while (waitpid(serverPid, &status, 0) < 0 && errno == EINTR) {
            }
            serverPid = -1;
        }
    }
};

::testing::Environment* const stopper = ::testing::AddGlobalTestEnvironment(new ServerStopper);

std::string startServer()
{
    int fds[2];
    if (pipe(fds) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        close(fds[0]);
        // The server's standard streams go to /dev/null so they cannot mix with test output.
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // Xvfb is told the descriptor number of the pipe's write end, which stays open across
        // exec.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        // If exec fails, the child exits with 127. The parent then reads end-of-file with an empty
        // number.
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child is gone. Otherwise
    // end-of-file would never arrive.
    close(fds[1]);
    // The server writes its display number and a line feed once it accepts connections.
    std::string number;
    char c = 0;
    for (;;) {
        const ssize_t got = read(fds[0], &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || c == '\n') {
            break;
        }
        number += c;
    }
    close(fds[0]);
    // An empty or non-numeric answer counts as failure, and the child is terminated and reaped.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        int status = 0;
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        return "Xvfb did not report a display number (is it installed?)";
    }
    serverPid = pid;
    display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return std::string();
}

}

namespace TestDisplay {

bool ensure(std::string& why)
{
    (void)stopper;
    // Only the first call tries to start the server. Later calls repeat its result.
    if (!tried) {
        tried = true;
        failure = startServer();
    }
    why = failure;
    return failure.empty();
}

}
