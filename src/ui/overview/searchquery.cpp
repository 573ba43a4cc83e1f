/*
 * Turns a search text into a prepared query, tests glyphs against it, and lets a tree category
 * gather the matches. Preparation narrows the requested fields to those the text can serve: a
 * single character, an index after "#", a set of code points, or names with an optional "*". A
 * glyph is included as soon as one remaining field matches. While the category's count runs, its
 * test collects matching glyphs; at other times it only looks them up. A new query therefore needs
 * a new count before the lookups reflect it.
 */
#include "ui/overview/searchquery.h"

#include <algorithm>
#include <charconv>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"

namespace vf {

namespace {

std::vector<char32_t> CodePointsOf(const std::string& aText) {
  std::vector<char32_t> result;
  size_t pos = 0;
  while (pos < aText.size()) result.push_back(DecodeUtf8(aText, pos));
  return result;
}

// Length in UTF-16 units: "a" counts 1, a code point above U+FFFF counts 2.
size_t Utf16Length(const std::vector<char32_t>& aCodePoints) {
  size_t n = 0;
  for (char32_t cp : aCodePoints) n += cp > 0xFFFF ? 2 : 1;
  return n;
}

bool StartsWith(const std::string& aText, const std::string& aPart) {
  return aText.size() >= aPart.size() && aText.compare(0, aPart.size(), aPart) == 0;
}

bool EndsWith(const std::string& aText, const std::string& aPart) {
  // The size test must come first, since the unsigned subtraction would wrap for a text shorter
  // than aPart.
  return aText.size() >= aPart.size() && aText.compare(aText.size() - aPart.size(), aPart.size(), aPart) == 0;
}

int32_t LowestCodePoint(const TGlyphContainer& aGlyph) {
  const TCharacterSelection& codePoints = aGlyph.CodePoints();
  if (codePoints.Empty()) return -1;
  return *std::min_element(codePoints.begin(), codePoints.end());
}

}  // namespace

TPreparedQuery::TPreparedQuery() : fUnicodeRange(std::make_unique<TCharacterSelection>()) {}
TPreparedQuery::~TPreparedQuery() = default;

void TPreparedQuery::PrepareQuery(TFontContainer* aFontContainer, const std::string& aQuery, TSearchFields aFields,
                                  TSearchFlags aFlags) {
  fFontContainer = aFontContainer;
  fProcessFields = aFields;
  fProcessFlags = aFlags;
  fProcessQuery = aQuery;
  // The object is reused from query to query, so the code points and the index of the previous one
  // are cleared first.
  fUnicodeRange->Clear();
  fGlyphIndex = -1;
  const std::vector<char32_t> codePoints = CodePointsOf(aQuery);

  if (fProcessFields & sfiCharacter) {
    if (codePoints.size() == 1) {
      // A single character drops all other requested fields. If the font maps it to a named glyph,
      // the search goes by that name: "€" mapped to a glyph named "Euro" looks for "Euro". With no
      // font, no mapping or an empty name, the code point itself is compared.
      fProcessFields = sfiCharacter;
      fProcessChar = codePoints[0];
      TGlyphContainer* glyph = nullptr;
      if (fFontContainer && fFontContainer->GlyphByCodepoint(static_cast<int32_t>(fProcessChar), glyph) && glyph &&
          !glyph->Name().empty()) {
        fProcessFields = sfiGlyphName;
        // The glyph's name and its variants (a, a.sc, aacute) by a
        // case-sensitive prefix; with an exact match asked for, that name
        // alone, its case as the caller chose.
        if (aFlags & sflWholeWords)
          fProcessFlags = aFlags & (sflWholeWords | sflCaseSensitive);
        else
          fProcessFlags = sflCaseSensitive | sflBeginsWith;
        fProcessQuery = glyph->Name();
      }
      // Must come after the last change to fProcessQuery, because the comparisons that ignore case
      // use this copy.
      fUpperQuery = UpperCaseText(fProcessQuery);
      return;
    }
    fProcessFields &= static_cast<TSearchFields>(~sfiCharacter);
  }

  if (fProcessFields & sfiGlyphIndex) {
    if (Utf16Length(codePoints) > 1 && aQuery[0] == '#') {
      int32_t value = -1;
      const char* first = aQuery.data() + 1;
      const char* last = aQuery.data() + aQuery.size();
      const auto [end, error] = std::from_chars(first, last, value);
      // The number must fill the rest of the text: "#12" gives 12, while "#12x" stops early and an
      // overflowing number sets error, so both give -1. The text is then tried with the remaining
      // fields.
      fGlyphIndex = error == std::errc() && end == last ? value : -1;
      if (fGlyphIndex >= 0) {
        fProcessFields = sfiGlyphIndex;
        return;
      }
    }
    fProcessFields &= static_cast<TSearchFields>(~sfiGlyphIndex);
  }

  if (fProcessFields & sfiUnicode) {
    // Sorting is required, as IncludeGlyph uses a binary search on these items. A text that does
    // not read as code points drops this field only; name fields still get their turn.
    if (fUnicodeRange->TryAssignCharactersEx(aQuery) && !fUnicodeRange->Empty())
      fUnicodeRange->SortAndRemoveDuplicates();
    else {
      fUnicodeRange->Clear();
      fProcessFields &= static_cast<TSearchFields>(~sfiUnicode);
    }
  }

  // A lone "*" is left as ordinary text, and the length test also ensures that back() and front()
  // have a character to read. "a*" becomes the prefix "a", and "*.sc" the suffix ".sc".
  if (Utf16Length(codePoints) > 1) {
    if (fProcessQuery.back() == '*') {
      fProcessFlags |= sflBeginsWith;
      fProcessQuery.pop_back();
    } else if (fProcessQuery.front() == '*') {
      fProcessFlags |= sflEndsWith;
      fProcessQuery.erase(0, 1);
    }
  }
  fUpperQuery = UpperCaseText(fProcessQuery);
}

// Prefix and suffix are tested before sflWholeWords, so an exact comparison happens only when
// neither of those flags is set. With none of the three flags, the query may stand anywhere: "car"
// finds "Zcaron".
bool TPreparedQuery::MatchesText(const std::string& aText) const {
  if (aText.empty()) return false;
  const bool caseSensitive = fProcessFlags & sflCaseSensitive;
  if (fProcessFlags & sflBeginsWith)
    return caseSensitive ? StartsWith(aText, fProcessQuery) : StartsWith(UpperCaseText(aText), fUpperQuery);
  if (fProcessFlags & sflEndsWith)
    return caseSensitive ? EndsWith(aText, fProcessQuery) : EndsWith(UpperCaseText(aText), fUpperQuery);
  if (!(fProcessFlags & sflWholeWords))
    return caseSensitive ? aText.find(fProcessQuery) != std::string::npos
                         : UpperCaseText(aText).find(fUpperQuery) != std::string::npos;
  return caseSensitive ? aText == fProcessQuery : SameTextAscii(aText, fProcessQuery);
}

bool TPreparedQuery::IncludeGlyph(TGlyphContainer& aGlyph) const {
  const TCharacterSelection& codePoints = aGlyph.CodePoints();
  if (fProcessFields & sfiCharacter)
    for (int32_t cp : codePoints)
      if (cp >= 0 && static_cast<uint32_t>(cp) == fProcessChar) return true;
  if ((fProcessFields & sfiGlyphIndex) && aGlyph.GlyphIndex() == fGlyphIndex) return true;
  if (fProcessFields & sfiUnicode) {
    const std::vector<int32_t>& range = fUnicodeRange->Items();
    for (int32_t cp : codePoints)
      if (std::binary_search(range.begin(), range.end(), cp)) return true;
  }
  if ((fProcessFields & sfiGlyphName) && MatchesText(aGlyph.Name())) return true;
  // Compares the Unicode name of the glyph's lowest code point, not the glyph's own name. Its
  // other code points are not tried, and a glyph without any cannot match here.
  if (fProcessFields & sfiPostcriptName) {
    const int32_t cp = LowestCodePoint(aGlyph);
    if (cp >= 0) {
      const TUnicodeMapping* info = UnicodeNames().UnicodeCodePointInfo(cp);
      if (info && MatchesText(info->UnicodeName)) return true;
    }
  }
  return false;
}

TSearchCategory::TSearchCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager), fPreparedQuery(std::make_unique<TPreparedQuery>()) {
  fProperties |= cfExplicitCalculate | cfDoNotLocalize;
  // Hidden until SetQuery supplies the first query.
  fVisible = false;
}

