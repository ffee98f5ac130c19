// Fuzz target: the signed loader's check with arbitrary bytes as the signature file.
//
// Each input becomes the detached signature of a fixed content file (the content
// that the committed seed signatures and the build's valid signature sign), and
// p7m_verify checks it. Any answer is acceptable; a crash, a leak or a sanitizer
// report is a finding.
#include "CommonData.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_signaturePath;

void removeFolder()
{
    unlink(g_signaturePath.c_str());
    rmdir(g_folder.c_str());
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = FuzzSupport::makeTempDir("launcher-fuzz-signature");
    g_signaturePath = g_folder + "/loader.jar.p7m";
    std::atexit(removeFolder);
    // The check writes its complaint about an unparsable signature, and the library's
    // error report, to the stdio standard error stream: for nearly every input. That
    // stream is pointed at /dev/null here; libFuzzer keeps its own copy of the stream
    // and the sanitizers write their reports to descriptor 2 directly, so both stay.
    if (FILE* quiet = std::fopen("/dev/null", "w")) {
        stderr = quiet;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::writeFile(g_signaturePath, data, size);
    p7m_verify(g_signaturePath, FUZZ_CONTENT_FILE);
    return 0;
}
