/*
 * Holds a tree of categories that pick glyphs and characters out of a font, count them and list
 * them as result rows. Execute sets the caption and reaches DoExecute, where Walk asks the Matches
 * methods about each item. TCategoryManager starts counting passes over the tree; after glyph
 * edits it first tries RecountChangedGlyphs, which corrects the old count from remembered matches,
 * and falls back to Recalculate when that returns false. A pass number shared by all managers
 * tells a category whether its last correction is current.
 */
#include "ui/overview/categories.h"

#include <algorithm>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/exceptions.h"
#include "foundation/languagemanager.h"
#include "ui/overview/resultset.h"

namespace vf {

// The list owns its items. They are moved out first, so an Extract call made during the deletes
// meets an empty list instead of changing the one being walked.
TCategoryList::~TCategoryList() {
  const std::vector<TAbstractCategory*> items = std::move(fItems);
  fItems.clear();
  for (TAbstractCategory* item : items) delete item;
}

TAbstractCategory& TCategoryList::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("List index out of bounds (" + std::to_string(aIndex) + ")");
  return *fItems[static_cast<size_t>(aIndex)];
}

bool TCategoryList::Visible() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const TAbstractCategory* c) { return c->Visible(); });
}

// Only takes the category out without deleting it; one that is not in the list is ignored.
void TCategoryList::Extract(TAbstractCategory* aCategory) {
  const auto it = std::find(fItems.begin(), fItems.end(), aCategory);
  if (it != fItems.end()) fItems.erase(it);
}

// A category joins its parent's list, which later deletes it, so one with a parent must be created
// with new.
TAbstractCategory::TAbstractCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : fParent(aParent), fSubCategories(std::make_unique<TCategoryList>()), fManager(aManager) {
  if (fParent) fParent->fSubCategories->Add(this);
}

TAbstractCategory::~TAbstractCategory() {
  if (fParent && fParent->fSubCategories) fParent->fSubCategories->Extract(this);
  // The children go with the list; they no longer leave it one by one.
  for (int i = 0; i < fSubCategories->Count(); ++i) fSubCategories->Items(i).fParent = nullptr;
  fSubCategories.reset();
}

// Progress 12 of 40 with 3 undefined reads "12(3!)/40", and "12/40" with none undefined.
// cfShowProgress wins over cfCounter, which executable categories carry from their constructor.
std::string TAbstractCategory::GetDisplayProgress() const {
  if (!HasFlag(cfExecutable)) return {};
  if (HasFlag(cfShowProgress)) {
    int32_t progress = 0, undefined = 0, max = 0;
    GetProgress(progress, undefined, max);
    if (undefined != 0)
      return std::to_string(progress) + "(" + std::to_string(undefined) + "!)/" + std::to_string(max);
    return std::to_string(progress) + "/" + std::to_string(max);
  }
  if (HasFlag(cfCounter)) return std::to_string(GetCount());
  return {};
}

void TAbstractCategory::DoExecute(TResultSet&, TFontContainer&) {}
void TAbstractCategory::CalculateCount(TFontContainer&) {}

void TAbstractCategory::NeedExecute() {
  if (fManager && fManager->OnChange()) fManager->OnChange()(*fManager, *this);
}

void TAbstractCategory::GetProgress(int32_t& aProgress, int32_t& aUndefined, int32_t& aMax) const {
  aProgress = 0;
  aUndefined = 0;
  aMax = 0;
}

// A category under "Latin" under "Scripts" under the root gets "FontCategories.Scripts.Latin"; one
// directly under the root gets just "FontCategories". Its own name is added by CaptionKey.
std::string TAbstractCategory::CaptionCategory() const {
  // Ancestors between this category and the root, outermost first; virtual
  // groups are skipped.
  std::vector<std::string> names;
  for (const TAbstractCategory* c = fParent; c && c->fParent; c = c->fParent)
    if (!c->HasFlag(cfVirtual)) names.push_back(c->Name());
  std::string key = "FontCategories";
  for (auto it = names.rbegin(); it != names.rend(); ++it) key += "." + *it;
  return key;
}

std::string TAbstractCategory::CaptionKey() const { return CaptionCategory() + "." + Name(); }

std::string TAbstractCategory::DisplayName() const {
  const std::string name = Name();
  if (HasFlag(cfDoNotLocalize)) return name;
  return LanguageManager().GetSnippet(CaptionCategory(), name);
}

void TAbstractCategory::Execute(TResultSet& aResultSet, TFontContainer& aFontContainer) {
  aResultSet.SetCaption(DisplayName());
  DoExecute(aResultSet, aFontContainer);
}

TVirtualCategory::TVirtualCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TAbstractCategory(aParent, aManager) {
  fProperties |= cfVirtual;
}

TExecutableCategory::TExecutableCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TAbstractCategory(aParent, aManager) {
  fProperties |= cfExecutable | cfImplicitCalculateFull | cfCounter;
}

// The default answers no and stops at the first item, so a subclass that overrides only one of the
// two Matches methods pays next to nothing for the other list.
bool TExecutableCategory::MatchesGlyph(TGlyphContainer&, bool& aStop) {
  aStop = true;
  return false;
}