TSearchCategory::~TSearchCategory() = default;

std::string TSearchCategory::GetName() const {
  std::string name = "Search \"" + fActiveQuery + "\"";
  const std::vector<char32_t> codePoints = CodePointsOf(fActiveQuery);
  if (codePoints.size() <= 3) {
    // The left-to-right mark keeps the list of code points in reading order after a query in a
    // right-to-left script.
    name += "\u200E (";
    for (size_t i = 0; i < codePoints.size(); ++i) {
      if (i > 0) name += ", ";
      name += CodePointToStr(codePoints[i]);
    }
    name += ")";
  }
  return name;
}

void TSearchCategory::SetQuery(TFontContainer* aFontContainer, const std::string& aQuery, TSearchFields aFields,
                               TSearchFlags aFlags) {
  fActiveQuery = aQuery;
  fActiveFields = aFields;
  fActiveFlags = aFlags;
  fVisible = true;
  fPreparedQuery->PrepareQuery(aFontContainer, aQuery, aFields, aFlags);
}

// fCalculating makes Test collect while the base class counts. It is reset on an exception as
// well, or later lookups would go on adding glyphs to the result.
void TSearchCategory::CalculateCount(TFontContainer& aFontContainer) {
  fResult.clear();
  fResultSet.clear();
  fCalculating = true;
  try {
    TExecutableCategory::CalculateCount(aFontContainer);
  } catch (...) {
    fCalculating = false;
    throw;
  }
  fCalculating = false;
}

// Outside a count this answers from the glyphs collected last, without running the query again.
// During a count, fResult records the matches in the order found and fResultSet serves the lookup.
bool TSearchCategory::Test(TGlyphContainer& aGlyph) {
  if (!fCalculating) return fResultSet.count(&aGlyph) > 0;
  if (!fPreparedQuery->IncludeGlyph(aGlyph)) return false;
  fResult.push_back(&aGlyph);
  fResultSet.insert(&aGlyph);
  return true;
}

bool TSearchCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  // Mapped glyphs are turned away here because they are matched through their characters in
  // MatchesCharacter.
  if (aGlyph.IsMapped()) return false;
  return Test(aGlyph);
}

bool TSearchCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  TGlyphContainer* glyph = aCharacter.Glyph();
  return glyph && Test(*glyph);
}

}  // namespace vf
