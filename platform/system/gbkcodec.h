#pragma once
// The one place where text changes encoding: UTF-8 in memory, GBK (code page 936) on disk.
#include <string>

// Characters GBK cannot hold become '?'.
std::string Utf8ToGbk(const std::string& utf8);
// Invalid GBK byte sequences become U+FFFD.
std::string GbkToUtf8(const std::string& gbk);
// UTF-16LE code units to UTF-8.
std::string Utf16ToUtf8(const std::u16string& utf16);
