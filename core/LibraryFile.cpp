/*
 * Checks a library file's ELF structure before handing the file to dlopen, so that a malformed or
 * truncated file yields a readable reason. fault opens the file, rejects non-regular files, and
 * reads the header in its 32- or 64-bit layout and byte order. It then reads the program header
 * table and checks that it and every loadable segment lie inside the file. load calls fault first
 * and calls dlopen only when fault finds nothing. It fills `why` from fault's text or from
 * dlerror.
 */
#include "LibraryFile.h"

#include "FileDescriptor.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Where the fields the check reads lie in one word size's layout.
struct ElfLayout {
    std::size_t headerSize;
    std::size_t word;            // width of an offset or size field
    std::size_t tableOffset;     // e_phoff
    std::size_t entrySizeField;  // e_phentsize
    std::size_t entryCountField; // e_phnum
    std::size_t entrySize;       // one program header
    std::size_t segmentOffset;   // p_offset
    std::size_t segmentFileSize; // p_filesz
};

const ElfLayout ELF32 = {sizeof(Elf32_Ehdr), sizeof(Elf32_Off), offsetof(Elf32_Ehdr, e_phoff),
    offsetof(Elf32_Ehdr, e_phentsize), offsetof(Elf32_Ehdr, e_phnum), sizeof(Elf32_Phdr),
    offsetof(Elf32_Phdr, p_offset), offsetof(Elf32_Phdr, p_filesz)};
const ElfLayout ELF64 = {sizeof(Elf64_Ehdr), sizeof(Elf64_Off), offsetof(Elf64_Ehdr, e_phoff),
    offsetof(Elf64_Ehdr, e_phentsize), offsetof(Elf64_Ehdr, e_phnum), sizeof(Elf64_Phdr),
    offsetof(Elf64_Phdr, p_offset), offsetof(Elf64_Phdr, p_filesz)};

// An unsigned field of `width` bytes in the file's own byte order.
std::uint64_t field(const unsigned char* at, std::size_t width, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Builds the value byte by byte. For example, bytes 01 02 of width 2 read as 0x0201 (513)
        // in little-endian order and as 0x0102 (258) in big-endian order.
        value = value << 8 | at[bigEndian ? i : width - 1 - i];
    }
    return value;
}

bool liesInside(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize)
{
    // No offset + length sum is formed, so huge values cannot wrap. For example, fileSize 100,
    // offset 90 and length 20 gives 20 <= 10, which is false.
    return offset <= fileSize && length <= fileSize - offset;
}

// Reads exactly `size` bytes at `offset`: empty when done, otherwise why not.
std::string readAt(int fd, unsigned char* into, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        // pread can return fewer bytes than asked, so the loop continues from `done` until every
        // byte is in. An EINTR is retried.
        const ssize_t got = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::strerror(errno);
        }
        if (got == 0) {
            return "the file ended while it was read";
        }
        done += static_cast<std::size_t>(got);
    }
    return std::string();
}

}

std::string LibraryFile::fault(const std::string& path)
{
    const FileDescriptor file(path);
    if (file.get() < 0) {
        // A file that cannot be opened yields no fault, which leaves dlopen to report the error.
        return std::string();
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);

    unsigned char header[sizeof(Elf64_Ehdr)] = {};
    // A file shorter than the 64-bit header is read only up to its size. The rest of the buffer
    // stays zero, and the length checks below reject it.
    const std::size_t headerBytes = fileSize < sizeof header ? static_cast<std::size_t>(fileSize) : sizeof header;
    std::string failure = readAt(file.get(), header, headerBytes, 0);
    if (!failure.empty()) {
        return failure;
    }
    // The texts the loader itself gives for these faults.
    if (headerBytes < EI_NIDENT) {
        return "file too short";
    }
    const bool knownClass = header[EI_CLASS] == ELFCLASS32 || header[EI_CLASS] == ELFCLASS64;
    const bool knownOrder = header[EI_DATA] == ELFDATA2LSB || header[EI_DATA] == ELFDATA2MSB;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0 || !knownClass || !knownOrder) {
        return "invalid ELF header";
    }
    // Both word sizes read through one code path. Only the field offsets and widths differ.
    const ElfLayout& layout = header[EI_CLASS] == ELFCLASS64 ? ELF64 : ELF32;
    if (headerBytes < layout.headerSize) {
        return "file too short";
    }

    const bool bigEndian = header[EI_DATA] == ELFDATA2MSB;
    const std::uint64_t tableOffset = field(header + layout.tableOffset, layout.word, bigEndian);
    const std::uint64_t entrySize = field(header + layout.entrySizeField, 2, bigEndian);
    const std::uint64_t entryCount = field(header + layout.entryCountField, 2, bigEndian);
    // An empty table skips every check. dlopen then reports its own failure.
    if (entryCount == 0) {
        // Nothing would be mapped: the loader refuses it on its own.
        return std::string();
    }
    if (entrySize != layout.entrySize) {
        return "program header entries of an unexpected size";
    }
    // entryCount fits in 16 bits, and entrySize has already been checked to be 32 or 56, so the
    // product stays small. For example, 65535 × 56 = 3,669,960.
    if (!liesInside(tableOffset, entryCount * entrySize, fileSize)) {
        return "the program header table lies beyond the end of the file";
    }
    std::vector<unsigned char> table(static_cast<std::size_t>(entryCount * entrySize));
    failure = readAt(file.get(), table.data(), table.size(), tableOffset);
    if (!failure.empty()) {
        return failure;
    }
    for (std::size_t at = 0; at < table.size(); at += layout.entrySize) {
        const unsigned char* entry = table.data() + at;
        // Every entry starts with a 4-byte p_type in both layouts. Only PT_LOAD segments must fit
        // inside the file.
        if (field(entry, sizeof(Elf32_Word), bigEndian) == PT_LOAD
            && !liesInside(field(entry + layout.segmentOffset, layout.word, bigEndian),
                field(entry + layout.segmentFileSize, layout.word, bigEndian), fileSize)) {
            return "a loadable segment lies beyond the end of the file";
        }
    }
    return std::string();
}

void* LibraryFile::load(const std::string& path, int flags, std::string& why)
{
    why = fault(path);
    if (!why.empty()) {
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), flags);
    if (handle == nullptr) {
        const char* text = dlerror();
        // dlerror can return null, so a fixed text stands in for it.
        why = text != nullptr ? text : "unknown error";
    }
    return handle;
}
