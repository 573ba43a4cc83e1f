// The concrete categories of the overview tree, and the building of the tree.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "ui/overview/categories.h"

namespace vf {

// An enum declared without its list must name its underlying type, and the full definition
// elsewhere has to name the same one, uint8_t. If it differs, a source that sees both declarations
// does not compile.
enum class TGlyphExportOption : uint8_t;
enum class TGeneralCategory : uint8_t;
class TFontMaster;
class TAnchorClass;
class TTagEntry;
class TUnicodeBlock;

// Fills the manager's root with the tree, in the tree's order.
void BuildCategoryTree(TCategoryManager& aManager);

// A category that picks glyphs by one test.
class TGlyphTestCategory : public TExecutableCategory {
public:
  using TExecutableCategory::TExecutableCategory;
  // Says no without looking at the character and raises aStop. No later character could match
  // either, so a caller that heeds the flag can leave its character pass after the first call. A
  // derived class that wants characters as well has to override this, or its pass ends at once.
  bool MatchesCharacter(TCharacterContainer&, bool& aStop) override {
    aStop = true;
    return false;
  }
};

// A category that picks characters by one test.
class TCharacterTestCategory : public TExecutableCategory {
public:
  using TExecutableCategory::TExecutableCategory;
  // The mirror of the glyph test class: the answer for glyphs is a constant no, and aStop tells
  // the caller that going through further glyphs is pointless.
  bool MatchesGlyph(TGlyphContainer&, bool& aStop) override {
    aStop = true;
    return false;
  }
};

// --- troubleshooting

class TTroubleShootingSection : public TExecutableCategory {
public:
  TTroubleShootingSection(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Troubleshooting"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiWarning; }
  // The section has no count test of its own. It leaves the answer to its child list, and the
  // entries in turn look at their counts, so those must be up to date before this is read.
  bool GetVisible() const override { return SubCategories().Visible(); }
};

// A troubleshooting entry: shown when it finds something.
class TTroubleShootingCategory : public TDynamicChildCategory {
public:
  TTroubleShootingCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiWarning; }
  // Visibility hangs on the last count, not on a fresh test. An entry with a count of 0 is hidden,
  // and after a change to the font it stays as it was until the counts are taken again and the
  // tree has updated its rows.
  bool GetVisible() const override { return Count() > 0; }
  bool MatchesGlyph(TGlyphContainer&, bool& aStop) override;
  bool MatchesCharacter(TCharacterContainer&, bool& aStop) override;
};

class TIncompleteCharsCategory : public TTroubleShootingCategory {
public:
  using TTroubleShootingCategory::TTroubleShootingCategory;
  std::string GetName() const override { return "Incomplete Characters"; }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
  bool CountsByCharacterAlone() const override { return true; }
  // Through the components of its glyph.
  bool CharacterMatchReachesOtherGlyphs(TCharacterContainer& aCharacter) override;
};

class TInvalidCharsCategory : public TTroubleShootingCategory {
public:
  using TTroubleShootingCategory::TTroubleShootingCategory;
  std::string GetName() const override { return "Invalid Characters"; }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
  bool CountsByCharacterAlone() const override { return true; }
  // Unlike the incomplete characters, whose match can reach further glyphs through components,
  // this is a constant no. It holds as long as the test above looks at nothing beyond the
  // character's own data; a test that follows components would need a real answer here.
  bool CharacterMatchReachesOtherGlyphs(TCharacterContainer&) override { return false; }
};

class TGlyphConflictsCategory : public TTroubleShootingCategory {
public:
  using TTroubleShootingCategory::TTroubleShootingCategory;
  std::string GetName() const override { return "Glyph Conflicts"; }
  bool CountsByGlyphAlone() const override { return true; }
};

class TCompatibilityIssueCategory : public TTroubleShootingCategory {
public:
  using TTroubleShootingCategory::TTroubleShootingCategory;
  std::string GetName() const override { return "Compatibility Issues"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  bool CountsByGlyphAlone() const override { return true; }
};

class TValidationIssueCategory : public TTroubleShootingCategory {
public:
  using TTroubleShootingCategory::TTroubleShootingCategory;
  std::string GetName() const override { return "Validation Issues"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  bool CountsByGlyphAlone() const override { return true; }
};

// --- glyphs

class TAllGlyphCategory : public TGlyphTestCategory {
public:
  TAllGlyphCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Glyphs"; }
  // Leaves aStop as the caller set it, so the pass runs on to the last glyph. Setting it here
  // would cut the count short.
  bool MatchesGlyph(TGlyphContainer&, bool&) override { return true; }
  // Gives as a constant what MatchesGlyph answers glyph by glyph. The two must be changed
  // together: if MatchesGlyph ever leaves a glyph out, this has to become false.
  bool MatchesEveryGlyph() const override { return true; }
};

class TGlyphTypeVirtualCategory : public TVirtualCategory {
public:
  using TVirtualCategory::TVirtualCategory;
  std::string GetName() const override { return "Glyph Types"; }
};

// The outline kind of the default master (a glyph without layers is empty).
class TGlyphTypeCategory : public TGlyphTestCategory {
public:
  TGlyphTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TGlyphType aGlyphType);
  std::string GetName() const override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  TGlyphType GlyphType() const { return fGlyphType; }

