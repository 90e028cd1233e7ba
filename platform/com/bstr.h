#pragma once
// UTF-16 strings with a length prefix (BSTR): the 32-bit byte count sits before the first character and a
// zero follows the last. A null BSTR is the empty text.
#include "platform/com/comtypes.h"

#include <string>

BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, uint32_t cch);
void SysFreeString(BSTR bstr);
uint32_t SysStringLen(BSTR bstr);

// UTF-8 <-> BSTR; invalid UTF-8 sequences become U+FFFD. The caller frees the BSTR.
BSTR BstrFromUtf8(const std::string& utf8);
std::string Utf8FromBstr(BSTR bstr);
std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::u16string& utf16);
