// Text conversions at the edges of the model: UTF-8 (the model's strings),
// UTF-16 (file formats that store code units), code points and the system ANSI
// code page, which is Windows-1252 here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vf {

// Decodes one code point at aPos and advances it; an invalid sequence yields
// U+FFFD and skips one byte.
char32_t DecodeUtf8(std::string_view aText, size_t& aPos);
void AppendUtf8(std::string& aOut, char32_t aCodePoint);
std::string CodePointToUtf8(char32_t aCodePoint);
std::u32string Utf8ToUtf32(std::string_view aText);
std::string Utf32ToUtf8(std::u32string_view aText);
std::u16string Utf8ToUtf16(std::string_view aText);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view aText);
size_t Utf8Length(std::string_view aText);  // in code points

// Windows-1252: unmappable characters become '?'.
std::string Utf8ToAnsi(std::string_view aText);
std::string AnsiToUtf8(std::string_view aBytes);
char32_t AnsiCharToCodePoint(uint8_t aByte);

// Case-insensitive comparison of ASCII letters (names, tags, keys).
bool SameTextAscii(std::string_view a, std::string_view b);
std::string UpperCaseAscii(std::string_view aText);
std::string LowerCaseAscii(std::string_view aText);
// Upper case of every letter the C library knows (locale-aware).
std::string UpperCaseText(std::string_view aText);

// Removes blanks and control characters (<= U+0020) at both ends.
std::string Trim(std::string_view aText);
std::string TrimLeft(std::string_view aText);
std::string TrimRight(std::string_view aText);

}  // namespace vf
