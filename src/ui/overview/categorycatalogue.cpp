/*
 * Supplies the tests, counts and rows behind the overview's categories and builds the tree that
 * holds them. The tree depends on no font: nodes for masters, tags, suffixes and anchor classes
 * are created up front as a fixed number of slots, and the parent's CalculateCount binds each slot
 * to font data or clears it. The children then count with those bindings, which is why parents
 * have to be recalculated before their children. A match method answers for one glyph or character
 * and may set aStop to end the walk. Bound pointers refer to data of the font last calculated, so
 * they hold only until that data changes.
 */
#include "ui/overview/categorycatalogue.h"

#include <algorithm>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/opentypescripts.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodereferencedata.h"
#include "layout/featuresetnaming.h"
#include "layout/opentypefeatureset.h"
#include "fontdata/anchors.h"
#include "outline/anchorclasses.h"
#include "outline/glyphaccess.h"
#include "outline/glyphanchors.h"
#include "layout/unicodescripts.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "ui/overview/resultset.h"
#include "ui/overview/searchquery.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// The operands are promoted to int, so the cast brings the result back to 16 bits. For example,
// 0x004A without 0x0040 gives 0x000A; removing a bit that is not set changes nothing.
TCategoryFlags Without(TCategoryFlags aFlags, TCategoryFlags aRemove) {
  return static_cast<TCategoryFlags>(aFlags & ~aRemove);
}

// The outline kind of the glyph's default master, which several categories
// ask of every glyph in one recalculation: worked out once per glyph and
// recalculation pass.
TGlyphType DefaultOutlineType(TGlyphContainer& aGlyph) {
  // A default entry has a null glyph, which equals no real glyph's address, so a slot that was
  // never filled is not taken for a stored gtEmpty.
  struct TOutlineKindMemo {
    const TGlyphContainer* fGlyph = nullptr;
    TGlyphType fType = TGlyphType::gtEmpty;
  };
  // One memo serves every category and every font, and no lock guards it, so calls have to come
  // from one thread.
  static std::vector<TOutlineKindMemo> memo;
  static uint64_t memoPass = 0;
  // A new pass drops every entry, because outlines may have changed since and the address of a
  // freed glyph may by now belong to another one.
  if (memoPass != TCategoryManager::RecalculationPass()) {
    memo.clear();
    memoPass = TCategoryManager::RecalculationPass();
  }
  // The index only finds the slot. The stored address decides whether it is this glyph's entry,
  // since a glyph of another font can have the same index.
  const int32_t index = aGlyph.fGlyphIndex;
  if (index >= 0 && static_cast<size_t>(index) < memo.size() && memo[static_cast<size_t>(index)].fGlyph == &aGlyph)
    return memo[static_cast<size_t>(index)].fType;
  // A glyph without a default master is reported as gtEmpty, the same as one whose outline is
  // empty.
  TGlyphLayerMaster* layer = aGlyph.Layers().DefaultMaster();
  const TGlyphType type = layer ? layer->Outline().GlyphType() : TGlyphType::gtEmpty;
  // The limit of 1048576 entries bounds the memo's size. A glyph with a negative or larger index
  // still gets a correct answer, worked out afresh on each call.
  if (index >= 0 && index < (1 << 20)) {
    // Grows just far enough for this index: index 500 in an empty memo gives 501 entries, and the
    // 500 before it keep their null glyph until they are asked for.
    if (static_cast<size_t>(index) >= memo.size()) memo.resize(static_cast<size_t>(index) + 1);
    memo[static_cast<size_t>(index)] = {&aGlyph, type};
  }
  return type;
}

// The result can be null for a code point without an entry, so callers test it before reading the
// general category.
const TUnicodeMapping* UnicodeInfo(const TCharacterContainer& aCharacter) {
  return UnicodeNames().CodePointOrRangeInfo(aCharacter.Codepoint());
}

// The name parts after the first ".", split at every ".".
std::vector<std::string> NameSuffixes(const std::string& aName) {
  std::vector<std::string> parts;
  // "a.sc.ss01" gives "sc" and "ss01", "a." gives one empty part, and a name without a dot gives
  // an empty list. A leading dot counts as well, so ".notdef" gives "notdef".
  size_t pos = aName.find('.');
  while (pos != std::string::npos) {
    const size_t next = aName.find('.', pos + 1);
    parts.push_back(aName.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
    pos = next;
  }
  return parts;
}

}  // namespace

// --- troubleshooting

TTroubleShootingSection::TTroubleShootingSection(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  // The section joins the outline recalculation, which also runs when no full one is asked for,
  // but carries no counter of its own.
  fProperties = Without(fProperties | cfImplicitCalculateOutline, cfCounter);
}

TTroubleShootingCategory::TTroubleShootingCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TDynamicChildCategory(aParent, aManager) {
  fProperties |= cfImplicitCalculateOutline;
}

// Unlike the TExecutableCategory versions, these two leave aStop alone. A subclass can therefore
// override just one of them and the walk still runs through the font.
bool TTroubleShootingCategory::MatchesGlyph(TGlyphContainer&, bool&) { return false; }
bool TTroubleShootingCategory::MatchesCharacter(TCharacterContainer&, bool&) { return false; }

