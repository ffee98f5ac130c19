/*
 * Checks LibraryFile::fault and LibraryFile::load. fault returns the text of what keeps a file
 * from being a usable ELF library, or an empty text when nothing does. load loads a file only when
 * it has no fault, and otherwise reports the fault or the loader's own reason. Image builds ELF
 * bytes field by field, so each case bends one value of an otherwise valid 64-bit little-endian
 * image, and with() applies that one change to a copy of the default. loadedLibrary supplies the
 * path of a real, already loaded library for the cases that must pass.
 */
#include "LibraryFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using unit::TempDir;

// These fault texts are compared verbatim with EXPECT_EQ against what LibraryFile returns, so any
// change of wording there must be repeated here.
const char* const NOT_REGULAR = "not a regular file";
const char* const TOO_SHORT = "file too short";
const char* const NOT_ELF = "invalid ELF header";
const char* const ENTRY_SIZE = "program header entries of an unexpected size";
const char* const TABLE_OUTSIDE = "the program header table lies beyond the end of the file";
const char* const SEGMENT_OUTSIDE = "a loadable segment lies beyond the end of the file";

// These are the program header types of a loadable segment and of a note segment. The NOTE case
// below expects only loadable segments to be checked against the file size.
constexpr std::uint32_t LOAD = 1;
constexpr std::uint32_t NOTE = 4;

struct Segment {
    std::uint32_t type;
    std::uint64_t offset;
    std::uint64_t fileSize;
};

// A crafted ELF file: its header, the program header table and zero bytes up to `size`.
// The field positions of the ELF layout are written out here on purpose, not taken from <elf.h>.
struct Image {
    int bits = 64;
    bool bigEndian = false;
    // In the default layout the first segment covers 0 to 0x200 and the second 0x200 to 0x300, so
    // the last one ends exactly at the default size of 0x300.
    std::vector<Segment> segments = {{LOAD, 0, 0x200}, {LOAD, 0x200, 0x100}};
    std::uint64_t tableOffset = 0; // 0: right after the header
    std::uint16_t entrySize = 0;   // 0: the size of the word size's entry
    std::size_t size = 0x300;
    std::size_t keep = std::string::npos; // the bytes left of a truncated copy

    std::string bytes() const
    {
        const bool wide = bits == 64;
        const std::size_t headerSize = wide ? 64 : 52;
        const std::size_t ownEntrySize = wide ? 56 : 32;
        // With the 64-bit defaults the table starts at 64 and each entry takes 56 bytes, so two
        // entries end at 176, well inside 0x300.
        const std::uint64_t table = tableOffset != 0 ? tableOffset : headerSize;
        const std::size_t stride = entrySize != 0 ? entrySize : ownEntrySize;
        // The buffer gets its full size first, and every field is written before `keep` cuts the
        // copy. A truncated image therefore still has its header and table at their usual places.
        std::string data(size, '\0');
        data.replace(0, 4, "\x7f" "ELF");
        data[4] = static_cast<char>(bits / 32); // 1: 32-bit, 2: 64-bit
        data[5] = static_cast<char>(bigEndian ? 2 : 1);
        data[6] = 1;
        put(data, 16, 3, 2); // ET_DYN
        put(data, 20, 1, 4);
        // Table offset, header size, entry size and entry count sit at different positions in the
        // two word sizes. The entry size written is the stride, so a changed entrySize also moves
        // every later entry.
        put(data, wide ? 32 : 28, table, wide ? 8 : 4);
        put(data, wide ? 52 : 40, headerSize, 2);
        put(data, wide ? 54 : 42, stride, 2);
        put(data, wide ? 56 : 44, segments.size(), 2);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // Each entry holds its type first, then its file offset and its file size, at
            // positions that depend on the word size.
            const std::size_t at = static_cast<std::size_t>(table) + i * stride;
            put(data, at, segments[i].type, 4);
            put(data, at + (wide ? 8 : 4), segments[i].offset, wide ? 8 : 4);
            put(data, at + (wide ? 32 : 16), segments[i].fileSize, wide ? 8 : 4);
        }
        // A `keep` of npos returns the whole image. A smaller value cuts it: 0x280 drops the last
        // 0x80 bytes of the second segment.
        return data.substr(0, keep);
    }

    // Writes `value` in `width` bytes in the image's byte order; what lies beyond the
    // file is left out, as a table placed outside it.
    void put(std::string& data, std::size_t at, std::uint64_t value, std::size_t width) const
    {
        for (std::size_t i = 0; i < width; ++i) {
            // In big-endian order the lowest byte of `value` goes to the last position of the
            // field, so 0x0102 in two bytes is written as 01 02 instead of 02 01.
            const std::size_t byte = bigEndian ? width - 1 - i : i;
            // Bytes past the end of the buffer are dropped, so a table placed at 0x2e0 is only
            // partly written.
            if (at + byte < data.size()) {
                data[at + byte] = static_cast<char>(value >> (8 * i) & 0xff);
            }
        }
    }
};

// Starts from the default image, so each case states only what it changes.
Image with(void (*change)(Image&))
{
    Image image;
    change(image);
    return image;
}

// The file of a library this process has loaded: the C library.
std::string loadedLibrary()
{
    // RTLD_NOLOAD makes dlopen return a handle only for a library that is already loaded, without
    // loading it. An empty result then fails the ASSERT of the calling test.
    void* handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return std::string();
    }
    // The path is copied before dlclose, because l_name belongs to the loader's map for this
    // handle.
    const std::string path = map->l_name;
    dlclose(handle);
    return path;
}

