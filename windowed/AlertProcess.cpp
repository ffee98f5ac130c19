#include "AlertProcess.h"

#include "AlertProgram.h"
#include "BrokenPipeGuard.h"
#include "WriteAll.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        reset();
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Both ends of the channel lie above the number the program's end takes in the program,
// so that placing it there never meets the other end, nor leaves it open on exec.
bool moveAboveChannel(Descriptor& end)
{
    if (end.get() > ALERT_CHANNEL) {
        return true;
    }
    const int moved = fcntl(end.get(), F_DUPFD_CLOEXEC, ALERT_CHANNEL + 1);
    end.reset(moved);
    return moved >= 0;
}

// The program gets standard output and error, the environment and the working directory;
// no other descriptor, signal disposition or blocked signal of the launcher's process.
int spawn(pid_t& pid, const std::string& program, const std::string& launcherName, int programEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0) {
        return error;
    }
    error = posix_spawnattr_init(&attributes);
    if (error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if ((error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) == 0
        && (error = posix_spawn_file_actions_adddup2(&actions, programEnd, ALERT_CHANNEL)) == 0
        && (error = posix_spawn_file_actions_addclosefrom_np(&actions, ALERT_CHANNEL + 1)) == 0
        && (error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0
        && (error = posix_spawnattr_setsigmask(&attributes, &none)) == 0
        && (error = posix_spawnattr_setsigdefault(&attributes, &all)) == 0) {
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(launcherName.c_str()), nullptr};
        error = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// The text, then the end of it. The program may end before it has read it all: the rest is
// dropped, and its end tells the outcome.
void sendText(int fd, const std::string& text)
{
    {
        const BrokenPipeGuard guard;
        writeAll(fd, text.data(), text.size());
    }
    shutdown(fd, SHUT_WR);
}

// The program's answer; 0 when it ended without one.
char receiveAnswer(int fd)
{
    char outcome = 0;
    for (;;) {
        const ssize_t got = recv(fd, &outcome, 1, 0);
        if (got == 1) {
            return outcome;
        }
        if (got == 0 || errno != EINTR) {
            return 0;
        }
    }
}

// How the program ended, for the debug file. A program that reaps every child of its
// process may have taken the status first.
std::string waitFor(pid_t pid)
{
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) {
        return "its status was taken by another waiter";
    }
    if (WIFSIGNALED(status)) {
        return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}

AlertProcess::Outcome AlertProcess::show(const std::string& program, const std::string& launcherName,
    const std::string& text, std::string& why)
{
    const std::string couldNotStart = "Could not start the alert program " + program + ": ";
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        why = couldNotStart + std::strerror(errno);
        return Outcome::NotShown;
    }
    Descriptor launcherEnd(ends[0]);
    Descriptor programEnd(ends[1]);
    if (!moveAboveChannel(launcherEnd) || !moveAboveChannel(programEnd)) {
        why = couldNotStart + std::strerror(errno);
        return Outcome::NotShown;
    }
    pid_t pid = 0;
    const int error = spawn(pid, program, launcherName, programEnd.get());
    programEnd.reset();
    if (error != 0) {
        why = couldNotStart + std::strerror(error);
        return Outcome::NotShown;
    }
    sendText(launcherEnd.get(), text);
    const char answer = receiveAnswer(launcherEnd.get());
    const std::string ended = waitFor(pid);
    if (answer == ALERT_CLOSED) {
        return Outcome::Closed;
    }
    if (answer == ALERT_TEXT_WRITTEN) {
        why = "The alert window could not be shown or ended before it was closed";
        return Outcome::TextWritten;
    }
    why = "The alert program " + program + " ended without showing the alert (" + ended + ")";
    return Outcome::NotShown;
}
