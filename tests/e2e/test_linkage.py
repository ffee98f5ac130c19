"""The console launcher needs only the C library, the dynamic linker, the dynamic-loading library
and the stack-unwinding library at run time."""

import os
import re
import struct
import subprocess
import unittest

from harness import LAUNCHER, RUNNER, SANITIZED

ALLOWED = re.compile(r"(linux-vdso|linux-gate|ld-linux[-\w.]*|libc|libdl|libgcc_s)\.so[.\d]*")


def interpreter_of(path):
    """The program interpreter (PT_INTERP) named in an ELF executable."""
    with open(path, "rb") as f:
        data = f.read()
    wide = data[4] == 2
    if wide:
        phoff, = struct.unpack_from("<Q", data, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    else:
        phoff, = struct.unpack_from("<I", data, 0x1C)
        phentsize, phnum = struct.unpack_from("<HH", data, 0x2A)
    for i in range(phnum):
        at = phoff + i * phentsize
        kind, = struct.unpack_from("<I", data, at)
        if kind == 3:
            offset, size = (struct.unpack_from("<QxxxxxxxxxxxxxxxxQ", data, at + 8) if wide
                            else struct.unpack_from("<IxxxxxxxxI", data, at + 4))
            return data[offset:offset + size].rstrip(b"\0").decode()
    raise AssertionError("%s names no program interpreter" % path)


def needed_libraries(path):
    """The libraries the dynamic linker loads for the program, as ldd lists them."""
    listing = subprocess.run(["ldd", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             universal_newlines=True)
    if listing.returncode != 0 and RUNNER:
        # A program of a foreign target: its own dynamic linker lists it under the runner.
        listing = subprocess.run(RUNNER + [interpreter_of(path), "--list", path],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 universal_newlines=True)
    if listing.returncode != 0:
        raise AssertionError("cannot list the libraries of %s:\n%s" % (path, listing.stdout))
    return [os.path.basename(line.split()[0]) for line in listing.stdout.splitlines()
            if line.strip()]


class Linkage(unittest.TestCase):
    @unittest.skipIf(SANITIZED, "the sanitizer build links the C++ runtime dynamically")
    def test_only_system_libraries(self):
        names = needed_libraries(LAUNCHER)
        self.assertTrue(any(n.startswith("libc.so") for n in names), names)
        unexpected = [n for n in names if not ALLOWED.fullmatch(n)]
        self.assertEqual([], unexpected, "%s needs %s" % (LAUNCHER, names))


if __name__ == "__main__":
    unittest.main()
