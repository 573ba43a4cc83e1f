// The glyph search: one query text can mean a single character, a glyph
// index ("#12"), a Unicode range ("0041-005A, 0061"), a glyph-name pattern
// ("sc*", "*.sc") or a Unicode-name pattern. The prepared query turns it
// into a test on glyphs; the search category lists every match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/overview/categories.h"

namespace vf {

class TCharacterSelection;

// Bit values of the one-byte sets.
enum TSearchField : uint8_t {
  sfiAnchor = 1,
  sfiGlyphName = 2,
  sfiUnicode = 4,
  sfiPostcriptName = 8,  // the Unicode character name
  sfiCharacter = 16,
  sfiGlyphIndex = 32,
};
using TSearchFields = uint8_t;
constexpr TSearchFields cAllSearchFields = sfiAnchor | sfiGlyphName | sfiUnicode | sfiPostcriptName | sfiCharacter | sfiGlyphIndex;

enum TSearchFlag : uint8_t {
  sflCaseSensitive = 1,
  sflWholeWords = 2,  // the whole text equals the query
  sflBeginsWith = 4,
  sflEndsWith = 8,
  sflContains = 16,   // the default anyway
  sflQueryChanged = 32,
};
using TSearchFlags = uint8_t;

enum class TSearchScope : uint8_t { sscGlobal, sscCategory };
enum class TSearchPerformAction : uint8_t { spaFindFirst, spaFindLast, spaFindNext, spaFindPrevious, spaList };

class TPreparedQuery : public TObjectEx {
public:
  TPreparedQuery();
  ~TPreparedQuery() override;
  TPreparedQuery(const TPreparedQuery&) = delete;
  TPreparedQuery& operator=(const TPreparedQuery&) = delete;
  std::string ClassName() const override { return "TPreparedQuery"; }

  void PrepareQuery(TFontContainer* aFontContainer, const std::string& aQuery, TSearchFields aFields,
                    TSearchFlags aFlags);
  bool IncludeGlyph(TGlyphContainer& aGlyph) const;

  TSearchFields ProcessFields() const { return fProcessFields; }
  TSearchFlags ProcessFlags() const { return fProcessFlags; }
  const std::string& ProcessQuery() const { return fProcessQuery; }
  uint32_t ProcessChar() const { return fProcessChar; }
  int32_t GlyphIndex() const { return fGlyphIndex; }

private:
  bool MatchesText(const std::string& aText) const;

  TFontContainer* fFontContainer = nullptr;
  TSearchFields fProcessFields = 0;
  TSearchFlags fProcessFlags = 0;
  std::string fProcessQuery;
  uint32_t fProcessChar = 0;
  int32_t fGlyphIndex = -1;
  std::unique_ptr<TCharacterSelection> fUnicodeRange;
  // Upper case of the query, for the tests that ignore case.
  std::string fUpperQuery;
};

class TSearchCategory : public TExecutableCategory {
public:
  TSearchCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  ~TSearchCategory() override;
  std::string ClassName() const override { return "TSearchCategory"; }

  // 'Search "<query>"', followed for up to three code points by a
  // left-to-right mark and their notation in parentheses.
  std::string GetName() const override;
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiSearch; }
  bool GetVisible() const override { return fVisible; }
  int32_t GetCount() const override { return static_cast<int32_t>(fResult.size()); }
  void CalculateCount(TFontContainer& aFontContainer) override;
  // Mapped glyphs are found through their characters.
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;

  void SetQuery(TFontContainer* aFontContainer, const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags);
  TSearchFields ActiveFields() const { return fActiveFields; }
  TSearchFlags ActiveFlags() const { return fActiveFlags; }
  const std::string& ActiveQuery() const { return fActiveQuery; }
  // One entry per matching character, plus one per matching unmapped glyph.
  const std::vector<TGlyphContainer*>& Result() const { return fResult; }

private:
  bool Test(TGlyphContainer& aGlyph);

  std::vector<TGlyphContainer*> fResult;
  std::unordered_set<const TGlyphContainer*> fResultSet;
  bool fCalculating = false;
  TSearchFields fActiveFields = 0;
  TSearchFlags fActiveFlags = 0;
  std::string fActiveQuery;
  std::unique_ptr<TPreparedQuery> fPreparedQuery;
};

}  // namespace vf