  // True fits as long as the outline kind can be read from the one glyph passed in. A test that
  // also looked at other glyphs could change its answer when those change, and would not fit this
  // promise.
  bool CountsByGlyphAlone() const override { return true; }
private:
  // Set at construction and without a setter, so one category stands for one outline kind as long
  // as it lives. A further kind needs a further category in the tree.
  TGlyphType fGlyphType;
};

class TGlyphReferencedCategory : public TGlyphTestCategory {
public:
  TGlyphReferencedCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Member"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TAutoAttachGlyphsCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Auto Attach"; }
  bool GetVisible() const override { return Count() > 0; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TUnusedGlyphsCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Unused"; }
  bool GetVisible() const override { return Count() > 0; }
  void CalculateCount(TFontContainer& aFontContainer) override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;

private:
  // MatchesGlyph is handed a glyph but no font container, so a fact about the font as a whole has
  // to be kept in a field between calls. CalculateCount is the override here that does get the
  // container.
  bool fFirstIsNotdef = true;
};

class TUnmappedGlyphsCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Unmapped"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TMultiMappedGlyphsCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Multi Mapped"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TColorGlyphsCategory : public TGlyphTestCategory {
public:
  TColorGlyphsCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Color"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiColor; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TColorCOLRGlyphsCategory : public TGlyphTestCategory {
public:
  TColorCOLRGlyphsCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "COLR"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiColor; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TColorGlyphMembersCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Member"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiColorMember; }
  void CalculateCount(TFontContainer& aFontContainer) override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;

private:
  // Holds addresses and owns nothing. Membership is a question about the font, not about a single
  // glyph, so it is kept as a set that can be asked quickly for each glyph. An entry means nothing
  // once its glyph is destroyed, so the set has to be refilled when the glyphs change.
  std::unordered_set<const TGlyphContainer*> fMembers;
};

class TColorSVGGlyphsCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "SVG"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiColor; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TMasterCategory : public TGlyphTestCategory {
public:
  TMasterCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override;
  // A category without a master is an empty slot. It is hidden rather than taken out of the tree,
  // which lets masters come and go without the tree's rows having to be rebuilt.
  bool GetVisible() const override { return fFontMaster != nullptr; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  TFontMaster* FontMaster() const { return fFontMaster; }
  // Filling or emptying a slot changes no row and no count by itself. A recalculation and an
  // update of the tree's visibility have to follow before the change can be seen.
  void SetFontMaster(TFontMaster* aMaster) { fFontMaster = aMaster; }

private:
  // Not owned. It must be set to nullptr or replaced before the master is destroyed, because
  // GetVisible looks at the pointer alone and would go on showing the row.
  TFontMaster* fFontMaster = nullptr;
};

// Up to this many masters, tags, suffixes and anchor classes are shown.
constexpr int cCategoryChildSlots = 256;

class TMastersCategory : public TExecutableCategory {
public:
  TMastersCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Masters and Layers"; }
  bool GetVisible() const override { return SubCategories().Visible(); }
  void CalculateCount(TFontContainer& aFontContainer) override;
};

class TAllExportsCategory : public TDynamicParentCategory {
public:
  TAllExportsCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Export"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  bool MatchesCharacter(TCharacterContainer&, bool& aStop) override;
};

class TExportCategory : public TGlyphTestCategory {
public:
  TExportCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TGlyphExportOption aExportOption);
  std::string GetName() const override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  // Read when glyphs are dropped on the category: TFrameCategory::DropData turns eoNone, eoDesktop
  // and eoWeb into 1, 2 and 3 for the selection helper, and any further option into 0. A new
  // option that needs its own number needs a case there.
  TGlyphExportOption ExportOption() const { return fExportOption; }

private:
  TGlyphExportOption fExportOption;
};

// Stands beside TExportCategory and does not derive from it. The tree finds its drop targets by
// dynamic_cast, so this category takes no dropped glyphs, while a TExportCategory does.
class TExportNonCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "None"; }
  bool GetVisible() const override { return Count() > 0; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TTagCategory;

class TAllTagsCategory : public TGlyphTestCategory {
public:
  TAllTagsCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Tags"; }
  void CalculateCount(TFontContainer& aFontContainer) override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;

private:
  // Keeps the tag categories by their own type; the general child list hands out TAbstractCategory
  // and would need a cast for SetTagEntry. The pointers are plain, so clearing the vector destroys
  // no category.
  std::vector<TTagCategory*> fTags;
};

// Also a drop target in the tree: glyphs dropped here are given the tag index -1, where a
// TTagCategory passes its own index.
class TTagCategoryNone : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "No Tag"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TTagCategory : public TGlyphTestCategory {
public:
  TTagCategory(TAbstractCategory* aParent, TCategoryManager* aManager, int32_t aTagIndex);
  std::string GetName() const override;
  // No icon of its own, because the tree's delegate paints a bar and a triangle in the tag's
  // colour at that place. It does so for rows of this class that have an entry.
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiNone; }
  // The index stays the same for life while the entry comes and goes. A slot whose entry is
  // nullptr is hidden, and the delegate makes the same check before it asks the entry for its
  // colour.
  bool GetVisible() const override { return fTagEntry != nullptr; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  int32_t TagIndex() const { return fTagIndex; }
  const TTagEntry* TagEntry() const { return fTagEntry; }
  void SetTagEntry(const TTagEntry* aEntry) { fTagEntry = aEntry; }

private:
  int32_t fTagIndex;
  // Points to an entry that lives elsewhere. The painting of the row reads the colour through it,
  // so it has to be renewed or cleared as soon as the entries are moved or removed.
  const TTagEntry* fTagEntry = nullptr;
};

// Not derived from TTagCategory: it has no index that dropped glyphs could be given, and the tree
// does not accept a glyph drop on it.
class TTagCategoryCustom : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Custom"; }
  bool GetVisible() const override { return Count() > 0; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
};

class TAllGlyphTypesCategory : public TGlyphTestCategory {
public:
  TAllGlyphTypesCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "OT Class"; }
  bool MatchesGlyph(TGlyphContainer&, bool&) override { return true; }
};

// The OpenType glyph class, given or (for automatic glyphs) calculated.
class TGlyphOpenTypeTypeCategory : public TGlyphTestCategory {
public:
  TGlyphOpenTypeTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TGlyphOpenTypeType aGlyphType);
  std::string GetName() const override;
  TCategoryImageIndex GetImageIndex() const override;
  bool GetVisible() const override;
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  // TFrameCategory::DropData hands this value to the selection helper's SetType, so dropping
  // glyphs on the row uses the same class that the row stands for.
  TGlyphOpenTypeType GlyphOpenTypeType() const { return fGlyphType; }

private:
  TGlyphOpenTypeType fGlyphType;
};

