#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Helpers shared by the fuzz targets.
namespace FuzzSupport {

// A new private folder under $TMPDIR (or /tmp); the process ends when it cannot be made.
std::string makeTempDir(const char* prefix);

// Writes the bytes as the whole content of the file; the process ends on failure.
void writeFile(const std::string& path, const uint8_t* data, size_t size);

// The whole content of the file; the process ends when it cannot be read.
std::string readFile(const std::string& path);

// Prints the message on standard error and aborts, so that libFuzzer reports the input.
[[noreturn]] void fail(const std::string& message);

}
