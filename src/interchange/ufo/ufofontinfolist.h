// The entries the UFO writer puts into metainfo.plist, fontinfo.plist and
// lib.plist: one object per key that writes its key and its value as
// property-list XML, and the list that sorts them by key and writes them.
//
// Every line an entry writes starts with its indent: two blanks inside the
// top-level dict, two more per nesting level. Keys and texts are escaped;
// numbers use '.' as the decimal separator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "font/gaspranges.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/namerecords.h"
#include "foundation/objectex.h"
#include "foundation/serialization.h"

namespace vf {

class TFontContainer;
class TGlobalMetrics;
class TGlyphContainer;
class TVariationMetrics;

// Upper-case hexadecimal with at least four digits ("00E9", "1F600").
std::string FormatUFOHex(uint32_t aValue);
std::string FormatUFOInteger(int64_t aValue);
// A double in the general format with 15 significant digits ("0.5", "-12.5",
// "1e+20"), as the writer puts reals and colour channels.
std::string FormatUFOGeneral(double aValue);
// "<integer>%d</integer>" for a value within 1e-7 of a whole number (rounded
// half to even), else "<real>%g</real>".
std::string FormatPlistNumber(double aValue);
// The text escaped for XML; characters XML 1.0 does not allow (controls
// other than tab, line feed and carriage return) are left out.
std::string EscapeUFOText(std::string_view aText);
// aText cut to at most aBytes bytes, never inside a UTF-8 sequence (file
// names of the UFO and designspace writers).
std::string CutToBytes(std::string aText, size_t aBytes);

// The property-list framing: the XML declaration, the DOCTYPE and the plist
// element's start, and its end.
void AddPlistHeader(TStringList& aLines);
void AddPlistFooter(TStringList& aLines);

class TUFOFontInfoBase : public TObjectEx {
public:
  std::string ClassName() const override { return "TUFOFontInfoBase"; }

  // The fontinfo.plist key number (ufodatatypes.h); sets the key's name.
  int KeyFontInfo() const { return fKeyFontInfo; }
  void SetKeyFontInfo(int aKey);
  const std::string& Key() const { return fKey; }
  void SetKey(std::string aKey) { fKey = std::move(aKey); }