class TSuffixCategory : public TGlyphTestCategory {
public:
  TSuffixCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  // The stored suffix comes without its dot, which is added for display: "alt" is shown as ".alt".
  // Storing ".alt" would show two dots.
  std::string GetName() const override { return "." + fSuffix; }
  // An empty suffix marks a free slot. Without this check such a slot would appear as a lone dot.
  bool GetVisible() const override { return !fSuffix.empty(); }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  const std::string& Suffix() const { return fSuffix; }
  void SetSuffix(const std::string& aSuffix) { fSuffix = aSuffix; }

private:
  std::string fSuffix;
};

class TSuffixRootCategory : public TExecutableCategory {
public:
  TSuffixRootCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Suffixes"; }
  bool GetVisible() const override { return SubCategories().Visible(); }
  void CalculateCount(TFontContainer& aFontContainer) override;
};

// --- anchors

enum class TAnchorTypes : uint8_t { atBase, atMark, atBoth };

// Glyphs with an anchor set of the class (used at least once); a type
// category counts only the sets of its side.
class TAnchorTypeCategory : public TGlyphTestCategory {
public:
  TAnchorTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TAnchorTypes aAnchorTypes);
  std::string GetName() const override;
  // Both parts are needed. Without a class the slot is free, whatever count is left over from an
  // earlier class; with a class, the row still goes away when no glyph fits.
  bool GetVisible() const override { return Anchor != nullptr && Count() > 0; }
  // Counting and execution are overridden here in place of MatchesGlyph, because the glyphs are
  // gathered from the font's anchors and not by asking glyph after glyph. Both have to rest on the
  // same gathering, or the number on the row and the length of the list drift apart.
  void CalculateCount(TFontContainer& aFontContainer) override;
  void DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) override;

  TAnchorTypes AnchorTypes;
  // Public and settable on its own, but on a TAnchorCategory the change should go through
  // SetAnchorClass. Writing here alone would leave the children with the former class.
  TAnchorClass* Anchor = nullptr;

