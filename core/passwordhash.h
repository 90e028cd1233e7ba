#pragma once
// Password hashes for the user accounts and the factory login: salted crypt(3) hashes (yescrypt, or
// SHA-512 where yescrypt is missing). A stored text that is not such a hash matches no password.
#include <string>

// A new salted hash of `password`; empty when the system offers no hash method.
std::string HashPassword(const std::string& password);
// True when `stored` is a hash that HashPassword makes ("$y$..." or "$6$...").
bool IsPasswordHash(const std::string& stored);
// True when `stored` is such a hash and `password` matches it; compares in constant time.
bool CheckPassword(const std::string& password, const std::string& stored);
