// Shared by the CFF tests: small CFF tables built from charstrings, the
// outline text that the fontTools peer prints, and reading it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vf {
class TOutlineElements;
class TCFFFont;
}

namespace vf::test {

using TBytes = std::vector<uint8_t>;

// Bytes of a Type 2 charstring or DICT: numbers in one byte or as 28 and
// 16 bits, operators by code (1200 + n for 12 n).
struct TCharstringBuilder {
  TBytes fBytes;
  TCharstringBuilder& N(int32_t aValue);
  TCharstringBuilder& Op(int aOperator);
  TCharstringBuilder& Raw(std::initializer_list<uint8_t> aBytes);
};

// A CFF table of one font named "T" with these charstrings and subroutines;
// aTopDict and aPrivate are put in front of the DICTs' own entries.
struct TSmallCFF {
  std::vector<TBytes> fCharStrings{TBytes{14}};
  std::vector<TBytes> fLocalSubrs;
  std::vector<TBytes> fGlobalSubrs;
  TBytes fTopDict;
  TBytes fPrivate;
  uint8_t fMajor = 1;
  // More than one font repeats the name and the Top DICT.
  int fNames = 1;
  int fTopDicts = 1;
  // Above 0: CID-keyed, with that many Font DICTs that all share the Private
  // DICT (and its Subrs) and an FDSelect giving every glyph the first.
  int fFontDicts = 0;
  // Font DICT of each glyph (an FDSelect of format 0) instead of the first
  // for all; and one Font DICT written with length 0.
  std::vector<uint8_t> fFontDictOfGlyph;
  int fEmptyFontDict = -1;
  TBytes Build() const;
};

// One glyph's outline as the peer prints it.
struct TPeerGlyph {
  int32_t fIndex = 0;
  std::string fName;
  std::string fWidth;  // only in the peer's table and charstring modes
  std::vector<std::vector<double>> fContours;  // x, y, on-curve per point
  std::vector<std::string> fComponents;
};

std::vector<TPeerGlyph> ParsePeerOutlines(const std::string& aText);
// Our outline in the peer's form (paths only; components as glyph index and offset).
TPeerGlyph OutlineToPeerGlyph(int32_t aIndex, const std::string& aName, const TOutlineElements& aOutline);
// The outline as the charstring writer stores it: coordinates rounded, lines
// of length 0 left out.
TPeerGlyph AsWritten(const TPeerGlyph& aGlyph);
// "" when equal within 1e-9 font units, else what differs.
std::string ComparePeerGlyphs(const TPeerGlyph& aOurs, const TPeerGlyph& aPeer);

// Runs cff_peer.py with the arguments; asserts that it succeeded.
std::string RunCFFPeer(const std::vector<std::string>& aArgs);

// The CFF table of a font file (the first member of a collection).
TBytes ReadCFFTable(const std::string& aPath);
// Reads a CFF table into aFont; raises as the reader does.
void LoadCFF(TCFFFont& aFont, const TBytes& aBytes);

}  // namespace vf::test