  // The key line, then the value's lines, appended to aStrings.
  void ExportKeyValue(TStringList& aStrings);

protected:
  virtual void ExportValue() = 0;
  // One line at the current indent.
  void Line(std::string_view aText);
  void Open(std::string_view aElement);   // "<array>" or "<dict>", then nests
  void Close(std::string_view aElement);  // unnests, then "</array>" or "</dict>"
  void KeyLine(std::string_view aKey);
  void StringLine(std::string_view aText);
  void IntegerLine(int64_t aValue);
  void BitNumbersLines(const uint32_t (&aWords)[4]);

private:
  TStringList* fStrings = nullptr;
  int fIndent = 2;
  int fKeyFontInfo = 0;
  std::string fKey;
};

class TUFOFontInfoString : public TUFOFontInfoBase {
public:
  std::string Value;

protected:
  void ExportValue() override { StringLine(Value); }
};

// The low 32 bits, signed.
class TUFOFontInfoInteger : public TUFOFontInfoBase {
public:
  int64_t Value = 0;

protected:
  void ExportValue() override { IntegerLine(static_cast<int32_t>(static_cast<uint32_t>(Value))); }
};

// Always a real, also for whole numbers.
class TUFOFontInfoDouble : public TUFOFontInfoBase {
public:
  double Value = 0;

protected:
  void ExportValue() override;
};

class TUFOFontInfoBoolean : public TUFOFontInfoBase {
public:
  bool Value = false;

protected:
  void ExportValue() override { Line(Value ? "<true/>" : "<false/>"); }
};

// The numbers of the set bits, ascending: Value1's bit i as i, Value2's as
// 32 + i and so on.
class TUFOFontInfoBitNumbers : public TUFOFontInfoBase {
public:
  uint32_t Value1 = 0, Value2 = 0, Value3 = 0, Value4 = 0;

protected:
  void ExportValue() override;
};

class TUFOFontInfoPanose : public TUFOFontInfoBase {
public:
  TPanose Panose;

protected:
  void ExportValue() override;
};

// Class and subclass: the value divided by 256 and the remainder, both
// truncated towards zero.
class TUFOFontInfoFamilyClass : public TUFOFontInfoBase {
public:
  int16_t FamilyClass = 0;

protected:
  void ExportValue() override;
};

class TUFOFontInfoGaspRangeRecords : public TUFOFontInfoBase {
public:
  TGaspRanges& Value() { return fValue; }

protected:
  void ExportValue() override;

private:
  TGaspRanges fValue;
};

// Windows records (platform 3, encoding 1) with their language ids.
class TUFOFontInfoNameRecords : public TUFOFontInfoBase {
public:
  TNameInfoList& NameInfoList() { return fNameInfoList; }

protected:
  void ExportValue() override;

private:
  TNameInfoList fNameInfoList;
};

// The library entries read the font they are made for.
class TUFOLibFontEntry : public TUFOFontInfoBase {
public:
  explicit TUFOLibFontEntry(TFontContainer& aFontContainer) : FontContainer(aFontContainer) {}
  TFontContainer& FontContainer;
};

// Every glyph name in glyph order.
class TUFOLibGlyphOrder : public TUFOLibFontEntry {
public:
  using TUFOLibFontEntry::TUFOLibFontEntry;

protected:
  void ExportValue() override;
};

// dlng and slng, each an array of one string, when not blank.
class TUFOLibMeta : public TUFOLibFontEntry {
public:
  using TUFOLibFontEntry::TUFOLibFontEntry;

protected:
  void ExportValue() override;
};

// Per variation selector (ascending) the base code points and glyph names of
// its sequences, in the font's order.
class TUFOLibUnicodeVariationSequences : public TUFOLibFontEntry {
public:
  using TUFOLibFontEntry::TUFOLibFontEntry;

protected:
  void ExportValue() override;
};

// The layout types the glyphs were given (automatic ones are left out), by
// glyph name: "base", "ligature", "mark", "component" or "unassigned".
class TUFOLibOpenTypeCategories : public TUFOLibFontEntry {
public:
  using TUFOLibFontEntry::TUFOLibFontEntry;

protected:
  void ExportValue() override;
};

class TUFOLibSkipExportGlyphs : public TUFOFontInfoBase {
public:
  std::vector<const TGlyphContainer*>& GlyphContainerList() { return fGlyphContainerList; }

protected:
  void ExportValue() override;

private:
  std::vector<const TGlyphContainer*> fGlyphContainerList;
};

class TUFOFontInfoList : public TObjectEx {
public:
  std::string ClassName() const override { return "TUFOFontInfoList"; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TUFOFontInfoBase& operator[](int aIndex) const { return *fItems[static_cast<size_t>(aIndex)]; }

  // A text is left out when empty.
  void AddPair(int aKey, const std::string& aValue);
  void AddPair(int aKey, int64_t aValue);
  void AddPair(int aKey, double aValue);
  void AddBoolean(int aKey, bool aValue);
  void AddPair(const std::string& aKey, const std::string& aValue);
  void AddPair(const std::string& aKey, int64_t aValue);
  void AddBitNumbers(int aKey, uint32_t aValue);
  void AddUnicodeRanges(int aKey, const TGlobalMetrics& aGlobal);
  void AddCodePageRanges(int aKey, const TGlobalMetrics& aGlobal);
  // "yyyy/mm/dd hh:nn:ss" of a date-time.
  void AddDateTime(int aKey, double aDateTime);
  void AddFamilyClass(int aKey, int16_t aFamilyClass);
  void AddPanose(int aKey, const TPanose& aPanose);
  // Left out without ranges; the sizes are taken from the master's metrics.
  void AddGaspRangeRecords(int aKey, const TGaspRanges& aRanges, const TVariationMetrics& aMetrics);
  // The texts of the name ids 0 to 25 in languages other than the default
  // one; left out when there are none.
  void AddNameRecords(int aKey, TFontContainer& aFont);
  void AddGlyphOrder(TFontContainer& aFont);
  // Only when both meta texts are set.
  void AddMeta(TFontContainer& aFont);
  // Left out without sequences.
  void AddUnicodeVariationSequences(TFontContainer& aFont);
  // Left out when no glyph has a layout type of its own.
  void AddOpenTypeCategories(TFontContainer& aFont);
  // The glyphs not exported to desktop fonts; left out when there are none.
  void AddSkipExportGlyphs(TFontContainer& aFont);

  // Sorted by key (ordinal), then every entry's lines.
  void Export(TStringList& aStrings);

private:
  template <class T, class... A>
  T& Append(A&... aArgs) {
    fItems.push_back(std::make_unique<T>(aArgs...));
    return static_cast<T&>(*fItems.back());
  }
  // A new entry of a fontinfo.plist key.
  template <class T>
  T& Keyed(int aKey) {
    T& entry = Append<T>();
    entry.SetKeyFontInfo(aKey);
    return entry;
  }
  std::vector<std::unique_ptr<TUFOFontInfoBase>> fItems;
};

}  // namespace vf