bool TIncompleteCharsCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  return aCharacter.IsIncomplete();
}

// Composite and hybrid outlines refer to other glyphs, so such a character can become complete or
// incomplete when one of those glyphs changes. The recount needs to know this, or it would test
// only the changed glyphs' own characters. The kind is read from the outline itself, not from the
// memo, so the answer does not depend on the recalculation pass.
bool TIncompleteCharsCategory::CharacterMatchReachesOtherGlyphs(TCharacterContainer& aCharacter) {
  TGlyphLayerMaster* layer = aCharacter.Glyph() ? aCharacter.Glyph()->Layers().DefaultMaster() : nullptr;
  // Without a glyph or a default master there is no outline that could refer to another glyph.
  if (!layer) return false;
  const TGlyphType type = layer->Outline().GlyphType();
  return type == TGlyphType::gtComposite || type == TGlyphType::gtHybrid;
}

bool TInvalidCharsCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  return aCharacter.IsInvalid();
}

// One incompatible layer is enough and ends the loop. A glyph without layers does not match.
bool TCompatibilityIssueCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  TGlyphLayers& layers = aGlyph.Layers();
  for (int32_t i = 0; i < layers.Count(); ++i)
    if (!layers[i].CompatibleOutlines()) return true;
  return false;
}

bool TValidationIssueCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return aGlyph.HasValidationIssues(); }

// --- glyphs

TAllGlyphCategory::TAllGlyphCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  fIsDefaultCategory = true;
}

TGlyphTypeCategory::TGlyphTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TGlyphType aGlyphType)
    : TGlyphTestCategory(aParent, aManager), fGlyphType(aGlyphType) {
  // An edit can turn a simple outline into a composite one, so the count has to follow the outline
  // recalculation and not wait for a full one.
  fProperties |= cfImplicitCalculateOutline;
}

std::string TGlyphTypeCategory::GetName() const { return GlyphTypeToString(fGlyphType); }

// Only the default master decides, even when other layers hold a different kind. Glyphs without
// that master land in the gtEmpty category.
bool TGlyphTypeCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return DefaultOutlineType(aGlyph) == fGlyphType; }

TGlyphReferencedCategory::TGlyphReferencedCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  // Whether a glyph is referenced depends on the outlines of other glyphs, so this count too
  // belongs to the outline recalculation.
  fProperties |= cfImplicitCalculateOutline;
}

bool TGlyphReferencedCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  return aGlyph.Flags().Contains(TGlyphContainerFlag::gfIsCompositeGlyphMember);
}

// The auto-attach setting alone is not enough: the default outline must also hold composites, so a
// simple glyph with the setting on is not listed.
bool TAutoAttachGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  if (!aGlyph.Layers().DefaultMaster() || !aGlyph.GetAutoAttach()) return false;
  const TGlyphType type = DefaultOutlineType(aGlyph);
  return type == TGlyphType::gtComposite || type == TGlyphType::gtHybrid;
}

// The position of .notdef is worked out before the base class counts, because MatchesGlyph reads
// it for each glyph. An execution without a new count uses the value from the last one.
void TUnusedGlyphsCategory::CalculateCount(TFontContainer& aFontContainer) {
  // The test for an empty font comes first, since there is no glyph 0 to ask for a name then.
  fFirstIsNotdef = aFontContainer.Count() > 0 && aFontContainer[0]->Name() == ".notdef";
  TGlyphTestCategory::CalculateCount(aFontContainer);
}

bool TUnusedGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  if (aGlyph.IsUsed()) return false;
  // With .notdef at index 0, IsUsed alone decides. Otherwise a glyph named .notdef is left out
  // even when nothing uses it.
  return fFirstIsNotdef || aGlyph.Name() != ".notdef";
}

bool TUnmappedGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return !aGlyph.IsMapped(); }
bool TMultiMappedGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return aGlyph.MapCount() > 1; }

TColorGlyphsCategory::TColorGlyphsCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {}

bool TColorGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return aGlyph.HasColor(); }

TColorCOLRGlyphsCategory::TColorCOLRGlyphsCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {}

bool TColorCOLRGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return aGlyph.ColorGlyphs().Count() > 0; }

// Membership depends on the other glyphs of the font, so one pass first collects each glyph that
// serves as a color layer, and MatchesGlyph then only looks it up. The set has to be complete
// before the base class counts.
void TColorGlyphMembersCategory::CalculateCount(TFontContainer& aFontContainer) {
  fMembers.clear();
  for (int i = 0; i < aFontContainer.Count(); ++i) {
    const TColorGlyphs& layers = aFontContainer[i]->ColorGlyphs();
    // Layers without a glyph are skipped. A glyph used in ten color glyphs enters the set once and
    // so counts once.
    for (int32_t j = 0; j < layers.Count(); ++j)
      if (layers.Items(j).fGlyph) fMembers.insert(layers.Items(j).fGlyph);
  }
  TGlyphTestCategory::CalculateCount(aFontContainer);
}

