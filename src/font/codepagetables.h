// The code-page tables of the code-page range calculation: one table per
// legacy code page whose OS/2 bit the font can claim (MSWC437 .. MSWC1361,
// MCROMAN, and OEM: code page 437 from 0x20 with the characters of the OEM
// character set in place of seven of its letters). Each table is built once,
// on first use, from the code-page conversions of foundation/codepages.h and
// is read-only afterwards; the Johab table MSWC1361 is empty.
//
// The program's code-page resource group carries the same tables as text,
// one resource "<table>.dat" each: comment lines starting with "#", then one
// line "code;unicode" per character, both in hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TqscResourceGroupInline;

struct TCodePageCharacter {
  uint16_t Code;  // one byte, or two with the lead byte high
  char32_t Unicode;
};

using TCodePageRepertoire = std::vector<TCodePageCharacter>;

// The table names in the order of the OS/2 code-page bits they serve.
const std::vector<std::string>& CodePageTableNames();
// The characters of a table by code; empty for an unknown name.
const TCodePageRepertoire& CodePageRepertoire(std::string_view aTableName);
// The table as the text of its resource.
std::string CodePageTableText(std::string_view aTableName);

// The process-wide code-page resource group (qscrgiCodepages).
const TqscResourceGroupInline& CodePageResources();

}  // namespace vf
