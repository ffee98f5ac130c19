#pragma once

#include <cstddef>

// Writes all `size` bytes of `data` to `fd`, going on after short writes and interruptions;
// stops at the first failure (the reader gone, a full file opened without blocking). Safe in
// a signal handler.
void writeAll(int fd, const char* data, std::size_t size);
