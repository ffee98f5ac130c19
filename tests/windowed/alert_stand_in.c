/* Started by the tests in place of the alert program. Its one argument, which the launcher
   fills with its own file name, says what to do here: "<answer> <report file>", where
   <answer> is C or W (answered once the text has been read), "exit-<n>" (ends with status n
   without an answer), "kill" (kills itself) or "leave" (ends at once without reading). Before
   it answers it writes to the report file what it found: the text, then, after a line
   "--", its open descriptors with their targets, its blocked and ignored signals and its
   working directory. */
#define _GNU_SOURCE
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void report(const char* path, const char* text, size_t size)
{
    FILE* out = fopen(path, "wb");
    if (out == NULL) {
        return;
    }
    fwrite(text, 1, size, out);
    fputs("\n--\n", out);
    DIR* fds = opendir("/proc/self/fd");
    struct dirent* entry;
    while (fds != NULL && (entry = readdir(fds)) != NULL) {
        if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(fds) || atoi(entry->d_name) == fileno(out)) {
            continue;
        }
        char link[300];
        char target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
        const ssize_t length = readlink(link, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        fprintf(out, "fd %s %s\n", entry->d_name, strncmp(target, "socket:", 7) == 0 ? "socket" : target);
    }
    if (fds != NULL) {
        closedir(fds);
    }
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "SigBlk:", 7) == 0 || strncmp(line, "SigIgn:", 7) == 0) {
            fputs(line, out);
        }
    }
    if (status != NULL) {
        fclose(status);
    }
    char cwd[4096];
    fprintf(out, "cwd %s\n", getcwd(cwd, sizeof cwd) != NULL ? cwd : "?");
    fclose(out);
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "leave") == 0) {
        return 0;
    }
    size_t size = 0;
    size_t capacity = 1 << 16;
    char* text = malloc(capacity);
    ssize_t got;
    while (text != NULL && (got = read(3, text + size, capacity - size)) > 0) {
        size += (size_t)got;
        if (size == capacity) {
            capacity *= 2;
            text = realloc(text, capacity);
        }
    }
    if (strcmp(mode, "kill") == 0) {
        raise(SIGKILL);
    }
    if (strncmp(mode, "exit-", 5) == 0) {
        return atoi(mode + 5);
    }
    if ((mode[0] == 'C' || mode[0] == 'W') && mode[1] == ' ') {
        report(mode + 2, text, size);
        send(3, mode, 1, MSG_NOSIGNAL);
    }
    return 0;
}