bool TExecutableCategory::MatchesCharacter(TCharacterContainer&, bool& aStop) {
  aStop = true;
  return false;
}

// The stop flag is looked at after the match is handled, so the item that sets it can still be
// reported. Stopping the glyph loop does not skip the characters.
void TExecutableCategory::Walk(TFontContainer& aFontContainer, const std::function<void(TGlyphContainer&)>& aOnGlyph,
                               const std::function<void(TCharacterContainer&)>& aOnCharacter) {
  for (int i = 0; i < aFontContainer.Count(); ++i) {
    bool stop = false;
    TGlyphContainer& glyph = *aFontContainer[i];
    if (MatchesGlyph(glyph, stop)) aOnGlyph(glyph);
    if (stop) break;
  }
  TCharacterList& characters = aFontContainer.Characters();
  for (int i = 0; i < characters.Count(); ++i) {
    bool stop = false;
    TCharacterContainer& character = *characters[i];
    if (MatchesCharacter(character, stop)) aOnCharacter(character);
    if (stop) break;
  }
}

// Counts in one of three ways: by character with a remembered state each, by glyph with a
// remembered match each, or by a plain Walk that remembers nothing and so cannot be corrected
// later.
void TExecutableCategory::CalculateCount(TFontContainer& aFontContainer) {
  fCount = 0;
  if (HasFlag(cfSymbolMode)) fVisible = aFontContainer.IsSymbol();
  if (HasFlag(cfUnicodeMode)) fVisible = !aFontContainer.IsSymbol();
  fGlyphMatches.clear();
  fCountedGlyphs.clear();
  // Passes are numbered from 1, so 0 marks a count that was not corrected in any pass.
  fRecountPass = 0;
  fCharacterMatches.clear();
  fCountedCharacters.clear();
  if (CountsByCharacterAlone()) {
    TCharacterList& characters = aFontContainer.Characters();
    const int count = characters.Count();
    fCharacterMatches.assign(static_cast<size_t>(count), 0);
    fCountedCharacters.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      TCharacterContainer& character = *characters[i];
      fCountedCharacters[static_cast<size_t>(i)] = &character;
      CountCharacter(character, fCharacterMatches[static_cast<size_t>(i)]);
    }
    return;
  }
  if (!CountsByGlyphAlone()) {
    Walk(aFontContainer, [this](TGlyphContainer&) { ++fCount; }, [this](TCharacterContainer&) { ++fCount; });
    return;
  }
  const int count = aFontContainer.Count();
  fGlyphMatches.assign(static_cast<size_t>(count), 0);
  fCountedGlyphs.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The stop flag is ignored here because each glyph needs a remembered match. DoExecute does
    // obey it, so count and rows agree only if such a category does not stop early.
    bool stop = false;
    TGlyphContainer& glyph = *aFontContainer[i];
    fCountedGlyphs[static_cast<size_t>(i)] = &glyph;
    if (MatchesGlyph(glyph, stop)) {
      fGlyphMatches[static_cast<size_t>(i)] = 1;
      ++fCount;
    }
  }
}

// Bit 0 of the state says the character is in fCount, bit 1 that its match depends on more than
// its own glyph. Only the difference is added: a character that was counted and no longer matches
// gives 0 - 1 = -1.
void TExecutableCategory::CountCharacter(TCharacterContainer& aCharacter, uint8_t& aState) {
  bool stop = false;
  const bool matches = MatchesCharacter(aCharacter, stop);
  fCount += (matches ? 1 : 0) - (aState & 1);
  aState = static_cast<uint8_t>((matches ? 1 : 0) | (CharacterMatchReachesOtherGlyphs(aCharacter) ? 2 : 0));
}

bool TExecutableCategory::RecountChangedCharacters(TFontContainer& aFontContainer,
                                                   const std::vector<TGlyphContainer*>& aGlyphs) {
  TCharacterList& characters = aFontContainer.Characters();
  const int count = characters.Count();
  if (fCountedCharacters.size() != static_cast<size_t>(count)) return false;
  // The remembered states go by position, so one added, removed or moved character makes them
  // useless and calls for a full count.
  for (int i = 0; i < count; ++i)
    if (characters[i] != fCountedCharacters[static_cast<size_t>(i)]) return false;
  const std::unordered_set<const TGlyphContainer*> changed(aGlyphs.begin(), aGlyphs.end());
  for (int i = 0; i < count; ++i) {
    uint8_t& state = fCharacterMatches[static_cast<size_t>(i)];
    TCharacterContainer& character = *characters[i];
    // Characters with bit 1 are tested again on each recount, as an edit to some other glyph may
    // change their answer.
    if ((state & 2) || changed.count(character.Glyph())) CountCharacter(character, state);
  }
  return true;
}

