#pragma once

#include <string>

// A shared library about to be handed to the dynamic loader, which trusts the file it is
// given: opening a FIFO it waits forever for a writer, and a truncated copy kills the
// process with SIGBUS once it touches a segment the file no longer holds. So the file is
// first opened without blocking and must be a regular file (links followed), an ELF file
// of either word size whose program header table and loadable segments all lie inside it.
// What the loader refuses safely by itself (the other word size, another machine) is left
// to it.
class LibraryFile {
public:
    LibraryFile() = default;
    virtual ~LibraryFile() = default;

    // Why the file must not be handed to the loader; empty when it may. A file that cannot
    // be opened at all is no fault here: the loader cannot open it either, and says why in
    // the words its users know.
    static std::string fault(const std::string& path);

    // dlopen(path, flags) for a file without fault. Otherwise, and when the loader fails,
    // null, with `why` holding the fault or the loader's reason. The path itself is loaded,
    // not the descriptor the check used: a library may find its own folder from its path.
    static void* load(const std::string& path, int flags, std::string& why);
};