TEST(LibraryFile, FaultOfCraftedAndSpecialFiles)
{
    const std::string library = loadedLibrary();
    ASSERT_FALSE(library.empty());
    TempDir dir;
    struct Case {
        const char* name;
        std::string content; // written to a file of this name
        const char* fault;
    };
    // Worked limits for the cases below. In the overflow case 0x200 + (2^64 - 1 - 0x100) wraps to
    // 0xff, which a plain sum would take as inside the file, yet a fault is expected. The table at
    // 0x2e0 ends at 0x2e0 + 2 * 56 = 0x350, past 0x300. A `keep` of 100 cuts the table that runs
    // from 64 to 176. An entry size of 32 differs from the 56 of a 64-bit entry. Setting bits to
    // 16 writes 0 as the class byte.
    const Case files[] = {
        // Its last segment ends where the file ends.
        {"64-bit library", Image().bytes(), ""},
        {"32-bit library", with([](Image& i) { i.bits = 32; }).bytes(), ""},
        {"big-endian library", with([](Image& i) { i.bigEndian = true; }).bytes(), ""},
        {"segment beyond the end", with([](Image& i) { i.segments.back().fileSize = 0x101; }).bytes(),
            SEGMENT_OUTSIDE},
        {"32-bit segment beyond the end",
            with([](Image& i) { i.bits = 32; i.segments.back().offset = 0x301; i.segments.back().fileSize = 0; }).bytes(),
            SEGMENT_OUTSIDE},
        {"big-endian segment beyond the end",
            with([](Image& i) { i.bigEndian = true; i.segments.back().fileSize = 0x1000; }).bytes(),
            SEGMENT_OUTSIDE},
        {"segment whose end overflows",
            with([](Image& i) { i.segments.back().fileSize = ~std::uint64_t(0) - 0x100; }).bytes(), SEGMENT_OUTSIDE},
        {"truncated copy", with([](Image& i) { i.keep = 0x280; }).bytes(), SEGMENT_OUTSIDE},
        {"other segment beyond the end", with([](Image& i) { i.segments.push_back({NOTE, 0x1000, 0x10}); }).bytes(), ""},
        {"no program headers", with([](Image& i) { i.segments.clear(); }).bytes(), ""},
        {"program header table beyond the end", with([](Image& i) { i.tableOffset = 0x400; }).bytes(), TABLE_OUTSIDE},
        {"program header table ending beyond the end", with([](Image& i) { i.tableOffset = 0x2e0; }).bytes(),
            TABLE_OUTSIDE},
        {"truncated in the program header table", with([](Image& i) { i.keep = 100; }).bytes(), TABLE_OUTSIDE},
        {"program header entries of another size", with([](Image& i) { i.entrySize = 32; }).bytes(), ENTRY_SIZE},
        {"truncated 64-bit header", with([](Image& i) { i.keep = 63; }).bytes(), TOO_SHORT},
        {"truncated 32-bit header", with([](Image& i) { i.bits = 32; i.keep = 51; }).bytes(), TOO_SHORT},
        {"shorter than the identification", "\x7f" "ELF\2\1", TOO_SHORT},
        {"empty file", "", TOO_SHORT},
        {"not ELF", std::string(4096, 'x'), NOT_ELF},
        {"unknown word size", with([](Image& i) { i.bits = 16; }).bytes(), NOT_ELF},
    };
    // Each case writes its content to a file of its name in dir and compares the returned fault
    // text; empty means no fault.
    for (const Case& c : files) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryFile::fault(dir.file(c.name, c.content)), c.fault);
    }

    // These are special files. The FIFO has no writer, so a blocking open for reading would wait
    // forever. The other entries are links, a folder and a character device. Links are followed: a
    // link to the library passes, and a link to the FIFO does not.
    dir.dir("folder");
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0600), 0);
    dir.link("link to the library", library);
    dir.link("link to a FIFO", dir.at("fifo"));
    const struct {
        const char* name;
        std::string path;
        const char* fault;
    } others[] = {
        {"loaded library", library, ""},
        {"link to the library", dir.at("link to the library"), ""},
        {"folder", dir.at("folder"), NOT_REGULAR},
        {"FIFO without a writer", dir.at("fifo"), NOT_REGULAR},
        {"link to a FIFO", dir.at("link to a FIFO"), NOT_REGULAR},
        {"character device", "/dev/zero", NOT_REGULAR},
        // Left to the loader, which cannot open it either.
        {"missing file", dir.at("missing"), ""},
    };
    // The same check as above, but on paths that exist without being written from a case's
    // content.
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryFile::fault(c.path), c.fault);
    }
}

TEST(LibraryFile, LoadsOnlyAFileWithoutFault)
{
    const std::string library = loadedLibrary();
    ASSERT_FALSE(library.empty());
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0600), 0);
    // The truncated image cuts its last loadable segment, so load must refuse it before the loader
    // ever sees it.
    const std::string truncated = dir.file("truncated", with([](Image& i) { i.keep = 0x280; }).bytes());
    const std::string missing = dir.at("missing.so");
    struct Case {
        const char* name;
        std::string path;
        bool loads;
        std::string why;
    };
    // For the missing file fault returns an empty text, so load hands the path to the loader, and
    // `why` carries the loader's message built from that path.
    const Case cases[] = {
        {"link to a loaded library", dir.link("library", library), true, ""},
        {"FIFO", dir.at("fifo"), false, NOT_REGULAR},
        {"truncated copy", truncated, false, SEGMENT_OUTSIDE},
        {"missing file: the loader's reason", missing, false,
            missing + ": cannot open shared object file: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `why` starts non-empty, so a load without fault is seen to clear it rather than leave it
        // untouched.
        std::string why = "left over";
        void* handle = LibraryFile::load(c.path, RTLD_NOW | RTLD_LOCAL, why);
        EXPECT_EQ(handle != nullptr, c.loads);
        EXPECT_EQ(why, c.why);
        // Only a successful load yields a handle to release.
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
}

}
