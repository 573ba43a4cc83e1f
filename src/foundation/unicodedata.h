// The program's knowledge of single Unicode characters, read from the
// character database file UnicodeData.txt: name, general category,
// bidirectional class, canonical combining class, decomposition and simple
// case mappings per listed code point, and the mark-ordering routines of the
// shaping engine that build on it.
//
// One process-wide list (UnicodeNames(), unicodereferencedata.h) is filled once
// at start-up and read-only afterwards; it is sorted while loading, so lookups
// from several threads never write.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TStream;

enum class TGeneralCategory : uint8_t {
  gcUppercaseLetter, gcLowercaseLetter, gcTitlecaseLetter, gcModifierLetter, gcOtherLetter,
  gcNonspacingMark, gcSpacingMark, gcEnclosingMark,
  gcDecimalNumber, gcLetterNumber, gcOtherNumber,
  gcConnectorPunctuation, gcDashPunctuation, gcOpenPunctuation, gcClosePunctuation,
  gcInitialPunctuation, gcFinalPunctuation, gcOtherPunctuation,
  gcMathSymbol, gcCurrencySymbol, gcModifierSymbol, gcOtherSymbol,
  gcSpaceSeparator, gcLineSeparator, gcParagraphSeparator,
  gcControl, gcFormat, gcSurrogate, gcPrivateUse, gcUnassigned
};

struct TGeneralCategoryRecord {
  const char* Abbr;
  TGeneralCategory Cat;
  const char* Descr;
};
extern const std::array<TGeneralCategoryRecord, 30> TheGeneralCategoryRecord;

enum class TBidiClass : uint8_t {
  bcUnknown,
  bcLeftToRight, bcRightToLeft, bcArabicLetter, bcEuropeanNumber, bcEuropeanSeparator,
  bcEuropeanTerminator, bcArabicNumber, bcCommonSeparator, bcNonspacingMark, bcBoundaryNeutral,
  bcParagraphSeparator, bcSegmentSeparator, bcWhiteSpace, bcOtherNeutral,
  bcLeftToRightEmbedding, bcLeftToRightOverride, bcRightToLeftEmbedding, bcRightToLeftOverride,
  bcPopDirectionalFormat, bcLeftToRightIsolate, bcRightToLeftIsolate, bcFirstStrongIsolate,
  bcPopDirectionalIsolate
};

enum class TDecompositionType : uint8_t {
  dtNone, dtCanonical, dtFont, dtNoBreak, dtInitial, dtMedial, dtFinal, dtIsolated, dtCircle,
  dtSuperscript, dtSubscript, dtVertical, dtWide, dtNarrow, dtSmall, dtSquare, dtFraction,
  dtCompatibility
};

struct TGlyphIndexAndCharMapping {
  int32_t GlyphIndex = -1;
  int64_t CharMapping = -1;
};

// The database record of one code point.
class TUnicodeMapping : public TObjectEx {
public:
  int32_t UnicodeValue = 0;
  std::string UnicodeName;
  int32_t CanonicalCombiningClass = -1;  // -1: the field was not a number
  TGeneralCategory GeneralCategory = TGeneralCategory::gcUnassigned;
  TBidiClass BidiClass = TBidiClass::bcUnknown;
  TDecompositionType DecompositionType = TDecompositionType::dtNone;
  // All 0 when no mapping was stored; -1 at positions past a stored mapping.
  int32_t DecompositionMapping1 = 0;
  int32_t DecompositionMapping2 = 0;
  int32_t DecompositionMapping3 = 0;
  int32_t DecompositionMapping4 = 0;
  int32_t UppercaseMapping = -1;
  int32_t LowercaseMapping = -1;

  bool IsControl() const { return GeneralCategory == TGeneralCategory::gcControl; }
  bool IsLowerCase() const { return GeneralCategory == TGeneralCategory::gcLowercaseLetter; }
  bool RequiresZeroAW() const { return GeneralCategory == TGeneralCategory::gcNonspacingMark; }
  bool RequiresPositiveAW() const;
};

