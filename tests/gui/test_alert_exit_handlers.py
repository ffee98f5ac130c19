"""The launcher's end after the alert's display went away is an end of the process like the one
after a closed window: once the JVM's shutdown is done, the exit handlers of the program's own
libraries run, so that what they still hold reaches its files."""

import os
import re
import unittest

from test_alert_display_lost import Road
from test_alert_glib_log import OnServersOfTheirOwn

UNFLUSHED_AT_EXIT = "guitest.app.UnflushedAtExit"
# Large, so that the end has a good deal to write.
DATA_SIZE = 50 << 20


class ExitHandlersAfterTheDisplayIsLost(OnServersOfTheirOwn):
    """The program's JNI library keeps a C++ stream with an unflushed tail in a static object and
    has an atexit handler that appends a line to the record; the X server, or the compositor, is
    killed once the alert is up. The stream's file ends up whole and the handler's line follows
    the shutdown hook's. A couple of runs on each."""

    road = Road("main threw", detail="Error occured while calling main method in Java class "
                                     "guitest/app/UnflushedAtExit",
                record_after="hook ran\nexit handler ran\n")

    def test_the_exit_handlers_run(self):
        for desktop in ("X", "Wayland"):
            for run in (1, 2):
                with self.subTest(desktop, run=run):
                    app = self.program_app(UNFLUSHED_AT_EXIT)
                    record = os.path.join(app.root, "record.txt")
                    data = os.path.join(app.root, "data.bin")
                    process, server, _, _ = self.open_on(desktop, app, record, data,
                                                         str(DATA_SIZE))
                    # The tail is still in the stream's buffer while the alert is up.
                    written = re.search(r"^on disk before the end: (\d+)$", app.stdout_so_far(),
                                        re.MULTILINE)
                    self.assertIsNotNone(written, app.stdout_so_far())
                    self.assertLess(int(written.group(1)), DATA_SIZE)
                    server.kill()
                    result = app.finish(process)
                    self.assertEqual(DATA_SIZE, os.path.getsize(data), result)
                    self.assertEndedWell(self.road, app, record, result)
                    self.assertMessageOnce(self.road, app, result)


if __name__ == "__main__":
    unittest.main()
