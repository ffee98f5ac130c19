/*
 * File and failure helpers for the fuzz targets: a fresh temporary folder, a whole-file write and
 * read, and fail. The other helpers call fail to report a problem on descriptor 2 and abort.
 */
#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace FuzzSupport {

std::string makeTempDir(const char* prefix)
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the trailing XXXXXX in place, so the
    // pattern is copied into a writable buffer that ends in a null byte.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        fail("cannot make a folder from " + pattern + ": " + std::strerror(errno));
    }
    return buffer.data();
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    // O_TRUNC drops the bytes of a longer earlier input, so the file holds exactly this one.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("cannot write " + path + ": " + std::strerror(errno));
    }
    size_t done = 0;
    // A short write goes on from where it stopped, and an interrupted write is retried. Any other
    // error ends the process.
    while (done < size) {
        const ssize_t written = write(fd, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<size_t>(written);
    }
    close(fd);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    // The file is read in binary mode through stream iterators, so null bytes and line endings are
    // kept as they are.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fail(const std::string& message)
{
    // Straight to the descriptor: a target may have pointed the stdio stream elsewhere.
    const std::string line = "fuzz target: " + message + "\n";
    // The process aborts whether or not this write succeeds.
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    }
    std::abort();
}

}
