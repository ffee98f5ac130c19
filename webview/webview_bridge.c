/*
 * Drives one GTK window holding a WebKit view, with all state kept in the caller's WebWindow.
 * w_create only records the settings; w_init starts GTK, builds the window, a scrolled window and
 * the view, and connects signals that set ready, pageFailed and shouldExit. w_loop runs one
 * toolkit iteration and reports shouldExit, so the caller loops until it is 1. Page scripts call
 * window.external.invoke, whose text reaches invokeCallback through the "external" message
 * handler, and w_eval and w_inject_css first wait for a finished load.
 */
#include "webview_bridge.h"

#include <JavaScriptCore/JavaScript.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

// Maps window.external.invoke onto the WebKit script message handler named external, which w_init
// registers.
static const char* const EXTERNAL_SCRIPT =
    "window.external={invoke:function(x){window.webkit.messageHandlers.external.postMessage(x);}}";

// Loaded in place of a null or empty url; it is already percent-encoded.
static const char* const BLANK_PAGE =
    "data:text/html,%3C%21DOCTYPE%20html%3E%0A%3Chtml%20lang=%22en%22%3E%0A%3Chead%3E%3Cmeta%20charset=%22utf-8%22%3E"
    "%3Cmeta%20http-equiv=%22X-UA-Compatible%22%20content=%22IE=edge%22%3E%3C%2Fhead%3E%0A%3Cbody%3E%3Cdiv%20id=%22app"
    "%22%3E%3C%2Fdiv%3E%3Cscript%20type=%22text%2Fjavascript%22%3E%3C%2Fscript%3E%3C%2Fbody%3E%0A%3C%2Fhtml%3E";

// A function expression: w_inject_css appends ("css") to call it, and it adds a style element
// holding that text to the document head.
static const char* const CSS_INJECTOR =
    "(function(e){var t=document.createElement('style'),d=document.head||document.getElementsByTagName('head')[0];"
    "t.setAttribute('type','text/css'),t.styleSheet?t.styleSheet.cssText=e:t.appendChild(document.createTextNode(e)),"
    "d.appendChild(t)})";

// Fire and forget: with no cancellable or callback, neither the result nor a script error is
// reported.
static void run_script(struct WebWindow* window, const char* script)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_view_run_javascript(WEBKIT_WEB_VIEW(window->webView), script, NULL, NULL, NULL);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

static void wait_until_ready(struct WebWindow* window)
{
    // A page that failed never becomes ready.
    while (!window->ready && !window->shouldExit) {
        // Non-blocking iterations of the default context let the load and exit callbacks run and
        // set the flags this loop watches.
        g_main_context_iteration(NULL, FALSE);
    }
}

static void webview_load_changed_cb(WebKitWebView* webView, WebKitLoadEvent event, gpointer data)
{
    (void)webView;
    // Only a finished load sets ready and only w_init clears it, so later loads do not make w_eval
    // wait again.
    if (event == WEBKIT_LOAD_FINISHED) {
        ((struct WebWindow*)data)->ready = 1;
    }
}

static void page_failed(struct WebWindow* window)
{
    // After the user closed the window its end is no failure.
    if (!window->shouldExit) {
        // Both flags together end the loop, and create then returns -1.
        window->pageFailed = 1;
        window->shouldExit = 1;
    }
}

static gboolean webview_load_failed_cb(WebKitWebView* webView, WebKitLoadEvent event, gchar* uri, GError* error,
    gpointer data)
{
    (void)webView;
    (void)event;
    (void)uri;
    (void)error;
    page_failed((struct WebWindow*)data);
    // TRUE marks the failure handled, stopping further handlers for the signal.
    return TRUE;
}

static void webview_web_process_terminated_cb(WebKitWebView* webView, WebKitWebProcessTerminationReason reason,
    gpointer data)
{
    (void)webView;
    (void)reason;
    page_failed((struct WebWindow*)data);
}

// Destroy means the user closed the window: only shouldExit is set, so pageFailed stays 0 and
// page_failed ignores any later failure.
static void webview_desroy_cb(GtkWidget* widget, gpointer data)
{
    (void)widget;
    ((struct WebWindow*)data)->shouldExit = 1;
}

static gboolean webview_context_menu_cb(WebKitWebView* webView, GtkWidget* menu, GdkEvent* event,
    WebKitHitTestResult* hit, gpointer data)
{
    (void)webView;
    (void)menu;
    (void)event;
    (void)hit;
    (void)data;
    // TRUE suppresses the view's context menu; w_init connects this only when debug is off.
    return TRUE;
}

