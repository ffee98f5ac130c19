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

    // 0 once the user has closed the window, -1 when no window can be opened.
    int show(std::string msg);

    // The page with the message in place of its placeholder, HTML-escaped.
    static std::string fillTemplate(const std::string& msg);

private:
    WebViewBase* view = nullptr;
};

// The module's entry for the windowed launcher, which opens this module only when
// it has an error to show.
extern "C" int webview_show_alert(const char* text);
