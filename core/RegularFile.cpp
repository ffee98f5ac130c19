#include "RegularFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const std::size_t READ_CHUNK = 65536;

}

RegularFile::Outcome RegularFile::read(const std::string& path, std::string& content)
{
    content.clear();
    const FileDescriptor file(path);
    if (file.get() < 0) {
        return Outcome::NotOpened;
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0) {
        return Outcome::ReadFailed;
    }
    if (!S_ISREG(info.st_mode)) {
        return Outcome::NotRegular;
    }
    std::string data;
    // On the heap: the launcher may be started under a soft stack limit of a few pages.
    std::vector<char> buffer(READ_CHUNK);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Outcome::ReadFailed;
        }
        if (got == 0) {
            break;
        }
        data.append(buffer.data(), static_cast<std::string::size_type>(got));
    }
    // Files of the kernel's own file systems report no size (0) and are read to their
    // end; a file that ends before the size it reported was not read whole.
    if (static_cast<unsigned long long>(data.size()) < static_cast<unsigned long long>(info.st_size)) {
        return Outcome::ReadFailed;
    }
    content.swap(data);
    return Outcome::Read;
}

bool RegularFile::opens(const std::string& path)
{
    return FileDescriptor(path).get() >= 0;
}