static void external_message_received_cb(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
    gpointer data)
{
    (void)manager;
    struct WebWindow* window = (struct WebWindow*)data;
    if (window->invokeCallback == NULL) {
        return;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_javascript_result_get_global_context(result);
    JSValueRef value = webkit_javascript_result_get_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSStringRef text = JSValueToStringCopy(context, value, NULL);
    if (text == NULL) {
        return;
    }
    // The maximum size counts the terminator, so the buffer always holds the text; it is freed
    // once the callback returns, so a callback that keeps the message must copy it.
    size_t size = JSStringGetMaximumUTF8CStringSize(text);
    char* message = g_malloc(size);
    JSStringGetUTF8CString(text, message, size);
    window->invokeCallback(window, message);
    JSStringRelease(text);
    g_free(message);
}

struct WebWindow* w_create(const char* title, const char* url, int width, int height, int resizable,
    w_invoke_cb callback)
{
    // Zero-filled, so the flags and widget pointers start at 0; title and url are kept as the
    // pointers given and must outlive the window.
    struct WebWindow* window = g_new0(struct WebWindow, 1);
    window->title = title;
    window->url = url;
    window->width = width;
    window->height = height;
    window->resizable = resizable;
    window->debug = 0;
    window->invokeCallback = callback;
    return window;
}

int w_init(struct WebWindow* window)
{
    if (!gtk_init_check(NULL, NULL)) {
        return -1;
    }
    window->ready = 0;
    window->shouldExit = 0;
    window->pageFailed = 0;

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window->window), window->title);
    window->scrolledWindow = gtk_scrolled_window_new(NULL, NULL);
    gtk_container_add(GTK_CONTAINER(window->window), window->scrolledWindow);
    if (window->resizable) {
        gtk_window_set_default_size(GTK_WINDOW(window->window), window->width, window->height);
    } else {
        /* Asked of the window's content: a window that draws its own title bar and
           shadow (GTK on Wayland) would count them in a size asked of itself. */
        gtk_widget_set_size_request(window->scrolledWindow, window->width, window->height);
    }
    gtk_window_set_resizable(GTK_WINDOW(window->window), window->resizable != 0);
    gtk_window_set_position(GTK_WINDOW(window->window), GTK_WIN_POS_CENTER);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The handler is registered before the view is made from this manager, so the first page can
    // already post messages.
    webkit_user_content_manager_register_script_message_handler(manager, "external");
    g_signal_connect(manager, "script-message-received::external", G_CALLBACK(external_message_received_cb), window);
    // Defines window.external in every page this view loads, not only in the
    // document that happens to be current when the window is shown.
    WebKitUserScript* external = webkit_user_script_new(EXTERNAL_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, external);
    webkit_user_script_unref(external);

    window->webView = webkit_web_view_new_with_user_content_manager(manager);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(window->webView),
        window->url == NULL || window->url[0] == '\0' ? BLANK_PAGE : window->url);
    g_signal_connect(window->webView, "load-changed", G_CALLBACK(webview_load_changed_cb), window);
    g_signal_connect(window->webView, "load-failed", G_CALLBACK(webview_load_failed_cb), window);
    g_signal_connect(window->webView, "web-process-terminated", G_CALLBACK(webview_web_process_terminated_cb), window);
    gtk_container_add(GTK_CONTAINER(window->scrolledWindow), window->webView);

    // w_create sets debug to 0, so console output and developer tools appear only when a caller
    // sets it before w_init.
    if (window->debug) {
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(window->webView));
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
        webkit_settings_set_enable_developer_extras(settings, TRUE);
    } else {
        g_signal_connect(window->webView, "context-menu", G_CALLBACK(webview_context_menu_cb), window);
    }
    gtk_widget_show_all(window->window);
    // Also defines window.external in the document current now, alongside the user script that
    // covers each later document.
    run_script(window, EXTERNAL_SCRIPT);
    g_signal_connect(window->window, "destroy", G_CALLBACK(webview_desroy_cb), window);
    return 0;
}

int w_loop(struct WebWindow* window, int blocking)
{
    gtk_main_iteration_do(blocking);
    return window->shouldExit;
}

int w_eval(struct WebWindow* window, const char* script)
{
    wait_until_ready(window);
    run_script(window, script);
    return 0;
}

char* w_escape_css(const char* css)
{
    size_t length = strlen(css);
    // Each byte becomes at most four characters (\xNN), plus one for the terminator, and the zero
    // fill ends the text. Example: "a<b" needs 13 bytes and becomes a\x3cb.
    char* escaped = g_try_malloc0(length * 4 + 1);
    if (escaped == NULL) {
        return NULL;
    }
    char* out = escaped;
    for (const unsigned char* in = (const unsigned char*)css; *in != '\0'; ++in) {
        if (*in < 0x20 || *in >= 0x80 || strchr("<>\\'\"", *in) != NULL) {
            out += sprintf(out, "\\x%02x", *in);
        } else {
            *out++ = (char)*in;
        }
    }
    return escaped;
}

int w_inject_css(struct WebWindow* window, const char* css)
{
    char* escaped = w_escape_css(css);
    if (escaped == NULL) {
        return -1;
    }
    // The injector, the two characters (" before the CSS, ") after it and the terminator; escaped
    // "a" gives CSS_INJECTOR("a").
    size_t size = strlen(CSS_INJECTOR) + 2 + strlen(escaped) + 2 + 1;
    char* script = g_try_malloc0(size);
    if (script == NULL) {
        g_free(escaped);
        return -1;
    }
    snprintf(script, size, "%s(\"%s\")", CSS_INJECTOR, escaped);
    g_free(escaped);
    w_eval(window, script);
    g_free(script);
    return 0;
}

void w_set_title(struct WebWindow* window, const char* title)
{
    gtk_window_set_title(GTK_WINDOW(window->window), title);
}

void w_set_fullscreen(struct WebWindow* window, int fullscreen)
{
    if (fullscreen) {
        gtk_window_fullscreen(GTK_WINDOW(window->window));
    } else {
        gtk_window_unfullscreen(GTK_WINDOW(window->window));
    }
}

void w_terminate(struct WebWindow* window)
{
    // Only the flag is set; w_loop reports it once its current iteration returns.
    window->shouldExit = 1;
}

void w_exit(struct WebWindow* window)
{
    (void)window;
}
