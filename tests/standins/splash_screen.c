/*
 * A stand-in for a runtime's lib/libsplashscreen.so. Each entry appends one line naming itself
 * and what it received to the file named by the environment variable SPLASH_STANDIN_LOG:
 *
 *   SplashInit
 *   SplashLoadFile <file name>
 *   SplashSetFileJarName <file name> <jar name, or (null)>
 *
 * Built once with all three entries and once without each of them: SPLASH_WITHOUT set to 1, 2
 * or 3 leaves out SplashInit, SplashLoadFile or SplashSetFileJarName.
 */
#include <stdio.h>
#include <stdlib.h>

#ifndef SPLASH_WITHOUT
#define SPLASH_WITHOUT 0
#endif

static void record(const char* entry, const char* first, const char* second, int arguments) {
    const char* log = getenv("SPLASH_STANDIN_LOG");
    FILE* out = log == NULL ? NULL : fopen(log, "a");
    if (out == NULL) {
        return;
    }
    fputs(entry, out);
    if (arguments > 0) {
        fprintf(out, " %s", first == NULL ? "(null)" : first);
    }
    if (arguments > 1) {
        fprintf(out, " %s", second == NULL ? "(null)" : second);
    }
    fputc('\n', out);
    fclose(out);
}

#if SPLASH_WITHOUT != 1
void SplashInit(void) {
    record("SplashInit", NULL, NULL, 0);
}
#endif

#if SPLASH_WITHOUT != 2
int SplashLoadFile(const char* file) {
    record("SplashLoadFile", file, NULL, 1);
    return 1;
}
#endif

#if SPLASH_WITHOUT != 3
void SplashSetFileJarName(const char* file, const char* jar) {
    record("SplashSetFileJarName", file, jar, 2);
}
#endif
