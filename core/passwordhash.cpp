#include "core/passwordhash.h"

#include <crypt.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// Lengths of the encoded digest at the end of a hash.
const size_t kYescryptDigest = 43;
const size_t kSha512Digest = 86;

// The digest length of the methods HashPassword uses, 0 for any other text.
size_t DigestLength(const std::string& stored)
{
    if (stored.rfind("$y$", 0) == 0)
        return kYescryptDigest;
    return stored.rfind("$6$", 0) == 0 ? kSha512Digest : 0;
}

bool IsCryptText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/'; });
}

// crypt_r result for `setting`, empty on failure (libxcrypt returns null or a "*" failure token).
std::string CryptWith(const std::string& password, const char* setting)
{
    auto data = std::make_unique<crypt_data>();
    const char* pHash = crypt_r(password.c_str(), setting, data.get());
    std::string hash = pHash && pHash[0] == '$' ? pHash : "";
    // The work area holds the phrase; do not leave it in freed memory.
    explicit_bzero(data.get(), sizeof(crypt_data));
    return hash;
}

std::string HashWithMethod(const std::string& password, const char* prefix)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting))
        return "";
    return CryptWith(password, setting);
}

// Byte comparison whose time depends on the lengths only, not on where the texts differ.
bool IsSameSecret(const std::string& a, const std::string& b)
{
    size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = i < a.size() ? a[i] : 0;
        unsigned char cb = i < b.size() ? b[i] : 0;
        diff |= ca ^ cb;
    }
    return diff == 0;
}

}  // namespace

std::string HashPassword(const std::string& password)
{
    std::string hash = HashWithMethod(password, "$y$");
    return hash.empty() ? HashWithMethod(password, "$6$") : hash;
}

bool IsPasswordHash(const std::string& stored)
{
    size_t digestLength = DigestLength(stored);
    size_t lastDollar = stored.rfind('$');
    if (digestLength == 0 || lastDollar < 3)
        return false;
    std::string digest = stored.substr(lastDollar + 1);
    return digest.size() == digestLength && IsCryptText(digest) && crypt_checksalt(stored.c_str()) == CRYPT_SALT_OK;
}

bool CheckPassword(const std::string& password, const std::string& stored)
{
    if (!IsPasswordHash(stored))
        return false;
    std::string hash = CryptWith(password, stored.c_str());
    return !hash.empty() && IsSameSecret(hash, stored);
}
