#include "WebViewDialog.h"

#include "WebViewBase.h"

#include <glib.h>

namespace {

const std::string PLACEHOLDER = "$$replace";

std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Both buttons dismiss the alert; the error path then ends the process. The wake-up
// lets the loop see the queued close without waiting for another toolkit event.
void dismiss(void*, const char*)
{
    WebViewBase::close();
    g_main_context_wakeup(nullptr);
}

}

std::string WebViewDialog::fillTemplate(const std::string& msg)
{
    const std::string text = escapeHtml(msg);
    std::string page = dialogTemplate1;
    for (std::string::size_type at = page.find(PLACEHOLDER); at != std::string::npos;
         at = page.find(PLACEHOLDER, at + text.size())) {
        page.replace(at, PLACEHOLDER.size(), text);
    }
    return page;
}

int WebViewDialog::show(std::string msg)
{
    const std::string page = fillTemplate(msg);
    view = new WebViewBase();
    view->bind("conferma", &dismiss);
    view->bind("annulla", &dismiss);
    return view->create("Minimal example", page, 705, 182, 0);
}
