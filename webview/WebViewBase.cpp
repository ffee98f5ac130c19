/*
 * Runs one webview window through the bridge functions, with its state in file-scope globals that
 * every instance shares: the current window, a mutex-guarded task queue and the name-to-handler
 * map. create encodes the HTML as a data URL, starts the window and the optional worker, then
 * alternates one toolkit iteration with at most one queued task until the window asks to exit.
 * Page messages travel through invokeBase to cb_base, which picks the handler by the whole message
 * text.
 */
#include "WebViewBase.h"

#include "webview_bridge.h"

#include <map>
#include <mutex>
#include <queue>
#include <thread>

namespace {

WebWindow* w = nullptr;
std::queue<std::function<void(void*)>> event;
std::mutex eventMutex;
// emplace keeps the first handler bound to a name, so binding the same name again changes nothing.
std::map<std::string, void (*)(void*, const char*)> callbacks;

void invokeBase(WebWindow* window, const char* message)
{
    cb_base(window, message);
}

// The task leaves the queue under the lock but runs after the lock is released, so a running task
// may queue others without deadlocking.
bool takeTask(std::function<void(void*)>& task)
{
    std::lock_guard<std::mutex> lock(eventMutex);
    if (event.empty()) {
        return false;
    }
    task = std::move(event.front());
    event.pop();
    return true;
}

}

WebViewBase::WebViewBase()
    : hasWorker(false)
{
}

WebViewBase::WebViewBase(std::function<void()> worker)
    : hasWorker(true)
    , worker(std::move(worker))
{
}

WebViewBase::~WebViewBase() = default;

int WebViewBase::create(std::string title, std::string html, int width, int height, int resizable)
{
    // Example: "<b>" becomes "data:text/html,%3Cb%3E".
    const std::string url = "data:text/html," + url_encode(html);
    w = w_create(title.c_str(), url.c_str(), width, height, resizable, &invokeBase);
    if (w_init(w) != 0) {
        return -1;
    }
    std::thread workerThread;
    if (hasWorker) {
        workerThread = std::thread(worker);
    }
    // Each turn blocks for one toolkit event, so a task queued from another thread waits for the
    // next event unless the queuer wakes the main context, as the dialog's dismiss does.
    while (w_loop(w, 1) == 0) {
        std::function<void(void*)> task;
        if (takeTask(task)) {
            try {
                task(w);
            } catch (...) {
                // A failing task must not take the window down.
            }
        }
    }
    w_exit(w);
    // The worker is joined only after the loop ends, so create does not return before the worker
    // does.
    if (workerThread.joinable()) {
        workerThread.join();
    }
    return w->pageFailed ? -1 : 0;
}

void WebViewBase::bind(std::string name, void (*handler)(void*, const char*))
{
    callbacks.emplace(std::move(name), handler);
}

void WebViewBase::eval(void* window, std::string script)
{
    w_eval(static_cast<WebWindow*>(window), script.c_str());
}

void WebViewBase::asyncExec(std::function<void(void*)> task)
{
    std::lock_guard<std::mutex> lock(eventMutex);
    event.push(std::move(task));
}

void WebViewBase::close()
{
    asyncExec([](void* window) { w_terminate(static_cast<WebWindow*>(window)); });
}

void cb_base(void* window, const char* message)
{
    // The whole message is the key: "conferma" matches a handler bound to that name, while any
    // text with no bound name is dropped.
    const auto bound = callbacks.find(message);
    if (bound != callbacks.end()) {
        bound->second(window, message);
    }
}

std::string url_encode(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}
