// The module exports webview_show_alert from WebViewDialog.