bool TColorGlyphMembersCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return fMembers.count(&aGlyph) > 0; }

bool TColorSVGGlyphsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) { return aGlyph.ColorSVGDocument().Size() > 0; }

TMasterCategory::TMasterCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  // The name is the font's own master name, not a fixed text with a translation.
  fProperties |= cfDoNotLocalize;
}

std::string TMasterCategory::GetName() const { return fFontMaster ? fFontMaster->GetName() : std::string(); }

// A slot without a master stops at the first glyph, so spare slots do not cost a walk through the
// font.
bool TMasterCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) {
  if (!fFontMaster) {
    aStop = true;
    return false;
  }
  return aGlyph.Layers().FindByMaster(fFontMaster) != nullptr;
}

TMastersCategory::TMastersCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  fProperties = Without(fProperties, cfCounter);
  // The result of new is not kept, because the constructor of TAbstractCategory appends the child
  // to this category's list, which then owns it. The number of slots stays fixed, and
  // recalculation only rebinds them.
  for (int i = 0; i < cCategoryChildSlots; ++i) new TMasterCategory(this, aManager);
}

// Binds the slots for the children, which count after their parent. A variable font with 3 masters
// fills slots 0 to 2 and sets the others to null; a font that is not variable clears all of them.
// Masters beyond the last slot get no category.
void TMastersCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = 0;
  TFontMasters& masters = aFontContainer.FontMasters();
  const bool variable = aFontContainer.IsVariable();
  // The cast below is unchecked and relies on the constructor having added nothing but
  // TMasterCategory children. A child of another type here would break it.
  for (int i = 0; i < SubCategories().Count(); ++i)
    static_cast<TMasterCategory&>(SubCategories()[i]).SetFontMaster(variable && i < masters.Count() ? &masters[i] : nullptr);
}

TAllExportsCategory::TAllExportsCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TDynamicParentCategory(aParent, aManager) {
  new TExportCategory(this, aManager, TGlyphExportOption::eoDesktop);
  new TExportCategory(this, aManager, TGlyphExportOption::eoWeb);
  new TExportNonCategory(this, aManager);
}

// Tests for the absence of eoNone, so this category and TExportNonCategory split the glyphs
// between them with no overlap.
bool TAllExportsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  return !aGlyph.ExportOptions().Contains(TGlyphExportOption::eoNone);
}

// Export options belong to glyphs, so the character walk ends at its first character.
bool TAllExportsCategory::MatchesCharacter(TCharacterContainer&, bool& aStop) {
  aStop = true;
  return false;
}

TExportCategory::TExportCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TGlyphExportOption aExportOption)
    : TGlyphTestCategory(aParent, aManager), fExportOption(aExportOption) {}

std::string TExportCategory::GetName() const { return fExportOption == TGlyphExportOption::eoWeb ? "Web" : "Desktop"; }

bool TExportCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  const TGlyphExportOptions options = aGlyph.ExportOptions();
  // A glyph set to eoAll matches for both targets, so the children's counts can add up to more
  // than the parent's: 10 such glyphs read 10 under Desktop, 10 under Web and 10 in the parent.
  return options.Contains(TGlyphExportOption::eoAll) || options.Contains(fExportOption);
}

bool TExportNonCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  return aGlyph.ExportOptions().Contains(TGlyphExportOption::eoNone);
}

TAllTagsCategory::TAllTagsCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  new TTagCategoryNone(this, aManager);
  // fTags reaches the indexed slots directly, since the list of sub-categories also holds the None
  // and Custom children. The pointers do not own: the slots belong to the sub-category list.
  for (int i = 0; i < cCategoryChildSlots; ++i) fTags.push_back(new TTagCategory(this, aManager, i));
  new TTagCategoryCustom(this, aManager);
}

void TAllTagsCategory::CalculateCount(TFontContainer& aFontContainer) {
  const TTagSettings& tags = aFontContainer.Tags();
  // With 5 tag settings, slots 0 to 4 get their entry and the later ones null, which makes them
  // stop at once. Entries are rebound on each count because the settings may have been edited or
  // belong to another font.
  for (TTagCategory* tag : fTags) tag->SetTagEntry(tag->TagIndex() < tags.Count() ? &tags.Items(tag->TagIndex()) : nullptr);
  TGlyphTestCategory::CalculateCount(aFontContainer);
}

bool TAllTagsCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  return aGlyph.TagObject().GetTagType() != TTagType::ttNone;
}

bool TTagCategoryNone::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  return aGlyph.TagObject().GetTagType() == TTagType::ttNone;
}

TTagCategory::TTagCategory(TAbstractCategory* aParent, TCategoryManager* aManager, int32_t aTagIndex)
    : TGlyphTestCategory(aParent, aManager), fTagIndex(aTagIndex) {
  fProperties |= cfDoNotLocalize;
}

// An unbound slot has no description to show and falls back to a fixed text.
std::string TTagCategory::GetName() const { return fTagEntry ? fTagEntry->TagDescription() : "Tags"; }

