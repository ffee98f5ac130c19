/* Preloaded into the windowed launcher and its alert program: the X server seems to go away at the moment the
   process asks it about the extension named by LOSE_DISPLAY_AT (for example "MIT-SHM"),
   whether through Xlib or through xcb, as when the server ends just then. The connection
   is shut down before the answer is read, so the asker sees what a dead server gives.
   The web view's own processes run as usual. With EXIT_HANDLER_USES_DISPLAY set, the
   process that talks to the display also gets an exit handler that waits for a thread using
   it. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

/* The real functions are looked up by name in the libraries the process has loaded. */
static void* real_function(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle != NULL ? dlsym(handle, name) : NULL;
}

static int in_web_view_process(void)
{
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return 0;
    }
    exe[length] = '\0';
    const char* name = strrchr(exe, '/');
    return strncmp(name != NULL ? name + 1 : exe, "WebKit", 6) == 0;
}

static int lose_display_here(const char* name, int length)
{
    const char* wanted = in_web_view_process() ? NULL : getenv("LOSE_DISPLAY_AT");
    if (getenv("LOSE_DISPLAY_TRACE") != NULL) {
        fprintf(stderr, "asked for %.*s\n", length, name);
    }
    return wanted != NULL && (int)strlen(wanted) == length && memcmp(wanted, name, (size_t)length) == 0;
}

/* With EXIT_HANDLER_USES_DISPLAY set, the process gets an exit handler like a GL library's: it
   waits for a thread of its own that talks to the process's display. */
static Display* display_at_exit = NULL;

static void* use_display(void* unused)
{
    (void)unused;
    void (*lock)(Display*) = (void (*)(Display*))real_function("libX11.so.6", "XLockDisplay");
    void (*unlock)(Display*) = (void (*)(Display*))real_function("libX11.so.6", "XUnlockDisplay");
    lock(display_at_exit);
    unlock(display_at_exit);
    return NULL;
}

static void wait_for_a_thread_using_the_display(void)
{
    pthread_t thread;
    if (pthread_create(&thread, NULL, use_display, NULL) == 0) {
        pthread_join(thread, NULL);
    }
}

static void remember_display_for_exit(Display* display)
{
    if (display_at_exit == NULL && getenv("EXIT_HANDLER_USES_DISPLAY") != NULL && !in_web_view_process()) {
        display_at_exit = display;
        atexit(wait_for_a_thread_using_the_display);
    }
}

Bool XQueryExtension(Display* display, const char* name, int* opcode, int* event, int* error)
{
    static Bool (*real)(Display*, const char*, int*, int*, int*) = NULL;
    if (real == NULL) {
        real = (Bool (*)(Display*, const char*, int*, int*, int*))real_function("libX11.so.6", "XQueryExtension");
    }
    remember_display_for_exit(display);
    if (lose_display_here(name, (int)strlen(name))) {
        shutdown(ConnectionNumber(display), SHUT_RDWR);
    }
    return real(display, name, opcode, event, error);
}

static void shut_down(xcb_connection_t* connection)
{
    static int (*descriptor)(xcb_connection_t*) = NULL;
    if (descriptor == NULL) {
        descriptor = (int (*)(xcb_connection_t*))real_function("libxcb.so.1", "xcb_get_file_descriptor");
    }
    shutdown(descriptor(connection), SHUT_RDWR);
}

static unsigned int doomed_sequence = 0;

xcb_query_extension_cookie_t xcb_query_extension(xcb_connection_t* connection, uint16_t length, const char* name)
{
    static xcb_query_extension_cookie_t (*real)(xcb_connection_t*, uint16_t, const char*) = NULL;
    if (real == NULL) {
        real = (xcb_query_extension_cookie_t (*)(xcb_connection_t*, uint16_t, const char*))real_function("libxcb.so.1", "xcb_query_extension");
    }
    const xcb_query_extension_cookie_t cookie = real(connection, length, name);
    if (lose_display_here(name, length)) {
        doomed_sequence = cookie.sequence;
    }
    return cookie;
}

xcb_query_extension_reply_t* xcb_query_extension_reply(xcb_connection_t* connection,
    xcb_query_extension_cookie_t cookie, xcb_generic_error_t** error)
{
    static xcb_query_extension_reply_t* (*real)(xcb_connection_t*, xcb_query_extension_cookie_t, xcb_generic_error_t**) = NULL;
    if (real == NULL) {
        real = (xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_query_extension_cookie_t, xcb_generic_error_t**))real_function("libxcb.so.1", "xcb_query_extension_reply");
    }
    if (doomed_sequence != 0 && cookie.sequence == doomed_sequence) {
        shut_down(connection);
    }
    return real(connection, cookie, error);
}
