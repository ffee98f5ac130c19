/* Preloaded into the windowed launcher and everything it starts: the web view's own web
   process ends at once, before it has told the launcher anything, as it does when its
   graphics stack or sandbox fails. Every other program runs as usual. */
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void end_web_process(void)
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return;
    }
    exe[length] = '\0';
    const char* name = strrchr(exe, '/');
    if (strcmp(name != NULL ? name + 1 : exe, "WebKitWebProcess") == 0) {
        _exit(1);
    }
}