// A character and the first two code points of its canonical decomposition.
class TCanonical : public TObjectEx {
public:
  TCanonical(int32_t aUnicodeValue, int32_t aMapping1, int32_t aMapping2)
      : fUnicodeValue(aUnicodeValue), fDecompositionMapping1(aMapping1), fDecompositionMapping2(aMapping2) {}
  int32_t fUnicodeValue;
  int32_t fDecompositionMapping1;
  int32_t fDecompositionMapping2;  // -1 for a one-character decomposition
};

class TCanonicals : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TCanonical* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  void Add(int32_t aUnicodeValue, int32_t aMapping1, int32_t aMapping2);
  void Clear() {
    fItems.clear();
    fByCodePoint.clear();
    fByPair.clear();
    fFirsts.clear();
  }
  // The first entry of that character, or nullptr.
  const TCanonical* ByCodePoint(int32_t aCodePoint) const;
  // The first entry whose decomposition starts with this pair, or nullptr.
  const TCanonical* Find(int32_t aDecompositionMapping1, int32_t aDecompositionMapping2) const;
  // Whether some entry's decomposition starts with the character (Find can
  // only answer for a pair that starts with one).
  bool StartsDecomposition(int32_t aDecompositionMapping1) const {
    return fFirsts.count(aDecompositionMapping1) > 0;
  }

private:
  static uint64_t PairKey(int32_t aFirst, int32_t aSecond) {
    return static_cast<uint64_t>(static_cast<uint32_t>(aFirst)) << 32 | static_cast<uint32_t>(aSecond);
  }
  std::vector<std::unique_ptr<TCanonical>> fItems;
  // The first entry by character and by decomposition pair.
  std::unordered_map<int32_t, const TCanonical*> fByCodePoint;
  std::unordered_map<uint64_t, const TCanonical*> fByPair;
  std::unordered_set<int32_t> fFirsts;
};

class TUnicodeNames : public TObjectEx {
public:
  TUnicodeNames() = default;
  TUnicodeNames(const TUnicodeNames&) = delete;
  TUnicodeNames& operator=(const TUnicodeNames&) = delete;
  TUnicodeNames(TUnicodeNames&&) = default;
  TUnicodeNames& operator=(TUnicodeNames&&) = default;