bool TTagCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) {
  // The missing entry is tested before the glyph's tag, so a slot without a setting lists nothing
  // even if a glyph still carries that index.
  if (!fTagEntry) {
    aStop = true;
    return false;
  }
  return aGlyph.HasTag(fTagIndex);
}

bool TTagCategoryCustom::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  const TTagObject& tag = aGlyph.TagObject();
  // Slots cover the indexes 0 to cCategoryChildSlots - 1. Glyphs tagged with a higher index would
  // have no category of their own, so they are gathered here with the custom tags.
  return tag.GetTagType() == TTagType::ttCustom ||
         (tag.GetTagType() == TTagType::ttIndex && tag.GetTagIndex() >= cCategoryChildSlots);
}

TAllGlyphTypesCategory::TAllGlyphTypesCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  new TGlyphOpenTypeTypeCategory(this, aManager, TGlyphOpenTypeType::gotAuto);
  for (TGlyphOpenTypeType t : {TGlyphOpenTypeType::gotUnassigned, TGlyphOpenTypeType::gotBase, TGlyphOpenTypeType::gotLigature,
                               TGlyphOpenTypeType::gotMark, TGlyphOpenTypeType::gotComponent})
    new TGlyphOpenTypeTypeCategory(this, aManager, t);
}

TGlyphOpenTypeTypeCategory::TGlyphOpenTypeTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager,
                                                       TGlyphOpenTypeType aGlyphType)
    : TGlyphTestCategory(aParent, aManager), fGlyphType(aGlyphType) {}

std::string TGlyphOpenTypeTypeCategory::GetName() const {
  // There is no default label, so a compiler can warn when an enumerator is added; the return
  // after the switch covers values outside the enumeration.
  switch (fGlyphType) {
    case TGlyphOpenTypeType::gotAuto: return "Automatic";
    case TGlyphOpenTypeType::gotUnassigned: return "Unassigned";
    case TGlyphOpenTypeType::gotBase: return "Base";
    case TGlyphOpenTypeType::gotLigature: return "Ligature";
    case TGlyphOpenTypeType::gotMark: return "Mark";
    case TGlyphOpenTypeType::gotComponent: return "Component";
  }
  return {};
}

TCategoryImageIndex TGlyphOpenTypeTypeCategory::GetImageIndex() const {
  switch (fGlyphType) {
    case TGlyphOpenTypeType::gotAuto: return TCategoryImageIndex::cciTypeAuto;
    case TGlyphOpenTypeType::gotUnassigned: return TCategoryImageIndex::cciTypeUnassigned;
    case TGlyphOpenTypeType::gotBase: return TCategoryImageIndex::cciTypeSimple;
    case TGlyphOpenTypeType::gotLigature: return TCategoryImageIndex::cciTypeLigature;
    case TGlyphOpenTypeType::gotMark: return TCategoryImageIndex::cciTypeMark;
    case TGlyphOpenTypeType::gotComponent: return TCategoryImageIndex::cciTypeComponent;
  }
  return TCategoryImageIndex::ciiDefault;
}

// The component type shows only while the last count found such glyphs. The other types stay
// visible even at zero.
bool TGlyphOpenTypeTypeCategory::GetVisible() const {
  return fGlyphType != TGlyphOpenTypeType::gotComponent || Count() > 0;
}

bool TGlyphOpenTypeTypeCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  const TGlyphOpenTypeType type = aGlyph.OTType();
  // A glyph left on automatic matches twice: under Automatic, and under the type calculated for
  // it. One calculated as a mark counts in Automatic and in Mark, while one set to mark by hand
  // counts in Mark alone.
  return type == fGlyphType || (type == TGlyphOpenTypeType::gotAuto && aGlyph.OTTypeCalc() == fGlyphType);
}

TSuffixCategory::TSuffixCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TGlyphTestCategory(aParent, aManager) {
  fProperties |= cfDoNotLocalize;
}

bool TSuffixCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) {
  // An empty suffix marks a slot that the parent did not fill, and ends the walk at once.
  if (fSuffix.empty()) {
    aStop = true;
    return false;
  }
  const std::vector<std::string> suffixes = NameSuffixes(aGlyph.Name());
  // Whole parts are compared, with case: "a.sc.ss01" is listed under "sc" and under "ss01", but
  // not under "ss".
  return std::find(suffixes.begin(), suffixes.end(), fSuffix) != suffixes.end();
}

TSuffixRootCategory::TSuffixRootCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  fProperties = Without(fProperties, cfCounter);
  for (int i = 0; i < cCategoryChildSlots; ++i) new TSuffixCategory(this, aManager);
}

