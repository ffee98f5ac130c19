#pragma once

// Plain functions that drive one GTK window holding a WebKit web view. Every call
// runs on the thread that called w_init.

#include <gtk/gtk.h>

#ifdef __cplusplus
extern "C" {
#endif

struct WebWindow;
typedef void (*w_invoke_cb)(struct WebWindow* window, const char* message);

struct WebWindow {
    const char* url;
    const char* title;
    int width;
    int height;
    int resizable;
    int debug;
    w_invoke_cb invokeCallback;
    int ready;
    GtkWidget* window;
    GtkWidget* scrolledWindow;
    GtkWidget* webView;
    int shouldExit;
    // Set when the page could not be shown or its web process ended while the window
    // was open; the loop then ends as if the window had closed.
    int pageFailed;
};

struct WebWindow* w_create(const char* title, const char* url, int width, int height, int resizable,
    w_invoke_cb callback);
int w_init(struct WebWindow* window);
int w_loop(struct WebWindow* window, int blocking);
int w_eval(struct WebWindow* window, const char* script);
int w_inject_css(struct WebWindow* window, const char* css);
void w_set_title(struct WebWindow* window, const char* title);
void w_set_fullscreen(struct WebWindow* window, int fullscreen);
void w_terminate(struct WebWindow* window);
void w_exit(struct WebWindow* window);

// Escapes CSS text for a double-quoted script string (each byte below 0x20, from
// 0x80 up, and < > \ ' " becomes \xNN). Returns a g_malloc'd text.
char* w_escape_css(const char* css);

#ifdef __cplusplus
}
#endif
