#pragma once

#include <cstdint>
#include <string>

// The signed loader's check and the fixed texts handed to it (windowed launcher).

// True when the detached DER PKCS#7 signature in `signatureFile` holds for
// `contentFile` and its first signer's certificate is issued under the built-in CA.
// Both must be regular files (links followed) that can be read whole.
bool p7m_verify(std::string signatureFile, std::string contentFile);

std::string getArrA();
std::string getArrB();
std::string getArrC();

// Wall-clock time in whole milliseconds since the Unix epoch.
int64_t getCurrentMillisec();
