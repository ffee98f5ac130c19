#pragma once

#include <functional>
#include <string>

// Runs an HTML text as a window on the calling thread until it is closed. Page
// messages reach handlers bound by name; tasks queued from any thread run on the
// window's thread, one per toolkit iteration.
class WebViewBase {
public:
    WebViewBase();
    explicit WebViewBase(std::function<void()> worker);
    virtual ~WebViewBase();

    // 0 once the window has closed, -1 when the toolkit cannot be initialised or the
    // page could not be shown or its process ended before the window was closed.
    int create(std::string title, std::string html, int width, int height, int resizable);
    void bind(std::string name, void (*handler)(void*, const char*));
    static void eval(void* window, std::string script);
    static void asyncExec(std::function<void(void*)> task);
    static void close();

private:
    bool hasWorker;
    std::function<void()> worker;
};

void cb_base(void* window, const char* message);
std::string url_encode(const std::string& text);
