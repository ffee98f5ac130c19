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


def descendants(pid):
    """(pid, command name) of the processes `pid` has started, and of theirs."""
    table = guitest.processes()
    found, parents = [], {pid}
    while True:
        more = [(child, name) for child, name, _, parent, _ in table
                if parent in parents and (child, name) not in found]
        if not more:
            return found
        found += more
        parents.update(child for child, _ in more)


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
        started = descendants(process.pid)
        web = [child for child, name in started if name == guitest.WEB_PROCESS_NAME]
        self.assertEqual(1, len(web), started)
        os.kill(web[0], signal.SIGKILL)
        result = app.finish(process)
        self.expect_message_on_standard_error(app, result)
        deadline = time.monotonic() + 10
        while self.xvfb.windows(guitest.ALERT_TITLE) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))


if __name__ == "__main__":
    unittest.main()
