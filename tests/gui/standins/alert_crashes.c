/* Laid beside the windowed launcher in place of its alert program: it reads the text it is
   given and crashes, before it has answered. */
#include <signal.h>
#include <unistd.h>

int main(void)
{
    char buffer[4096];
    while (read(3, buffer, sizeof buffer) > 0) {
    }
    raise(SIGSEGV);
    return 0;
}
