/*
 * Reads and writes the OS/2 table through shared field lists, so both directions keep the same
 * order. Version decides which trailing blocks are present: code page ranges from 1, heights and
 * character fields from 2, point sizes from 5. Loading fills a copy and replaces the object only
 * at the end, so a failed read leaves the old values in place.
 */
#include "sfnt/os2table.h"

#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

TTableOS_2::TTableOS_2(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("OS/2")); }

namespace {

// The fields of version 0 up to the vendor ID, then from fsSelection on, in
// file order; one list serves reading and writing.
template <class TTable, class TVisit>
void VisitVersion0(TTable& t, TVisit&& aWord) {
  // The comma operator runs these calls from left to right, so their order here is the byte order
  // in the file.
  aWord(t.xAvgCharWidth), aWord(t.usWeightClass), aWord(t.usWidthClass), aWord(t.fsType);
  aWord(t.ySubscriptXSize), aWord(t.ySubscriptYSize), aWord(t.ySubscriptXOffset), aWord(t.ySubscriptYOffset);
  aWord(t.ySuperscriptXSize), aWord(t.ySuperscriptYSize), aWord(t.ySuperscriptXOffset), aWord(t.ySuperscriptYOffset);
  aWord(t.yStrikeoutSize), aWord(t.yStrikeoutPosition), aWord(t.sFamilyClass);
}
template <class TTable, class TVisit>
void VisitAfterVendor(TTable& t, TVisit&& aWord) {
  aWord(t.fsSelection), aWord(t.usFirstCharIndex), aWord(t.usLastCharIndex);
  aWord(t.sTypoAscender), aWord(t.sTypoDescender), aWord(t.sTypoLineGap), aWord(t.usWinAscent), aWord(t.usWinDescent);
}
template <class TTable, class TVisit>
void VisitVersion2(TTable& t, TVisit&& aWord) {
  aWord(t.sxHeight), aWord(t.sCapHeight), aWord(t.usDefaultChar), aWord(t.usBreakChar), aWord(t.usMaxContext);
}

}  // namespace

void TTableOS_2::LoadFromStream(TStream& aStream) {
  TTableOS_2 t(*this);
  // The cast to the field's own type restores the sign: a stored 0xFE51 becomes -431 in an int16_t
  // field.
  const auto word = [&](auto& aField) { aField = static_cast<std::remove_reference_t<decltype(aField)>>(ReadBigEndianWord(aStream)); };
  ReadTableData(fTableTag, [&] {
    t.Version = ReadBigEndianWord(aStream);
    VisitVersion0(t, word);
    aStream.ReadBuffer(t.panose.data(), t.panose.size());
    for (uint32_t* range : {&t.ulUnicodeRange1, &t.ulUnicodeRange2, &t.ulUnicodeRange3, &t.ulUnicodeRange4})
      *range = ReadBigEndianCardinal(aStream);
    aStream.ReadBuffer(t.achVendID.data(), t.achVendID.size());
    VisitAfterVendor(t, word);
    // Fields missing from an older version are set explicitly, because the copy still holds the
    // defaults or the values of an earlier load.
    t.ulCodePageRange1 = t.ulCodePageRange2 = 0;
    if (t.Version >= 1) {
      t.ulCodePageRange1 = ReadBigEndianCardinal(aStream);
      t.ulCodePageRange2 = ReadBigEndianCardinal(aStream);
    }
    t.sxHeight = t.sCapHeight = 0;
    t.usDefaultChar = t.usBreakChar = t.usMaxContext = 0;
    if (t.Version >= 2) VisitVersion2(t, word);
    t.usLowerPointSize = 0;
    t.usUpperPointSize = 0xFFFF;
    if (t.Version >= 5) {
      t.usLowerPointSize = ReadBigEndianWord(aStream);
      t.usUpperPointSize = ReadBigEndianWord(aStream);
    }
  });
  if (t.usWeightClass == 0 || t.usWeightClass > 1000) t.usWeightClass = 400;
  // Must follow the reading, which tests the version found in the file. A version 0 table of 78
  // bytes is thus saved with 96.
  if (t.Version < 4) t.Version = 4;
  *this = t;
}

// The version tests must match those in LoadFromStream, or a saved table would be read back with
// its fields shifted.
void TTableOS_2::SaveToStream(TStream& aStream) const {
  const auto word = [&](const auto& aField) { WriteBigEndianWord(aStream, static_cast<uint16_t>(aField)); };
  WriteBigEndianWord(aStream, Version);
  VisitVersion0(*this, word);
  aStream.WriteBuffer(panose.data(), panose.size());
  for (uint32_t range : {ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4})
    WriteBigEndianCardinal(aStream, range);
  aStream.WriteBuffer(achVendID.data(), achVendID.size());
  VisitAfterVendor(*this, word);
  if (Version != 0) {
    WriteBigEndianCardinal(aStream, ulCodePageRange1);
    WriteBigEndianCardinal(aStream, ulCodePageRange2);
  }
  if (Version > 1) VisitVersion2(*this, word);
  if (Version > 4) {
    WriteBigEndianWord(aStream, usLowerPointSize);
    WriteBigEndianWord(aStream, usUpperPointSize);
  }
}

}  // namespace vf
