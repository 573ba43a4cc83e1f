// The overview's category tree: each category picks glyphs and characters of
// a font, counts them, says whether it is worth showing, and executes itself
// into a result set. The manager owns the tree and recalculates it after
// font changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TCharacterContainer;
class TResultSet;
class TCategoryManager;
class TAbstractCategory;

// Bit values of the 16-bit flag set.
enum TCategoryFlag : uint16_t {
  cfVirtual = 0x0001,
  cfExecutable = 0x0002,
  cfExplicitCalculate = 0x0004,
  cfImplicitCalculateOutline = 0x0008,
  cfImplicitCalculateFull = 0x0010,
  cfCanDisableGroups = 0x0020,
  cfCounter = 0x0040,
  cfShowProgress = 0x0080,
  cfDynamicParent = 0x0100,
  cfDynamicChild = 0x0200,
  cfSymbolMode = 0x0400,
  cfUnicodeMode = 0x0800,
  cfDoNotLocalize = 0x1000,
};
using TCategoryFlags = uint16_t;

enum class TCategoryImageIndex : uint8_t {
  ciiNone, ciiDefault, ciiCharacter, ciiWarning, ciiUnicode, ciiSearch, ciiSymbol,
  cciTagPurple, cciTagRed, cciTagBlue, cciTagGreen, cciTagOrange,
  cciTypeAuto, cciTypeUnassigned, cciTypeSimple, cciTypeLigature, cciTypeMark, cciTypeComponent,
  ciiColor, ciiColorMember
};

using TCategoryChanged = std::function<void(TCategoryManager& aSender, TAbstractCategory& aCategory)>;

// Owns its categories.
class TCategoryList {
public:
  TCategoryList() = default;
  TCategoryList(const TCategoryList&) = delete;
  TCategoryList& operator=(const TCategoryList&) = delete;
  ~TCategoryList();

  int Count() const { return static_cast<int>(fItems.size()); }
  TAbstractCategory& Items(int aIndex) const;
  TAbstractCategory& operator[](int aIndex) const { return Items(aIndex); }
  // Any category of the list is visible.
  bool Visible() const;
  void Add(TAbstractCategory* aCategory) { fItems.push_back(aCategory); }
  // Takes the category out without freeing it.
  void Extract(TAbstractCategory* aCategory);

private:
  std::vector<TAbstractCategory*> fItems;
};

class TAbstractCategory : public TObjectEx {
public:
  // Appends itself to aParent's sub-categories, which then own it.
  TAbstractCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  // Leaves the parent's list and frees the sub-categories.
  ~TAbstractCategory() override;
  TAbstractCategory(const TAbstractCategory&) = delete;
  TAbstractCategory& operator=(const TAbstractCategory&) = delete;
  std::string ClassName() const override { return "TAbstractCategory"; }

  virtual int32_t GetCount() const { return 0; }
  // The English name.
  virtual std::string GetName() const { return ClassName(); }
  // The text shown right-aligned in the tree.
  virtual std::string GetDisplayProgress() const;
  virtual TCategoryImageIndex GetImageIndex() const { return TCategoryImageIndex::ciiDefault; }
  virtual bool GetVisible() const { return fVisible; }
  virtual void DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer);
  // Recomputes count and visibility.
  virtual void CalculateCount(TFontContainer& aFontContainer);
  // Asks for this category to be selected and executed.
  virtual void NeedExecute();
  virtual void GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const;

  int32_t Count() const { return GetCount(); }
  std::string Name() const { return GetName(); }
  // The translated caption, looked up under "FontCategories.<ancestors>.<Name>".
  std::string DisplayName() const;
  // The key DisplayName looks up (the category text, a dot and the name).
  std::string CaptionKey() const;
  // "FontCategories" and the names of the ancestors that are not virtual groups.
  std::string CaptionCategory() const;
  std::string DisplayProgress() const { return GetDisplayProgress(); }
  TCategoryImageIndex ImageIndex() const { return GetImageIndex(); }
  bool IsDefaultCategory() const { return fIsDefaultCategory; }
  TCategoryFlags Properties() const { return fProperties; }
  void SetProperties(TCategoryFlags aValue) { fProperties = aValue; }
  bool HasFlag(TCategoryFlag aFlag) const { return (fProperties & aFlag) != 0; }
  TCategoryList& SubCategories() const { return *fSubCategories; }
  TAbstractCategory* Parent() const { return fParent; }
  TCategoryManager* Manager() const { return fManager; }
  bool Visible() const { return GetVisible(); }

  // Sets the set's caption to DisplayName, then DoExecute.
  void Execute(TResultSet& aResultSet, TFontContainer& aFontContainer);
  void Recalculate(TFontContainer& aFontContainer) { CalculateCount(aFontContainer); }

protected:
  TAbstractCategory* fParent;
  std::unique_ptr<TCategoryList> fSubCategories;
  TCategoryManager* fManager;
  TCategoryFlags fProperties = 0;
  bool fIsDefaultCategory = false;
  bool fVisible = true;
};

