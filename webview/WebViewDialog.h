#pragma once

#include <string>

class WebViewBase;

extern const char* dialogTemplate1;

// The HTML alert: one message, an information icon and two buttons that both
// dismiss it, in a fixed 705 by 182 window.
class WebViewDialog {
public:
    WebViewDialog() = default;
    virtual ~WebViewDialog() = default;

    // 0 once the user has closed the window, -1 when no window can be opened or its
    // page failed before that.
    int show(std::string msg);

    // The page with the message in place of its placeholder, HTML-escaped.
    static std::string fillTemplate(const std::string& msg);

private:
    WebViewBase* view = nullptr;
};