protected:
  // Each glyph with a fitting set once, in the order of the font's anchors.
  std::vector<TGlyphContainer*> Matches(TFontContainer& aFontContainer) const;
};

class TAnchorCategory : public TAnchorTypeCategory {
public:
  TAnchorCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override;
  TAnchorClass* AnchorClass() const { return Anchor; }
  // Also sets it on the base and mark children.
  void SetAnchorClass(TAnchorClass* aClass);

  // These two children receive the class from SetAnchorClass. Neither pointer has a default value,
  // so both have to be set during construction, before a class is assigned for the first time.
  TAnchorTypeCategory* AnchorTypeCategory2;
  TAnchorTypeCategory* AnchorTypeCategory3;
};

class TAnchorRootCategory : public TExecutableCategory {
public:
  TAnchorRootCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Anchors"; }
  bool GetVisible() const override { return SubCategories().Visible(); }
  void CalculateCount(TFontContainer& aFontContainer) override;
};

// --- characters

// Characters by their Unicode general category.
class TGeneralCategoryCharacterCategory : public TCharacterTestCategory {
public:
  // The name and the list are taken by value and kept, so the caller may pass temporaries. One
  // category can cover several general categories under a single name.
  TGeneralCategoryCharacterCategory(TAbstractCategory* aParent, TCategoryManager* aManager, std::string aName,
                                    std::vector<TGeneralCategory> aCategories);
  std::string GetName() const override { return fName; }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
  // The base gives 0. A derived class that knows how many characters its group holds in full can
  // override this.
  virtual int32_t GetCharacterTotal() const { return 0; }
  void GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const override;

private:
  std::string fName;
  std::vector<TGeneralCategory> fCategories;
};

class TOtherCharacterCategory : public TCharacterTestCategory {
public:
  using TCharacterTestCategory::TCharacterTestCategory;
  std::string GetName() const override { return "Other"; }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
};

class TAllCharacterCategory : public TCharacterTestCategory {
public:
  TAllCharacterCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Characters"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiCharacter; }
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
};

// --- scripts

class TScriptCategory : public TGlyphTestCategory {
public:
  TScriptCategory(TAbstractCategory* aParent, TCategoryManager* aManager, uint32_t aScript);
  std::string GetName() const override { return fDisplayName; }
  // Validity comes first: a script that is not valid stays hidden even if glyphs are counted for
  // it. A valid one is shown once at least one glyph belongs to it.
  bool GetVisible() const override { return fValid && Count() > 0; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;
  uint32_t Script() const { return fScript; }

private:
  uint32_t fScript;
  std::string fDisplayName;
  // Has no default value, unlike the flags and pointers of the other categories. A constructor
  // that leaves it unset would make the visibility of the row a matter of chance.
  bool fValid;
};

class TScriptsCategory : public TExecutableCategory {
public:
  TScriptsCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Scripts"; }
  // Two conditions meet here: the category's own fVisible switch and a child list that has
  // something to show. Either one alone can hide the row.
  bool GetVisible() const override { return fVisible && SubCategories().Visible(); }
  void CalculateCount(TFontContainer& aFontContainer) override;
};

// --- symbols and Unicode

class TSymbolCategory : public TCharacterTestCategory {
public:
  TSymbolCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "All Symbols"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiSymbol; }
  // Answers yes for each character it is asked about, without looking at it. With aStop untouched,
  // the pass is not ended early.
  bool MatchesCharacter(TCharacterContainer&, bool&) override { return true; }
};

