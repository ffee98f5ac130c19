// Fuzz target: the signed loader's check with arbitrary bytes as the content file.
//
// The signature is fixed: a valid detached signature of the seed content, made at
// build time by a signer whose certificate the build's development CA issued. Each
// input becomes the content file. The check must accept exactly the seed content: an
// accepted input that differs from it, or a rejected seed, aborts (a finding), and so
// does a crash, a leak or a sanitizer report.
#include "CommonData.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_contentPath;
std::string g_seedContent;

void removeFolder()
{
    unlink(g_contentPath.c_str());
    rmdir(g_folder.c_str());
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = FuzzSupport::makeTempDir("launcher-fuzz-signed-content");
    g_contentPath = g_folder + "/loader.jar";
    std::atexit(removeFolder);
    g_seedContent = FuzzSupport::readFile(FUZZ_SEED_CONTENT_FILE);
    // As in the signature target: the check's complaints on the stdio standard error
    // stream go to /dev/null; libFuzzer's output and sanitizer reports are unaffected.
    if (FILE* quiet = std::fopen("/dev/null", "w")) {
        stderr = quiet;
    }
    // The fixed signature must hold for the seed, or every input below is meaningless.
    FuzzSupport::writeFile(g_contentPath, reinterpret_cast<const uint8_t*>(g_seedContent.data()), g_seedContent.size());
    if (!p7m_verify(FUZZ_SIGNATURE_FILE, g_contentPath)) {
        FuzzSupport::fail("the build's signature " FUZZ_SIGNATURE_FILE " does not hold for " FUZZ_SEED_CONTENT_FILE);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::writeFile(g_contentPath, data, size);
    const bool accepted = p7m_verify(FUZZ_SIGNATURE_FILE, g_contentPath);
    const bool isSeed = size == g_seedContent.size() && std::equal(g_seedContent.begin(), g_seedContent.end(), data);
    if (accepted != isSeed) {
        FuzzSupport::fail(accepted ? "a content other than the signed one was accepted"
                                   : "the signed content was rejected");
    }
    return 0;
}
