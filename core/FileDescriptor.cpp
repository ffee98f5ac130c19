/*
 * Owns a read-only, non-blocking, close-on-exec descriptor, closed on destruction when the open
 * succeeded.
 */
#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

FileDescriptor::FileDescriptor(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}