// Easily mixed up with TInvalidCharsCategory. That one is a troubleshooting entry shown as
// "Invalid Characters"; this one derives from TDynamicChildCategory directly and is shown as
// "Undefined Characters".
class TInvalidCharactersCategory : public TDynamicChildCategory {
public:
  TInvalidCharactersCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Undefined Characters"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiWarning; }
  bool GetVisible() const override { return Count() > 0; }
  bool MatchesGlyph(TGlyphContainer&, bool& aStop) override;
  bool MatchesCharacter(TCharacterContainer& aCharacter, bool& aStop) override;
};

class TUnicodeBlockCategory : public TDynamicChildCategory {
public:
  TUnicodeBlockCategory(TAbstractCategory* aParent, TCategoryManager* aManager, const TUnicodeBlock& aBlock,
                        int32_t aBlockId);
  std::string GetName() const override;
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiUnicode; }
  // Decided by what the font has of the block, so a block without an available character has no
  // row. Before the first CalculateCount the number is 0 and the block is hidden.
  bool GetVisible() const override { return fBlockAvailable > 0; }
  // Replaces the inherited count with the block's own number. CalculateCount therefore has to keep
  // fBlockAvailable up to date, since visibility and count both read it.
  int32_t GetCount() const override { return fBlockAvailable; }
  void GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const override;
  void CalculateCount(TFontContainer& aFontContainer) override;
  void DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) override;
  bool Complete() const;
  const TUnicodeBlock& UnicodeBlock() const { return fUnicodeBlock; }
  int32_t UnicodeBlockId() const { return fUnicodeBlockId; }
  int32_t BlockUndefined() const { return fBlockUndefined; }

private:
  // A reference, not a copy: the block passed to the constructor has to outlive the category, so a
  // temporary must not be passed. It also means that the category cannot be assigned to.
  const TUnicodeBlock& fUnicodeBlock;
  int32_t fUnicodeBlockId;
  int32_t fBlockAvailable = 0;
  int32_t fBlockUndefined = 0;
};

class TUnicodeCategory : public TDynamicParentCategory {
public:
  TUnicodeCategory(TAbstractCategory* aParent, TCategoryManager* aManager);
  std::string GetName() const override { return "Unicode"; }
  TCategoryImageIndex GetImageIndex() const override { return TCategoryImageIndex::ciiUnicode; }
  // Reads the switch alone and does not ask the children, unlike the scripts category, which goes
  // away when none of its children can be seen.
  bool GetVisible() const override { return fVisible; }
  void CalculateCount(TFontContainer& aFontContainer) override;
  void DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) override;
};

// --- outside the tree

// The composite-member picker's category: every glyph but the hidden ones,
// narrowed by tag, name filter and anchor class.
class TAlmostAllGlyphCategory : public TGlyphTestCategory {
public:
  using TGlyphTestCategory::TGlyphTestCategory;
  std::string GetName() const override { return "Glyphs"; }
  bool MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) override;

  // This and the fields below are public inputs for whoever owns the picker. Changing one starts
  // nothing by itself; the category has to be executed again for the list to follow.
  std::string fFilter;
  // The anchor class and side a glyph must carry a set of; none when nullptr.
  struct TAnchorClassInfo {
    // The side matters only together with a class: while fClass is nullptr no anchor is asked for,
    // and fMark has no effect.
    TAnchorClass* fClass = nullptr;
    bool fMark = false;
  } fAnchorClassInfo;
  int32_t fTagIndex = -1;
  // Glyphs are looked up by address, so the set must hold the very objects of the font being
  // shown. It owns none of them and has to be refilled when another font or a reloaded one is
  // used.
  std::unordered_set<const TGlyphContainer*> fHiddenGlyphs;
  int32_t CompositeGlyphIndex = -1;
};

}  // namespace vf
