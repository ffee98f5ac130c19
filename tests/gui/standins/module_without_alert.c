/* Stand-in for launcher-webview.so: a shared library that loads but has no webview_show_alert. */
int launcher_test_module_loaded(void)
{
    return 1;
}