bool TExecutableCategory::RecountChangedGlyphs(TFontContainer& aFontContainer,
                                               const std::vector<TGlyphContainer*>& aGlyphs) {
  if (CountsByCharacterAlone()) return RecountChangedCharacters(aFontContainer, aGlyphs);
  if (!CountsByGlyphAlone() || fCountedGlyphs.size() != static_cast<size_t>(aFontContainer.Count())) return false;
  // All glyphs are checked before any count changes. Each must still sit at its fGlyphIndex both
  // in the font and in the remembered list, or the caller has to count afresh.
  for (TGlyphContainer* glyph : aGlyphs) {
    const int32_t index = glyph ? glyph->fGlyphIndex : -1;
    if (index < 0 || static_cast<size_t>(index) >= fCountedGlyphs.size() ||
        fCountedGlyphs[static_cast<size_t>(index)] != glyph || aFontContainer[index] != glyph)
      return false;
  }
  fRecountMoved = false;
  for (TGlyphContainer* glyph : aGlyphs) {
    bool stop = false;
    const uint8_t matches = MatchesGlyph(*glyph, stop) ? 1 : 0;
    uint8_t& matched = fGlyphMatches[static_cast<size_t>(glyph->fGlyphIndex)];
    // A glyph listed twice does no harm: the first visit updates the remembered match, so the
    // second adds 0.
    fCount += matches - matched;
    if (matches != matched) fRecountMoved = true;
    matched = matches;
  }
  fRecountPass = TCategoryManager::RecalculationPass();
  return true;
}

// Tells whether existing rows can stay after a glyph change. Explicitly calculated categories
// always answer no, and a count corrected by character does not record the pass, so it cannot
// answer yes by that route.
bool TExecutableCategory::KeepsRowsAfterChangeOf(const std::vector<TGlyphContainer*>&) const {
  if (HasFlag(cfExplicitCalculate)) return false;
  if (MatchesEveryGlyph()) return true;
  // A count that followed the changed glyphs in this pass knows whether one
  // of them came or went.
  return CountsByGlyphAlone() && fRecountPass == TCategoryManager::RecalculationPass() && !fRecountMoved;
}

void TExecutableCategory::DoExecute(TResultSet& aResultSet, TFontContainer& aFontContainer) {
  // The count is refreshed here on each execution, before the rows are made.
  if (HasFlag(cfExplicitCalculate)) Recalculate(aFontContainer);
  Walk(aFontContainer, [&](TGlyphContainer& aGlyph) { TRow::Create(aResultSet, &aGlyph); },
       [&](TCharacterContainer& aCharacter) { TRow::Create(aResultSet, &aCharacter); });
}

TDynamicParentCategory::TDynamicParentCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  fProperties |= cfDynamicParent;
}

TDynamicChildCategory::TDynamicChildCategory(TAbstractCategory* aParent, TCategoryManager* aManager)
    : TExecutableCategory(aParent, aManager) {
  // Clearing the flag inherited from TExecutableCategory takes the child out of full passes,
  // unless cfImplicitCalculateOutline is set.
  fProperties = static_cast<TCategoryFlags>((fProperties & ~cfImplicitCalculateFull) | cfDynamicChild);
}

TCategoryManager::TCategoryManager() : fRootItem(std::make_unique<TRootCategory>(nullptr, this)) {}
TCategoryManager::~TCategoryManager() = default;

namespace {

// Outline categories are handled in each pass, cfImplicitCalculateFull ones only when aFull is
// set. Children are visited even if their parent is skipped.
void RecalculateTree(TAbstractCategory& aCategory, TFontContainer& aFontContainer, bool aFull,
                     const std::vector<TGlyphContainer*>* aChanged = nullptr) {
  if (aCategory.HasFlag(cfImplicitCalculateOutline) || (aFull && aCategory.HasFlag(cfImplicitCalculateFull))) {
    // Only executable categories can correct a count; for others the cast gives null and they are
    // recalculated.
    auto* executable = aChanged ? dynamic_cast<TExecutableCategory*>(&aCategory) : nullptr;
    if (!executable || !executable->RecountChangedGlyphs(aFontContainer, *aChanged))
      aCategory.Recalculate(aFontContainer);
  }
  for (int i = 0; i < aCategory.SubCategories().Count(); ++i)
    RecalculateTree(aCategory.SubCategories()[i], aFontContainer, aFull, aChanged);
}

}  // namespace

namespace {

uint64_t& CategoryRecalculationPassCounter() {
  static uint64_t pass = 0;
  return pass;
}

}  // namespace

uint64_t TCategoryManager::RecalculationPass() { return CategoryRecalculationPassCounter(); }

void TCategoryManager::RecalculateCategories(TFontContainer& aFontContainer, bool aFull) {
  // Raised before the walk, so corrections made in earlier passes no longer count as current.
  ++CategoryRecalculationPassCounter();
  RecalculateTree(*fRootItem, aFontContainer, aFull);
}

void TCategoryManager::RecalculateCategoriesForChangedGlyphs(TFontContainer& aFontContainer,
                                                             const std::vector<TGlyphContainer*>& aGlyphs) {
  ++CategoryRecalculationPassCounter();
  // Passing false leaves categories that have only cfImplicitCalculateFull with their old counts
  // until the next full pass.
  RecalculateTree(*fRootItem, aFontContainer, false, &aGlyphs);
}

}  // namespace vf
