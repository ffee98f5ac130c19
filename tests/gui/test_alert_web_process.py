"""The alert's web process ends before the user has closed the window: the message then goes
to standard error and the process ends with status 1, not by a signal."""

import os
import signal
import time
import unittest

import guitest
from alert import AlertTest

# A library that, preloaded, makes the web process end at once.
WEB_PROCESS_EXITS = guitest._required("WEB_PROCESS_EXITS")


def children(pid):
    """The processes `pid` has started."""
    found = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return found
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(c) for c in f.read().split()]
        except FileNotFoundError:
            pass
    return found


def descendants(pid):
    """The processes `pid` has started, and theirs."""
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


class WebProcessEnds(AlertTest):

    def test_web_process_that_ends_at_start(self):
        app = self.app()
        extra = {"LD_PRELOAD": WEB_PROCESS_EXITS}
        if "ASAN_OPTIONS" in os.environ:
            # The sanitizers' runtime must otherwise come first in the launcher.
            extra["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
        result = app.run(display=self.xvfb.display, env=extra)
        self.expect_message_on_standard_error(app, result)

    def test_web_process_killed_while_the_alert_is_shown(self):
        app = self.app()
        process, window, _, _ = self.open_alert(app)
        # The alert program's web process.
        web = [c for c in descendants(process.pid) if command_name(c) == guitest.WEB_PROCESS_NAME]
        self.assertEqual(1, len(web), [(c, command_name(c)) for c in descendants(process.pid)])
        os.kill(web[0], signal.SIGKILL)
        result = app.finish(process)
        self.expect_message_on_standard_error(app, result)
        deadline = time.monotonic() + 10
        while self.xvfb.windows(guitest.ALERT_TITLE) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))


if __name__ == "__main__":
    unittest.main()
