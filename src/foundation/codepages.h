// Conversions between Unicode and the Windows code pages of legacy font data
// (cmap subtables, name records): single characters and whole texts. They run
// on glibc's iconv tables, corrected where those differ from the Windows
// tables. Nothing here raises: failures give -1 or empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vf {

constexpr int32_t cpMacintoshRoman = 10000;

// aCode below 256 is one byte, otherwise two (high byte first). Invalid or
// incomplete sequences give -1, as does a result of more than one UTF-16 unit.
int32_t CodePageCharToUnicode(int64_t aCode, int32_t aCodePage);
// One byte gives its value, two bytes first * 256 + second; a character the
// code page lacks gives its default character '?'; -1 when the code page is
// unknown or aCharacter is not a character.
int32_t UnicodeToCodePageChar(int64_t aCharacter, int32_t aCodePage);
// The text's bytes in the code page, each byte read back as a character of
// the system code page (Windows-1252). UTF-8 in and out.
std::string EncodeToCodePage(std::string_view aText, int32_t aCodePage);
// The inverse: the characters of the text are taken as bytes (two bytes, high
// first, for characters above U+00FF when the text starts with one or is
// empty, otherwise the low byte of each) and decoded from the code page.
// Empty when the bytes do not decode.
std::string DecodeFromCodePage(std::string_view aText, int32_t aCodePage);

}  // namespace vf