// Collects the distinct suffixes of all glyph names and hands them to the slots in display order,
// before the children count.
void TSuffixRootCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = 0;
  std::vector<std::string> suffixes;
  for (int i = 0; i < aFontContainer.Count(); ++i) {
    const std::string& name = aFontContainer[i]->Name();
    // Without this, these two names would add "notdef" and "null" to the list as if they were
    // suffixes.
    if (name == ".notdef" || name == ".null") continue;
    for (std::string& s : NameSuffixes(name)) suffixes.push_back(std::move(s));
  }
  // std::unique drops only equal neighbours, so the plain sort has to come first: sc, alt, sc
  // becomes alt, sc, sc and then alt, sc.
  std::sort(suffixes.begin(), suffixes.end());
  suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
  std::stable_sort(suffixes.begin(), suffixes.end(), [](const std::string& a, const std::string& b) {
    const int c = NaturalCompareStr(a, b);
    // Different strings that NaturalCompareStr treats as equal are ordered by plain comparison, so
    // the order does not depend on the order of the glyphs.
    return c != 0 ? c < 0 : a < b;
  });
  // Slots past the last suffix are emptied, and suffixes past the last slot are not shown. A slot
  // is not tied to one suffix: a new one that sorts earlier moves the later ones along by one.
  for (int i = 0; i < SubCategories().Count(); ++i)
    static_cast<TSuffixCategory&>(SubCategories()[i])
        .SetSuffix(static_cast<size_t>(i) < suffixes.size() ? suffixes[static_cast<size_t>(i)] : std::string());
}

// --- anchors

TAnchorTypeCategory::TAnchorTypeCategory(TAbstractCategory* aParent, TCategoryManager* aManager, TAnchorTypes aAnchorTypes)
    : TGlyphTestCategory(aParent, aManager), AnchorTypes(aAnchorTypes) {
  fProperties |= cfDoNotLocalize;
}

std::string TAnchorTypeCategory::GetName() const {
  // An unbound category also answers "Both", which keeps the null class from being used below.
  if (AnchorTypes == TAnchorTypes::atBoth || !Anchor) return "Both";
  return Anchor->TypeName(AnchorTypes == TAnchorTypes::atMark);
}

// Goes through the font's anchor containers, not its glyphs, so the result follows the order of
// the containers. Both the count and the rows come from here and therefore agree. Without a class
// the result is empty.
std::vector<TGlyphContainer*> TAnchorTypeCategory::Matches(TFontContainer& aFontContainer) const {
  std::vector<TGlyphContainer*> glyphs;
  if (!Anchor) return glyphs;
  TGlyphAnchors& anchors = aFontContainer.GlyphAnchors();
  for (int32_t i = 0; i < anchors.Count(); ++i) {
    const TAnchorContainer& container = anchors[i];
    const TVarAnchorSetList& sets = container.Sets();
    // The inner loop ends at the first fitting set, so a glyph with a base set and a mark set of
    // the same class is added once for atBoth, not twice.
    bool found = false;
    for (int32_t j = 0; j < sets.Count() && !found; ++j) {
      const TVarAnchorSet& set = sets[j];
      // A set of the right class in which no anchor is used does not make the glyph a member.
      if (set.AnchorClass() != Anchor || set.UsedAnchorCount() < 1) continue;
      // For atMark the set must be a mark set, for atBase it must not be one; atBoth takes either.
      found = AnchorTypes == TAnchorTypes::atBoth || set.Mark() == (AnchorTypes == TAnchorTypes::atMark);
    }
    if (!found || !container.Glyph()) continue;
    // The glyph is fetched from the font again by its index, and one whose index lies outside the
    // font is dropped.
    const int32_t index = container.Glyph()->GetGlyphIndex();
    if (index >= 0 && index < aFontContainer.Count()) glyphs.push_back(aFontContainer[index]);
  }
  return glyphs;
}

void TAnchorTypeCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = static_cast<int32_t>(Matches(aFontContainer).size());
}

void TAnchorTypeCategory::DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) {
  const std::vector<TGlyphContainer*> glyphs = Matches(aFontContainer);
  // Executing also refreshes the count, so the number in the tree fits the rows just made.
  fCount = static_cast<int32_t>(glyphs.size());
  for (TGlyphContainer* glyph : glyphs) TRow::Create(aResultSet, glyph);
}

TAnchorCategory::TAnchorCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TAnchorTypeCategory(aParent, aManager, TAnchorTypes::atBoth),
      AnchorTypeCategory2(new TAnchorTypeCategory(this, aManager, TAnchorTypes::atBase)),
      AnchorTypeCategory3(new TAnchorTypeCategory(this, aManager, TAnchorTypes::atMark)) {}

std::string TAnchorCategory::GetName() const { return Anchor ? Anchor->fName : std::string(); }

// Keep the three in step: the node takes its name from the class while the children do their own
// matching with it. Null unbinds all of them, and their matches are then empty.
void TAnchorCategory::SetAnchorClass(TAnchorClass* aClass) {
  Anchor = aClass;
  AnchorTypeCategory2->Anchor = aClass;
  AnchorTypeCategory3->Anchor = aClass;
}

TAnchorRootCategory::TAnchorRootCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  fProperties = Without(fProperties, cfCounter);
  for (int i = 0; i < cCategoryChildSlots; ++i) new TAnchorCategory(this, aManager);
}

void TAnchorRootCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = 0;
  TAnchorClassList& classes = aFontContainer.GetFeatureSet().AnchorClasses();
  std::vector<TAnchorClass*> sorted;
  // Pointers are sorted in place of the classes, which leaves the order in the feature set
  // untouched.
  for (int i = 0; i < classes.Count(); ++i) sorted.push_back(&classes[i]);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TAnchorClass* a, const TAnchorClass* b) { return NaturalCompareStr(a->fName, b->fName) < 0; });
  // Inserted after the sort, so the entry/exit class takes slot 0 whatever its name. Four further
  // classes then fill slots 1 to 4, and the remaining slots are set to null.
  sorted.insert(sorted.begin(), &classes.EntryExitClass());
  for (int i = 0; i < SubCategories().Count(); ++i)
    static_cast<TAnchorCategory&>(SubCategories()[i])
        .SetAnchorClass(static_cast<size_t>(i) < sorted.size() ? sorted[static_cast<size_t>(i)] : nullptr);
}

// --- characters

TGeneralCategoryCharacterCategory::TGeneralCategoryCharacterCategory(TAbstractCategory* aParent,
                                                                     TCategoryManager* aManager, std::string aName,
                                                                     std::vector<TGeneralCategory> aCategories)
    : TCharacterTestCategory(aParent, aManager), fName(std::move(aName)), fCategories(std::move(aCategories)) {}

bool TGeneralCategoryCharacterCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  const TUnicodeMapping* info = UnicodeInfo(aCharacter);
  // A character without a Unicode entry matches none of these categories; TOtherCharacterCategory
  // takes it.
  return info && std::find(fCategories.begin(), fCategories.end(), info->GeneralCategory) != fCategories.end();
}

// Progress comes from the last count. A match needs a Unicode entry, so no characters are reported
// as undefined.
void TGeneralCategoryCharacterCategory::GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const {
  aProgress = Count();
  aUndefined = 0;
  aMax = GetCharacterTotal();
}

// Takes what the sibling categories leave over: characters without an entry and the five general
// categories that no sibling lists. U+007F, a control character above 31, counts here, while a tab
// (9) counts nowhere.
bool TOtherCharacterCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  if (aCharacter.Codepoint() < 32) return false;
  const TUnicodeMapping* info = UnicodeInfo(aCharacter);
  if (!info) return true;
  switch (info->GeneralCategory) {
    case TGeneralCategory::gcControl:
    case TGeneralCategory::gcFormat:
    case TGeneralCategory::gcSurrogate:
    case TGeneralCategory::gcPrivateUse:
    case TGeneralCategory::gcUnassigned: return true;
    default: return false;
  }
}

TAllCharacterCategory::TAllCharacterCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TCharacterTestCategory(aParent, aManager) {
  fProperties |= cfUnicodeMode;
  using G = TGeneralCategory;
  // The lists must not overlap and must leave only the categories named in
  // TOtherCharacterCategory. Then each character from 32 on falls under one child, and the
  // children's counts add up to this category's. Moving a general category means changing both
  // places.
  new TGeneralCategoryCharacterCategory(this, aManager, "Uppercase Letters", {G::gcUppercaseLetter});
  new TGeneralCategoryCharacterCategory(this, aManager, "Lowercase Letters", {G::gcLowercaseLetter});
  new TGeneralCategoryCharacterCategory(this, aManager, "Other Letters",
                                        {G::gcTitlecaseLetter, G::gcModifierLetter, G::gcOtherLetter});
  new TGeneralCategoryCharacterCategory(this, aManager, "Numbers",
                                        {G::gcDecimalNumber, G::gcLetterNumber, G::gcOtherNumber});
  new TGeneralCategoryCharacterCategory(this, aManager, "Currency Signs", {G::gcCurrencySymbol});
  new TGeneralCategoryCharacterCategory(
      this, aManager, "Punctuation",
      {G::gcConnectorPunctuation, G::gcDashPunctuation, G::gcOpenPunctuation, G::gcClosePunctuation,
       G::gcInitialPunctuation, G::gcFinalPunctuation, G::gcOtherPunctuation});
  new TGeneralCategoryCharacterCategory(this, aManager, "Marks",
                                        {G::gcNonspacingMark, G::gcSpacingMark, G::gcEnclosingMark});
  new TGeneralCategoryCharacterCategory(this, aManager, "Symbols",
                                        {G::gcMathSymbol, G::gcModifierSymbol, G::gcOtherSymbol});
  new TGeneralCategoryCharacterCategory(this, aManager, "Separators",
                                        {G::gcSpaceSeparator, G::gcLineSeparator, G::gcParagraphSeparator});
  new TOtherCharacterCategory(this, aManager);
}

bool TAllCharacterCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  // Code points 0 to 31 are control codes and are left out, as in TOtherCharacterCategory; the two
  // limits have to stay equal.
  return aCharacter.Codepoint() >= 32;
}

// --- scripts

TScriptCategory::TScriptCategory(TAbstractCategory* aParent, TCategoryManager* aManager, uint32_t aScript)
    : TGlyphTestCategory(aParent, aManager),
      fScript(aScript),
      fDisplayName(ScriptTagToName(aScript)),
      fValid(IsKnownScriptTag(aScript)) {}