class TRootCategory : public TAbstractCategory {
public:
  using TAbstractCategory::TAbstractCategory;
  std::string ClassName() const override { return "TRootCategory"; }
};

// Groups children without a tree node of its own.
class TVirtualCategory : public TAbstractCategory {
public:
  TVirtualCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string ClassName() const override { return "TVirtualCategory"; }
};

class TExecutableCategory : public TAbstractCategory {
public:
  TExecutableCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string ClassName() const override { return "TExecutableCategory"; }

  int32_t GetCount() const override { return fCount; }
  void DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) override;
  void CalculateCount(TFontContainer& aFontContainer) override;
  // Both bases stop at once and match nothing.
  virtual bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop);
  virtual bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop);
  // True when whether a glyph matches depends on that glyph alone, the glyph
  // walk never stops and no character matches: the count can then follow a
  // few changed glyphs without walking the font.
  virtual bool CountsByGlyphAlone() const { return false; }
  // True when no glyph matches, the character walk never stops and whether
  // a character matches depends on that character and its glyph, and only
  // where CharacterMatchReachesOtherGlyphs says so on other glyphs too.
  virtual bool CountsByCharacterAlone() const { return false; }
  virtual bool CharacterMatchReachesOtherGlyphs(TCharacterContainer&) { return true; }
  // The count brought up to date after only aGlyphs changed (their outlines
  // or data, none inserted or deleted), by testing those glyphs again; false
  // when this category must walk the font for it.
  bool RecountChangedGlyphs(TFontContainer& aFontContainer, const std::vector<TGlyphContainer*>& aGlyphs);
  // True when every glyph matches, whatever it holds, and no character does.
  virtual bool MatchesEveryGlyph() const { return false; }
  // After only aGlyphs changed and the outline recalculation ran: true when
  // executing this category again gives the rows its last execution gave;
  // false when that is not known.
  bool KeepsRowsAfterChangeOf(const std::vector<TGlyphContainer*>& aGlyphs) const;

protected:
  int32_t fCount = 0;

private:
  // Walks the glyphs, then the characters, with the stop rule; each match
  // goes to aOnGlyph or aOnCharacter.
  void Walk(TFontContainer& aFontContainer, const std::function<void(TGlyphContainer&)>& aOnGlyph,
            const std::function<void(TCharacterContainer&)>& aOnCharacter);
  // Per glyph index, whether it matched at the last count (categories that
  // count by glyph alone), and the glyphs counted then.
  std::vector<uint8_t> fGlyphMatches;
  std::vector<const TGlyphContainer*> fCountedGlyphs;
  // The same per character (categories that count by character alone):
  // bit 0 matched, bit 1 the match reaches other glyphs.
  // The recalculation pass that last brought the count up to date glyph by
  // glyph, and whether a glyph's match changed then.
  uint64_t fRecountPass = 0;
  bool fRecountMoved = false;
  std::vector<uint8_t> fCharacterMatches;
  std::vector<const TCharacterContainer*> fCountedCharacters;
  void CountCharacter(TCharacterContainer& aCharacter, uint8_t& aState);
  bool RecountChangedCharacters(TFontContainer& aFontContainer, const std::vector<TGlyphContainer*>& aGlyphs);
};

class TDynamicParentCategory : public TExecutableCategory {
public:
  TDynamicParentCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string ClassName() const override { return "TDynamicParentCategory"; }
};

class TDynamicChildCategory : public TExecutableCategory {
public:
  TDynamicChildCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string ClassName() const override { return "TDynamicChildCategory"; }
};

class TCategoryManager : public TObjectEx {
public:
  TCategoryManager();
  ~TCategoryManager() override;
  TCategoryManager(const TCategoryManager&) = delete;
  TCategoryManager& operator=(const TCategoryManager&) = delete;
  std::string ClassName() const override { return "TCategoryManager"; }

  TRootCategory& RootItem() const { return *fRootItem; }
  // Depth first, parents before children: categories flagged
  // cfImplicitCalculateOutline always, those flagged cfImplicitCalculateFull
  // only when aFull.
  void RecalculateCategories(TFontContainer& aFontContainer, bool aFull);
  // The outline recalculation after only aGlyphs changed: categories that
  // count by glyph alone test those glyphs again, the others walk the font.
  void RecalculateCategoriesForChangedGlyphs(TFontContainer& aFontContainer,
                                             const std::vector<TGlyphContainer*>& aGlyphs);
  // Raised at the start of every recalculation of any tree: what categories
  // learn of the glyphs may be kept until it changes (every change of the
  // glyphs reaches the overview as a dispatch, which recalculates).
  static uint64_t RecalculationPass();
  const TCategoryChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TCategoryChanged aHandler) { fOnChange = std::move(aHandler); }

private:
  std::unique_ptr<TRootCategory> fRootItem;
  TCategoryChanged fOnChange;
};

}  // namespace vf
