"""Folder chains top/d/d/.../d deeper than any path may be long, for the recursive jar folder's
cases and its benchmark."""

import os


def make_chain(top, depth):
    """top/d/d/.../d (depth folders) with a.jar at the bottom, made through folder descriptors so
    that no path gets long."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for _ in range(depth):
            os.mkdir("d", dir_fd=fd)
            inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        os.close(os.open("a.jar", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    finally:
        os.close(fd)


def flatten_chain(top):
    """Moves every folder of a chain up into top, so that the tree can be removed."""
    current, number = os.path.join(top, "d"), 0
    while os.path.isdir(os.path.join(current, "d")):
        number += 1
        moved = os.path.join(top, f"level{number}")
        fd = os.open(current, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.rename("d", moved, src_dir_fd=fd)
        finally:
            os.close(fd)
        current = moved
