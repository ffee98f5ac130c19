#pragma once

#include <string>

// A file opened for reading without ever waiting: a FIFO without a writer opens at
// once instead of blocking until one appears. Closed with the object.
class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& path);
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor, or -1 (errno set by the open) when the file could not be opened.
    int get() const { return m_fd; }

private:
    int m_fd;
};
