// The windowed launcher shows its errors in the HTML alert. The window libraries
// are opened only here, when there is an error to show, so a launch that succeeds
// never pays for loading them; when they cannot be loaded or no display can be
// opened, the text goes to standard error so that it is never lost.
#include "ErrHandler.h"

#include "BrokenPipeGuard.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const WEBVIEW_MODULE = "launcher-webview.so";

std::string executableFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    path[length] = '\0';
    std::string text(path);
    return text.substr(0, text.rfind('/'));
}

bool showAlert(const std::string& text)
{
    const std::string module = executableFolder() + "/" + WEBVIEW_MODULE;
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    using ShowAlert = int (*)(const char*);
    const auto show = reinterpret_cast<ShowAlert>(dlsym(handle, "webview_show_alert"));
    return show != nullptr && show(text.c_str()) == 0;
}

}

void ErrHandler::display(const std::string& text)
{
    try {
        if (showAlert(text)) {
            return;
        }
    } catch (...) {
    }
    const BrokenPipeGuard guard;
    std::fwrite(text.c_str(), 1, std::strlen(text.c_str()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