bool TScriptCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool& aStop) {
  // The tag is checked once, at construction. For an unknown one the walk ends at the first glyph.
  if (!fValid) {
    aStop = true;
    return false;
  }
  return aGlyph.GetScriptEnum() == fScript;
}

TScriptsCategory::TScriptsCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  fProperties = Without(fProperties, cfCounter);
  for (const TUnicodeScriptItem& item : UnicodeScripts().Scripts()) new TScriptCategory(this, aManager, item.Script);
}

// The children compare each glyph's cached script, so the refresh has to happen here, before they
// count. The local object is built for that effect alone; removing it would let the children count
// by outdated scripts.
void TScriptsCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = 0;
  fVisible = !aFontContainer.IsSymbol();
  // Refreshes each glyph's cached script.
  const TOpenTypeScripts scripts(aFontContainer);
}

// --- symbols and Unicode

TSymbolCategory::TSymbolCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TCharacterTestCategory(aParent, aManager) {
  fProperties |= cfSymbolMode;
}

TInvalidCharactersCategory::TInvalidCharactersCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TDynamicChildCategory(aParent, aManager) {
  fProperties |= cfDoNotLocalize;
}

// Only characters can be invalid here, so the glyph walk ends at its first glyph while the
// character test below goes on.
bool TInvalidCharactersCategory::MatchesGlyph(TGlyphContainer&, bool& aStop) {
  aStop = true;
  return false;
}

bool TInvalidCharactersCategory::MatchesCharacter(TCharacterContainer& aCharacter, bool&) {
  return aCharacter.Codepoint() >= 32 && aCharacter.IsUndefined();
}

TUnicodeBlockCategory::TUnicodeBlockCategory(TAbstractCategory* aParent, TCategoryManager* aManager,
                                             const TUnicodeBlock& aBlock, int32_t aBlockId)
    : TDynamicChildCategory(aParent, aManager), fUnicodeBlock(aBlock), fUnicodeBlockId(aBlockId) {
  fProperties |= cfExecutable | cfShowProgress | cfDoNotLocalize;
}

std::string TUnicodeBlockCategory::GetName() const { return fUnicodeBlock.BlockName; }

void TUnicodeBlockCategory::GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const {
  aProgress = fBlockAvailable;
  aUndefined = fBlockUndefined;
  aMax = fUnicodeBlock.CharCount;
}

// The characters present count with those undefined in Unicode among them:
// a block with 10 characters present, 2 of them undefined, reads 10(2!)/total.
void TUnicodeBlockCategory::CalculateCount(TFontContainer& aFontContainer) {
  // The null list asks for the numbers only; DoExecute passes a list to get the characters
  // themselves.
  const TFontContainer::TCharRangeInfo info =
      aFontContainer.GetCharacterRangeEx(fUnicodeBlock.StartCode, fUnicodeBlock.EndCode, nullptr);
  fBlockAvailable = info.CountDefined + info.CountUndefined;
  fBlockUndefined = info.CountUndefined;
  fCount = fBlockAvailable;
}

bool TUnicodeBlockCategory::Complete() const { return fBlockAvailable == fUnicodeBlock.CharCount; }

// Takes the characters straight from the block's code range without testing each one. The count
// stays as the last calculation left it.
void TUnicodeBlockCategory::DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) {
  std::vector<TCharacterContainer*> characters;
  aFontContainer.GetCharacterRangeEx(fUnicodeBlock.StartCode, fUnicodeBlock.EndCode, &characters);
  for (TCharacterContainer* character : characters) TRow::Create(aResultSet, character);
}

TUnicodeCategory::TUnicodeCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TDynamicParentCategory(aParent, aManager) {
  new TInvalidCharactersCategory(this, aManager);
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  // The position in the block table becomes the block's id, which later serves as the group id of
  // its rows. The invalid characters come first in the list, so a block's child index is its id
  // plus one.
  for (int i = 0; i < blocks.Count(); ++i) new TUnicodeBlockCategory(this, aManager, *blocks.Items(i), i);
}

// Recalculates the children itself, because the sum needs their new counts and the manager's order
// reaches a parent before its children.
void TUnicodeCategory::CalculateCount(TFontContainer& aFontContainer) {
  fVisible = !aFontContainer.IsSymbol();
  fCount = 0;
  for (int i = 0; i < SubCategories().Count(); ++i) {
    TAbstractCategory& child = SubCategories()[i];
    child.Recalculate(aFontContainer);
    fCount += child.Count();
  }
}