  void Clear();
  // Replaces the content with the records of the file; malformed lines are skipped.
  void LoadFromFile(const std::string& aFilename);
  void LoadFromStream(TStream& fsData);
  void LoadFromLines(const std::vector<std::string>& aLines);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TUnicodeMapping* Items(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  const TCanonicals& Canonicals() const { return fCanonicals; }

  // The record of a code point, or nullptr.
  const TUnicodeMapping* GetUnicodeCodePointInfo(int32_t aIndex) const;
  const TUnicodeMapping* UnicodeCodePointInfo(int64_t aIndex) const;
  // The record of the code point, or of the "<..., First>" record of the
  // range that holds it (CJK ideographs, Hangul syllables): the properties
  // every code point of the range shares.
  const TUnicodeMapping* CodePointOrRangeInfo(int64_t aIndex) const;
  // The character name; empty for a negative or unlisted code point.
  std::string GetUnicode(int64_t aIndex) const;
  std::string Unicode(int64_t aIndex) const { return GetUnicode(aIndex); }
  // "Latin capital letter A with grave": the readable form of the name.
  std::string GetCharacterDescription(int64_t aCharMapping, bool aIsSymbol) const;
  std::string GetCharacterGeneralCategory(int64_t aCharMapping, bool aIsSymbol) const;
  // The next (or previous) code point after aPreviousUnicodeValue whose name
  // matches; -1 when none.
  int32_t SearchPartOfName(std::string_view aSearchString, int64_t aPreviousUnicodeValue, bool aMatchCase,
                           bool aFindWholeWordsOnly, bool aSearchBackward) const;

private:
  std::vector<std::unique_ptr<TUnicodeMapping>> fItems;  // ascending by UnicodeValue
  // The records' code points in the same order, searched without visiting
  // the records.
  std::vector<int32_t> fCodePoints;
  TCanonicals fCanonicals;
};

// Whether a glyph for the code point is expected to have no outline.
bool IsInvisibleCodePoint(int64_t aCodePoint);
bool IsInvisibleCodePoint(int64_t aCodePoint, const TUnicodeNames& aNames);

std::string GetGeneralCategoryDescription(TGeneralCategory aCategory);
// The category with exactly this abbreviation; gcUnassigned when none.
TGeneralCategory GeneralCategoryFromAbbr(std::string_view aText);
TBidiClass BidiClassFromAbbr(std::string_view aText);

// The combining class the mark-ordering routines use: a code point without a
// record counts as a starter (0).
int32_t CombiningClassForOrdering(const TUnicodeNames& aNames, int32_t aCodePoint);
// The canonical order of two items (code point and original position):
// starters first in their original order, then marks by class, ties by position.
bool NFCOrderLess(const TUnicodeNames& aNames, int32_t aValue1, int32_t aIndex1, int32_t aValue2, int32_t aIndex2);
bool IsArabicModifierCombiningMark(int32_t aCodePoint);

const TUnicodeNames& UnicodeNames();

// Sorts a list of stable integers (Value: code point, Index: original position)
// into canonical order.
template <class TItem>
void NFCReorder(std::vector<TItem>& aList, const TUnicodeNames& aNames = UnicodeNames()) {
  // NFCOrderLess's order, each item's class looked up once; the short lists
  // of a character and its marks are sorted in place.
  struct TKeyed {
    int32_t Class;
    TItem Item;
  };
  const auto less = [](const TKeyed& a, const TKeyed& b) {
    const bool mark1 = a.Class != 0, mark2 = b.Class != 0;
    if (mark1 != mark2) return !mark1;
    if (mark1 && a.Class != b.Class) return a.Class < b.Class;
    return a.Item.Index < b.Item.Index;
  };
  constexpr size_t cInPlace = 16;
  TKeyed small[cInPlace];
  std::vector<TKeyed> large;
  TKeyed* keyed = small;
  if (aList.size() > cInPlace) {
    large.resize(aList.size());
    keyed = large.data();
  }
  const size_t n = aList.size();
  for (size_t i = 0; i < n; ++i) keyed[i] = {CombiningClassForOrdering(aNames, aList[i].Value), aList[i]};
  if (n <= cInPlace) {
    for (size_t i = 1; i < n; ++i)
      for (size_t k = i; k > 0 && less(keyed[k], keyed[k - 1]); --k) std::swap(keyed[k], keyed[k - 1]);
  } else {
    std::stable_sort(keyed, keyed + n, less);
  }
  for (size_t i = 0; i < n; ++i) aList[i] = keyed[i].Item;
}

// Reorders the marks after the base (the first item) for Arabic rendering:
// shaddas first, and the modifier combining marks that open a run of class
// 230 or 220 ahead of them. The base comes back first with position -1.
template <class TItem>
void ArabicMarkReorder(std::vector<TItem>& aList, const TUnicodeNames& aNames = UnicodeNames()) {
  if (aList.empty()) return;
  const TItem base = aList.front();
  aList.erase(aList.begin());
  auto cls = [&aNames](const TItem& aItem) { return CombiningClassForOrdering(aNames, aItem.Value); };
  std::stable_partition(aList.begin(), aList.end(), [&cls](const TItem& aItem) { return cls(aItem) == 33; });
  for (int32_t mark : {230, 220}) {
    size_t insertAt = 0;
    bool blocked = false;
    for (size_t i = 0; i < aList.size(); ++i) {
      if (cls(aList[i]) != mark) {
        blocked = false;
        insertAt = 0;
      } else if (!blocked) {
        if (IsArabicModifierCombiningMark(aList[i].Value)) {
          std::rotate(aList.begin() + static_cast<std::ptrdiff_t>(insertAt), aList.begin() + static_cast<std::ptrdiff_t>(i),
                      aList.begin() + static_cast<std::ptrdiff_t>(i) + 1);
          ++insertAt;
        } else {
          blocked = true;
        }
      }
    }
  }
  TItem first = base;
  first.Index = -1;
  aList.insert(aList.begin(), first);
}

}  // namespace vf
