#pragma once

#include <string>

// Reading a file whose content the launch depends on (the configuration file, the
// signed loader and its signature): opened once without blocking, accepted only as a
// regular file (links followed), and read whole, so that a directory, a FIFO, a
// device or a failed read is never taken for a short or empty file.
class RegularFile {
public:
    enum class Outcome {
        Read,       // the whole content is in `content`
        NotOpened,  // missing, not permitted, or a kind that cannot be opened (a socket)
        NotRegular, // opened, but a directory, FIFO, device, ...
        ReadFailed, // a read error, or the content ended before the size the file reported
    };

    RegularFile() = default;
    virtual ~RegularFile() = default;

    // `content` holds the file's bytes on Read and is empty otherwise.
    static Outcome read(const std::string& path, std::string& content);

    // Whether the file can be opened for reading, tested the same way and closed at once.
    static bool opens(const std::string& path);
};
