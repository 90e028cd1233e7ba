/*
 * Tests the password hashing helpers. New hashes start with "$y$" and are salted, so two hashes of
 * one password differ yet both check. IsPasswordHash accepts only well-formed "$6$" and "$y$"
 * texts, and CheckPassword fails for any stored text that is not such a hash.
 */
#include "core/passwordhash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PasswordHash, HashIsSaltedAndChecks)
{
    std::string a = HashPassword("secret-1");
    std::string b = HashPassword("secret-1");
    EXPECT_EQ(0u, a.rfind("$y$", 0)) << a;
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsPasswordHash(a));
    EXPECT_TRUE(CheckPassword("secret-1", a));
    EXPECT_TRUE(CheckPassword("secret-1", b));
    EXPECT_FALSE(CheckPassword("secret-2", a));
    EXPECT_FALSE(CheckPassword("", a));
    // The hash itself, passed as the password, must not match.
    EXPECT_FALSE(CheckPassword(a, a));
}

TEST(PasswordHash, OnlyOurMethodsCountAsHashes)
{
    // A "$y$" text needs exactly 43 hash characters after its last "$": 42 fails, and so does a
    // trailing "-". The "$1$" form, a two-character setting and a bare "$y$" are refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"$6$rounds=5000$abcdefgh$" + std::string(86, 'a'), true},
        {"402913758", false},
        {"", false},
        {"ab", false},  // would be a DES setting to crypt(3)
        {"$1$abcdefgh$" + std::string(22, 'a'), false},
        {"$y$", false},
        {"$y$j9T$s4ZagBhRO.TdIN6Vdr/bX/$" + std::string(42, 'a'), false},
        {"$y$j9T$s4ZagBhRO.TdIN6Vdr/bX/$" + std::string(42, 'a') + "-", false},
        {"$y$j9T$s4ZagBhRO.TdIN6Vdr/bX/$" + std::string(43, 'a'), true},
        {"$x$abc", false},
    };
    for (const auto& [text, bHash] : cases)
        EXPECT_EQ(bHash, IsPasswordHash(text)) << text;
}

// A stored text that is no hash of ours matches no password, not even itself.
TEST(PasswordHash, TextThatIsNoHashMatchesNothing)
{
    for (const std::string& stored : {std::string("abc"), std::string(""), std::string("402913758"), std::string("$y$")})
        EXPECT_FALSE(CheckPassword(stored, stored)) << stored;
}

}  // namespace