void TUnicodeCategory::DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) {
  // Blocks with a count of zero are skipped below, so a category that is calculated only on
  // request needs fresh counts first, or blocks with characters could be missing.
  if (HasFlag(cfExplicitCalculate)) Recalculate(aFontContainer);
  aResultSet.Groups().SetName("Unicode Blocks");
  for (int i = 0; i < SubCategories().Count(); ++i) {
    // The list also holds the invalid characters category, which is not a block; the cast gives
    // null for it and it gets no group.
    auto* block = dynamic_cast<TUnicodeBlockCategory*>(&SubCategories()[i]);
    if (!block || block->Count() <= 0) continue;
    // The group is added under the same id that its rows receive below. Only blocks with
    // characters get one, so ids can have gaps, for example 0 and then 5.
    aResultSet.Groups().Add(block->UnicodeBlockId(), block->Name());
    std::vector<TCharacterContainer*> characters;
    aFontContainer.GetCharacterRangeEx(block->UnicodeBlock().StartCode, block->UnicodeBlock().EndCode, &characters);
    for (TCharacterContainer* character : characters)
      TRow::Create(aResultSet, character).SetGroupId(block->UnicodeBlockId());
  }
}

// --- outside the tree

bool TAlmostAllGlyphCategory::MatchesGlyph(TGlyphContainer& aGlyph, bool&) {
  // Each filter can only reject, and a glyph has to pass all of them. A filter that is not set
  // lets every glyph through: an empty hidden set, a negative tag index, an empty text or a null
  // anchor class.
  if (fHiddenGlyphs.count(&aGlyph)) return false;
  if (fTagIndex >= 0 && aGlyph.TagObject().GetTagIndex() != fTagIndex) return false;
  // Both sides are put in upper case, so the filter "sc" finds "a.SC" as well as "Scaron",
  // anywhere in the name.
  if (!fFilter.empty() && UpperCaseText(aGlyph.Name()).find(UpperCaseText(fFilter)) == std::string::npos) return false;
  if (fAnchorClassInfo.fClass) {
    TVarAnchorSetList* sets = nullptr;
    TFontContainer* font = aGlyph.FontContainer();
    // A glyph without a font or without anchor sets cannot have the class and is rejected.
    if (!font || !font->GlyphAnchors().FindByGlyph(&aGlyph, sets) || !sets) return false;
    // Class and mark side must agree in the same set; the class in one set and the side in another
    // do not add up to a match. Sets without used anchors count here, unlike in
    // TAnchorTypeCategory::Matches.
    for (int32_t i = 0; i < sets->Count(); ++i)
      if ((*sets)[i].AnchorClass() == fAnchorClassInfo.fClass && (*sets)[i].Mark() == fAnchorClassInfo.fMark) return true;
    return false;
  }
  return true;
}

// --- the tree

void BuildCategoryTree(TCategoryManager& aManager) {
  // Each constructor appends the new category to its parent, so the order of these statements is
  // the order of the lists, and the parents free what is created here. Pointers are kept only for
  // categories that get children below. A second call on the same manager would add everything
  // again.
  TRootCategory* root = &aManager.RootItem();
  auto* trouble = new TTroubleShootingSection(root, &aManager);
  new TIncompleteCharsCategory(trouble, &aManager);
  new TInvalidCharsCategory(trouble, &aManager);
  new TGlyphConflictsCategory(trouble, &aManager);
  new TCompatibilityIssueCategory(trouble, &aManager);
  new TValidationIssueCategory(trouble, &aManager);

  new TSearchCategory(root, &aManager);

  auto* glyphs = new TAllGlyphCategory(root, &aManager);
  // The virtual category groups the outline kinds without showing a node, and its name is left out
  // of their caption keys.
  auto* kinds = new TGlyphTypeVirtualCategory(glyphs, &aManager);
  new TGlyphTypeCategory(kinds, &aManager, TGlyphType::gtEmpty);
  new TGlyphTypeCategory(kinds, &aManager, TGlyphType::gtSimple);
  // Kept as a parent, so that the referenced glyphs appear beneath the composites that refer to
  // them.
  auto* composite = new TGlyphTypeCategory(kinds, &aManager, TGlyphType::gtComposite);
  new TGlyphReferencedCategory(composite, &aManager);
  new TGlyphTypeCategory(kinds, &aManager, TGlyphType::gtHybrid);
  new TAutoAttachGlyphsCategory(glyphs, &aManager);
  new TUnusedGlyphsCategory(glyphs, &aManager);
  new TUnmappedGlyphsCategory(glyphs, &aManager);
  new TMultiMappedGlyphsCategory(glyphs, &aManager);
  auto* color = new TColorGlyphsCategory(glyphs, &aManager);
  auto* colr = new TColorCOLRGlyphsCategory(color, &aManager);
  new TColorGlyphMembersCategory(colr, &aManager);
  new TColorSVGGlyphsCategory(color, &aManager);
  // From here to the anchors, the categories create their own children in their constructors, so
  // one statement adds a whole branch.
  new TMastersCategory(glyphs, &aManager);
  new TAllExportsCategory(glyphs, &aManager);
  new TAllTagsCategory(glyphs, &aManager);
  new TAllGlyphTypesCategory(glyphs, &aManager);
  new TSuffixRootCategory(glyphs, &aManager);
  new TAnchorRootCategory(glyphs, &aManager);

  new TAllCharacterCategory(root, &aManager);
  new TScriptsCategory(root, &aManager);
  new TSymbolCategory(root, &aManager);
  new TUnicodeCategory(root, &aManager);
}

}  // namespace vf
