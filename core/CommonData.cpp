#include "CommonData.h"

#include "LocalUtilities.h"
#include "LauncherBuildSettings.h"
#include "RegularFile.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct Pkcs7Free {
    void operator()(PKCS7* p7) const { PKCS7_free(p7); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
// The digest chain that PKCS7_dataInit puts in front of the content stream; the
// content stream itself is owned separately.
struct ChainFree {
    BIO* content;
    void operator()(BIO* chain) const
    {
        while (chain != nullptr && chain != content) {
            BIO* next = BIO_pop(chain);
            BIO_free(chain);
            chain = next;
        }
    }
};

using Bio = std::unique_ptr<BIO, BioFree>;

void printLibraryErrors()
{
    Bio err(BIO_new_fp(stderr, BIO_NOCLOSE));
    if (err) {
        ERR_print_errors(err.get());
    }
}

// A read-only stream over bytes that outlive it; none for more than the library can
// address.
BIO* memoryStream(const std::string& bytes)
{
    return bytes.size() > static_cast<std::string::size_type>(INT_MAX)
        ? nullptr
        : BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
}

// The certificate among those the signature carries that matches the signer's
// issuer and serial number; owned by the PKCS#7 object.
X509* findSignerCertificate(STACK_OF(X509)* certificates, PKCS7_ISSUER_AND_SERIAL* issuerAndSerial)
{
    if (certificates == nullptr || issuerAndSerial == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509* candidate = sk_X509_value(certificates, i);
        if (X509_NAME_cmp(X509_get_issuer_name(candidate), issuerAndSerial->issuer) == 0
            && ASN1_INTEGER_cmp(X509_get_serialNumber(candidate), issuerAndSerial->serial) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

int verify_p7m(const char* signatureFile, const char* contentFile)
{
    EVP_add_digest(EVP_md5());
    EVP_add_digest(EVP_sha1());
    EVP_add_digest(EVP_sha256());
#ifndef OPENSSL_NO_MDC2
    EVP_add_digest(EVP_mdc2());
#endif

    // Both files are read whole first: only a regular file's complete content can be
    // what was signed (a directory or a FIFO would be read as empty, or never end).
    std::string signatureBytes;
    const bool signatureRead = RegularFile::read(signatureFile, signatureBytes) == RegularFile::Outcome::Read;
    Bio signatureStream(signatureRead ? memoryStream(signatureBytes) : nullptr);
    std::unique_ptr<PKCS7, Pkcs7Free> p7(signatureStream ? d2i_PKCS7_bio(signatureStream.get(), nullptr) : nullptr);
    if (!p7) {
        fprintf(stderr, "unable to load PKCS7 object\n");
        printLibraryErrors();
        return -1;
    }
    std::string contentBytes;
    const bool contentRead = RegularFile::read(contentFile, contentBytes) == RegularFile::Outcome::Read;
    Bio content(contentRead ? memoryStream(contentBytes) : nullptr);
    if (!content) {
        Bio err(BIO_new_fp(stderr, BIO_NOCLOSE));
        if (err) {
            // The library's report, when it has one, completes the line.
            BIO_printf(err.get(), ERR_peek_error() == 0 ? "unable to open file\n" : "unable to open file");
            ERR_print_errors(err.get());
        }
        return -1;
    }
    Bio caStream(BIO_new_mem_buf(LAUNCHER_CA_CERTIFICATE, static_cast<int>(sizeof LAUNCHER_CA_CERTIFICATE - 1)));
    std::unique_ptr<X509, X509Free> ca(caStream ? PEM_read_bio_X509(caStream.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!ca) {
        return 0;
    }

    // A malformed or unexpected object fails the check instead of being followed
    // into fields it does not have.
    if (!PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr) {
        return 0;
    }
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) < 1) {
        return 0;
    }
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, 0);
    X509* signerCertificate = findSignerCertificate(p7->d.sign->cert, signer->issuer_and_serial);
    if (signerCertificate == nullptr) {
        return 0;
    }

    std::unique_ptr<BIO, ChainFree> chain(PKCS7_dataInit(p7.get(), content.get()), ChainFree{content.get()});
    if (!chain) {
        ERR_clear_error();
        return 0;
    }
    char buffer[1024];
    while (BIO_read(chain.get(), buffer, sizeof buffer) > 0) {
    }
    int result = PKCS7_signatureVerify(chain.get(), p7.get(), signer, signerCertificate);
    if (result == 1) {
        std::unique_ptr<EVP_PKEY, PkeyFree> caKey(X509_get_pubkey(ca.get()));
        result = caKey ? X509_verify(signerCertificate, caKey.get()) : 0;
    }
    ERR_clear_error();
    return result;
}

}

bool p7m_verify(std::string signatureFile, std::string contentFile)
{
    return verify_p7m(signatureFile.c_str(), contentFile.c_str()) == 1;
}

std::string getArrA()
{
    return LAUNCHER_ARR_A;
}

std::string getArrB()
{
    return LAUNCHER_ARR_B;
}

std::string getArrC()
{
    return LAUNCHER_ARR_C;
}

int64_t getCurrentMillisec()
{
    return LocalUtilities::getCurrentMillisec();
}
