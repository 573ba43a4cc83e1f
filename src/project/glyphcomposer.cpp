/*
 * Works out which existing glyphs a composite can be built from, then rebuilds selected glyphs as
 * components and places anchors on bases and marks. TGlyphComposerManager hands a glyph to a
 * TGlyphComposer, which looks for a recipe in the composite catalogue and otherwise reads the
 * glyph name as a ligature of marks. The resulting TComposition lists the parts in recipe order.
 * Parts are processed before the glyph that needs them, and the gsProcessedAnchors state on the
 * glyphs prevents repeated work. The narrow width must be measured before composing starts.
 */
#include "project/glyphcomposer.h"

#include <algorithm>
#include <cmath>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/glyphnames.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/unicodedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/compositecatalogues.h"
#include "project/selectedglyphlist.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// Limits the recursion of ProcessGlyph: depths 0 to 19 are handled and depth 20 returns at once.
constexpr int kComposerMaxDepth = 20;

// A negative code point means "none" and yields null, so callers can pass an unresolved value
// without testing it first.
const TUnicodeMapping* ComposerCharInfo(int32_t aCodePoint) {
  return aCodePoint >= 0 ? UnicodeNames().GetUnicodeCodePointInfo(aCodePoint) : nullptr;
}

bool ComposerIsNonspacing(int32_t aCodePoint) {
  const TUnicodeMapping* info = ComposerCharInfo(aCodePoint);
  return info && info->GeneralCategory == TGeneralCategory::gcNonspacingMark;
}

bool ComposerIsUpper(int32_t aCodePoint) {
  const TUnicodeMapping* info = ComposerCharInfo(aCodePoint);
  return info && info->GeneralCategory == TGeneralCategory::gcUppercaseLetter;
}

bool ComposerIsLower(int32_t aCodePoint) {
  const TUnicodeMapping* info = ComposerCharInfo(aCodePoint);
  return info && info->GeneralCategory == TGeneralCategory::gcLowercaseLetter;
}

// Judged by the first code point alone; further code points of the glyph are not looked at.
bool ComposerIsMarkGlyph(const TGlyphContainer& aGlyph) { return ComposerIsNonspacing(aGlyph.FirstCodePoint()); }

TGlyphContainer* ComposerGlyphNamed(TFontContainer& aFont, const std::string& aName) {
  TGlyphContainer* glyph = nullptr;
  if (aName.empty() || !aFont.GlyphByName(aName, glyph)) return nullptr;
  return glyph;
}

TGlyphContainer* ComposerGlyphOf(TFontContainer& aFont, int32_t aCodePoint) {
  TGlyphContainer* glyph = nullptr;
  if (aCodePoint < 0 || !aFont.GlyphByCodepoint(aCodePoint, glyph)) return nullptr;
  return glyph;
}

std::string ComposerSuffixedName(const std::string& aName, const std::string& aSuffix) {
  return TGlyphNameBaseSuffix::FromGlyphName(aName).GlyphNameWithAdditionalSuffix(aSuffix);
}

// Without the standard name table the name is built from the number, padded to four hex digits:
// 0x301 becomes "uni0301".
std::string ComposerNameOfCodePoint(int32_t aCodePoint) {
  if (const TGlyphNames* names = StandardGlyphNames()) return names->GetGlyphNameEx(aCodePoint);
  return SafeFormat("uni%.4X", {aCodePoint});
}

// The length test demands at least one character before the ending, so the bare name "comb" fails
// and merging never strips a name to nothing.
bool ComposerEndsWithComb(const std::string& aName) {
  return aName.size() >= 5 && aName.compare(aName.size() - 4, 4, "comb") == 0;
}

}  // namespace

// --- TGlyphComponent

void TGlyphComponent::BasedOn(const TCommonCompositeMember& aMember, bool aToLowerCase) {
  GlyphNames.clear();
  CodePoints.clear();
  MasterCodePoint = aMember.FirstCodePoint();
  // For a small cap the recipe's capital is swapped for its lowercase letter, whose glyph carries
  // the suffix. The recipe's glyph names are dropped because they name the capital. Without
  // character data both lists stay empty, and the component can no longer be matched or found.
  if (aToLowerCase) {
    const TUnicodeMapping* info = ComposerCharInfo(MasterCodePoint);
    if (info && info->LowercaseMapping > 0) MasterCodePoint = info->LowercaseMapping;
    if (info) CodePoints.push_back(MasterCodePoint);
  } else {
    GlyphNames = aMember.fGlyphNames;
    CodePoints = aMember.fCodePoints;
  }
}

// One shared code point or one shared name is enough; the lists need not be equal. A member with
// two empty lists matches nothing.
bool TGlyphComponent::Matches(const TCommonCompositeMember& aMember) const {
  for (int32_t cp : aMember.fCodePoints)
    if (std::find(CodePoints.begin(), CodePoints.end(), cp) != CodePoints.end()) return true;
  for (const std::string& name : aMember.fGlyphNames)
    if (std::find(GlyphNames.begin(), GlyphNames.end(), name) != GlyphNames.end()) return true;
  return false;
}

// --- TComposition

TGlyphComponent& TComposition::Add() {
  fItems.push_back(std::make_unique<TGlyphComponent>());
  return *fItems.back();
}

void TComposition::Insert(int aIndex, std::unique_ptr<TGlyphComponent> aComponent) {
  fItems.insert(fItems.begin() + aIndex, std::move(aComponent));
}

void TComposition::DeleteFrom(int aIndex) { fItems.resize(static_cast<size_t>(std::max(aIndex, 0))); }

// Walks backwards to the letter or sign that the marks at aIndex sit on. A component without code
// points ends the search with -1, since it cannot be told whether it is a mark.
int TComposition::GetFirstNonMarkBefore(int aIndex) const {
  for (int i = aIndex - 1; i >= 0; --i) {
    const TGlyphComponent& c = (*this)[i];
    if (c.CodePoints.empty()) return -1;
    if (!ComposerIsNonspacing(c.FirstCodePoint())) return i;
  }
  return -1;
}

// Looks for one glyph that replaces the whole run from aIndex to the end, so a run shorter than
// two is refused. Catalogue recipes are tried first, in catalogue order, and generated names after
// that.
bool TComposition::FindComposite(int aIndex, bool aBaseAsSmallCap, TCompositeInfo& aInfo) {
  const int length = Count() - aIndex;
  if (aIndex < 0 || length < 2) return false;
  TFontContainer& font = *fFontContainer;
  const TCommonCompositesInstance& catalogue = TAnchorComposites::Instance();
  for (int r = 0; r < catalogue.Count(); ++r) {
    const TCommonComposite& recipe = catalogue.Get(r);
    if (recipe.Count() != length) continue;
    bool matches = true;
    for (int j = 0; j < length && matches; ++j) matches = (*this)[aIndex + j].Matches(recipe.Get(j));
    if (!matches) continue;
    TGlyphContainer* glyph = recipe.CodePoint() >= 0 ? ComposerGlyphOf(font, recipe.CodePoint())
                                                     : ComposerGlyphNamed(font, recipe.GlyphName());
    // A recipe can fit while the font lacks its glyph; the search then goes on, as a later recipe
    // or a generated name may still succeed.
    if (!glyph) continue;
    aInfo.Done(glyph, ComposerIsNonspacing(recipe.Get(0).FirstCodePoint()));
    return true;
  }
  // Names built from the run: marks merged into one "comb" name, and the
  // names joined as a ligature.
  std::vector<std::string> names;
  bool allMarks = true;
  for (int j = aIndex; j < Count(); ++j) {
    const TGlyphComponent& c = (*this)[j];
    if (c.CodePoints.empty()) return false;
    const std::string name = ComposerNameOfCodePoint(c.FirstCodePoint());
    if (name.empty()) return false;
    names.push_back(name);
    allMarks = allMarks && ComposerIsNonspacing(c.FirstCodePoint());
  }
  // With the names "circumflexcomb" and "acutecomb", n1 becomes "circumflexacutecomb" and n2
  // "circumflexcomb_acutecomb". n1 stays empty unless every name ends in "comb".
  std::string n1;
  if (std::all_of(names.begin(), names.end(), ComposerEndsWithComb)) {
    for (const std::string& name : names) n1 += name.substr(0, name.size() - 4);
    n1 += "comb";
  }
  std::string n2;
  for (const std::string& name : names) n2 += (n2.empty() ? "" : "_") + name;
  std::vector<std::string> candidates;
  // Over a capital or small cap the ".case" names go in first, because the first candidate present
  // in the font wins. The plain names remain as a fallback.
  const int before = GetFirstNonMarkBefore(aIndex);
  const bool caseForms =
      before >= 0 && ComposerCharInfo((*this)[before].FirstCodePoint()) &&
      (ComposerIsUpper((*this)[before].FirstCodePoint()) || aBaseAsSmallCap);
  if (caseForms) {
    if (!n1.empty()) candidates.push_back(n1 + ".case");
    candidates.push_back(n2 + ".case");
  }
  if (!n1.empty()) candidates.push_back(n1);
  candidates.push_back(n2);
  for (const std::string& name : candidates) {
    TGlyphContainer* glyph = ComposerGlyphNamed(font, name);
    if (!glyph) continue;
    const int32_t preferred = glyph->PreferredCodePoint();
    // Unicode encodes contour tone marks such as macron-acute at these code points. They are
    // characters of their own, not two stacked marks, so a glyph found by name is passed over and
    // the next candidate is tried.
    if ((preferred >= 0x1DC4 && preferred <= 0x1DC9) || preferred == 0x1DCB || preferred == 0x1DCC) continue;
    aInfo.Done(glyph, allMarks);
    return true;
  }
  return false;
}

// --- TGlyphComposer

TGlyphComposer::TGlyphComposer(TFontContainer* aFontContainer, int32_t aNarrowWidth)
    : fFontContainer(aFontContainer), fComposition(aFontContainer), fNarrowWidth(aNarrowWidth) {}

// An empty composition also returns true, so callers need to know that it has items.
bool TGlyphComposer::IsMark() const {
  for (int i = 0; i < fComposition.Count(); ++i)
    if (!fComposition[i].IsMark) return false;
  return true;
}

// Code points take priority over names, and within each list the first entry the font has wins.
bool TGlyphComposer::FindGlyph(const TGlyphComponent& aComponent, TCompositeInfo& aInfo) {
  for (int32_t cp : aComponent.CodePoints)
    if (TGlyphContainer* glyph = ComposerGlyphOf(*fFontContainer, cp)) {
      aInfo.Done(glyph, ComposerIsMarkGlyph(*glyph));
      return true;
    }
  for (const std::string& name : aComponent.GlyphNames)
    if (TGlyphContainer* glyph = ComposerGlyphNamed(*fFontContainer, name)) {
      aInfo.Done(glyph, ComposerIsMarkGlyph(*glyph));
      return true;
    }
  return false;
}

// Selects the recipe and sets the base name, suffix and master code point; ComposeByComposite then
// does the composing. A false result leaves no recipe, and the manager turns to
// ComposeByLigatureName.
bool TGlyphComposer::ComposeByGlyph(int32_t aIndex) {
  fIsValid = false;
  fComposition.Clear();
  fCommonComposite = nullptr;
  TGlyphContainer& glyph = *fFontContainer->Items(aIndex);
  const TComplexGlyphName name(glyph.Name());
  fGlyphNameBase = name.GlyphNameWithoutSuffix();
  fGlyphNameSuffix = name.Suffixes();
  fBaseAsSmallCap = name.HasCapSuffix();
  int32_t u = GetStandardGlyphNameUnicode(fGlyphNameBase);
  // Small caps borrow the recipe of the capital: base name "eacute" gives 0xE9, which is mapped to
  // 0xC9. BasedOn later turns the first member back to lowercase. The two dotaccent names are
  // first set to plain i and j, so 0x69 maps to 0x49.
  if (fBaseAsSmallCap) {
    if (fGlyphNameBase == "idotaccent") u = 0x69;
    else if (fGlyphNameBase == "jdotaccent") u = 0x6A;
    const TUnicodeMapping* info = ComposerCharInfo(u);
    if (info && info->UppercaseMapping > 0) u = info->UppercaseMapping;
  }
  const int32_t own = glyph.FirstCodePoint();
  // The unsuffixed glyph in the font decides the master code point. Only when it is absent does
  // the code point derived from the name count, and after that the glyph's own.
  if (TGlyphContainer* base = ComposerGlyphNamed(*fFontContainer, fGlyphNameBase))
    fMasterCodepoint = base->FirstCodePoint();
  else
    fMasterCodepoint = u <= 0 ? own : u;

  const TCommonCompositesInstance& catalogue = TAnchorComposites::Instance();
  auto withMembers = [](const TCommonComposite* aRecipe) { return aRecipe && aRecipe->Count() >= 2 ? aRecipe : nullptr; };
  // The glyph's own code point and full name are tried before the base name, so a recipe written
  // for a suffixed glyph beats the general one. The two base name lookups accept only recipes with
  // at least two members.
  fCommonComposite = catalogue.GetByGlyphCodePoint(own);
  if (!fCommonComposite) {
    fCommonComposite = catalogue.GetByGlyphName(glyph.Name());
    if (fCommonComposite && fMasterCodepoint <= 0 && fCommonComposite->Count() > 0)
      fMasterCodepoint = fCommonComposite->Get(0).FirstCodePoint();
  }
  if (!fCommonComposite) fCommonComposite = withMembers(catalogue.GetByGlyphCodePoint(u));
  if (!fCommonComposite) fCommonComposite = withMembers(catalogue.GetByGlyphName(fGlyphNameBase));
  return fCommonComposite != nullptr;
}

TGlyphContainer* TGlyphComposer::SuffixedGlyph(const TGlyphContainer& aGlyph, const std::string& aSuffix) const {
  return ComposerGlyphNamed(*fFontContainer, ComposerSuffixedName(aGlyph.Name(), aSuffix));
}

// Consumes the recipe from its end: the longest replaceable tail, or else the last member alone,
// becomes a component and is cut off. With a, circumflex and acute, the pair of marks is tried
// first. If the font lacks it, acute is split off and a plus circumflex is tried, giving
// acircumflex plus acute.
void TGlyphComposer::ComposeByComposite() {
  fIsValid = true;
  fComposition.Clear();
  if (!fCommonComposite) {
    fIsValid = false;
    return;
  }
  TFontContainer& font = *fFontContainer;
  TComposition work(fFontContainer);
  for (int i = 0; i < fCommonComposite->Count(); ++i)
    work.Add().BasedOn(fCommonComposite->Get(i), i == 0 && fBaseAsSmallCap);
  const bool dotless = fGlyphNameSuffix == "dotless";
  // Starting at 1 keeps the base out of the first search; from 0 the full recipe would match and
  // could return the very glyph being composed.
  int k = 1;
  while (work.Count() > 0) {
    // After a tail is cut, k can equal the count, for example k = 1 with one member left, so it
    // must be checked before indexing.
    const bool validK = k >= 0 && k < work.Count();
    const TUnicodeMapping* info = validK ? ComposerCharInfo(work[k].MasterCodePoint) : nullptr;
    const int32_t combiningClass = info ? info->CanonicalCombiningClass : -1;
    TCompositeInfo found;
    // The suffixed variant is preferred but not required. IsMark keeps the value found for the
    // unsuffixed glyph, as it does for the replacements further down.
    if (work.FindComposite(k, fBaseAsSmallCap, found) && !fGlyphNameSuffix.empty()) {
      if (TGlyphContainer* suffixed = SuffixedGlyph(*found.Glyph, fGlyphNameSuffix)) found.Glyph = suffixed;
    }
    int nextK = k;
    if (!found.Valid) {
      // Moving k forward tries a shorter tail. Once the tails are used up, k returns to the last
      // member, which must exist in the font or the whole composition is invalid.
      ++k;
      if (k < work.Count()) continue;
      // The last candidate alone.
      k = work.Count() - 1;
      if (!FindGlyph(work[k], found)) {
        fIsValid = false;
        return;
      }
      TGlyphContainer* glyph = found.Glyph;
      if (!fGlyphNameSuffix.empty() && !dotless) {
        std::string own = glyph->Name();
        // Small cap forms are named after the dotted letters, so "idotless" is looked up as "i"
        // plus the suffix.
        if (fBaseAsSmallCap && own == "idotless") own = "i";
        if (fBaseAsSmallCap && own == "jdotless") own = "j";
        if (TGlyphContainer* s = ComposerGlyphNamed(font, ComposerSuffixedName(own, fGlyphNameSuffix))) {
          glyph = s;
        } else {
          // The placeholder base "x" lets the name parser split the suffixes. For these four
          // suffixes a part without its own variant may use its ".cap" form instead.
          const TComplexGlyphName parts(fGlyphNameSuffix.empty() ? std::string() : "x." + fGlyphNameSuffix);
          const bool capSuffix = parts.ContainsSuffix("c2sc") || parts.ContainsSuffix("smcp") ||
                                 parts.ContainsSuffix("c2pc") || parts.ContainsSuffix("pcap");
          if (capSuffix)
            if (TGlyphContainer* cap = ComposerGlyphNamed(font, ComposerSuffixedName(own, "cap"))) glyph = cap;
        }
        // If the result still has a cased letter's code point, the composition fails, so a
        // suffixed composite is not assembled from an ordinary letter. Marks pass and may stay
        // unsuffixed.
        const int32_t cp = glyph->FirstCodePoint();
        if (ComposerIsUpper(cp) || ComposerIsLower(cp)) glyph = nullptr;
      } else {
        const int before = work.GetFirstNonMarkBefore(k);
        // The mark must have a base before it, and fNarrowWidth must be positive; -1 turns this
        // off. With a limit of 450, a base advancing 430 gets the ".narrow" mark if one exists.
        if (before >= 0 && fNarrowWidth > 0) {
          TGlyphContainer* baseGlyph = ComposerGlyphOf(font, work[before].FirstCodePoint());
          TGlyphLayerMaster* layer = baseGlyph ? baseGlyph->Layers().DefaultMaster() : nullptr;
          const int32_t width = layer ? layer->Metrics().IntValueAW() : 0;
          if (width > 0 && width < fNarrowWidth)
            if (TGlyphContainer* narrow = SuffixedGlyph(*glyph, "narrow")) glyph = narrow;
        }
      }
      if (!glyph) {
        fIsValid = false;
        return;
      }
      found.Glyph = glyph;
      // Once a single member is split off, the next search starts at 0, so the remaining base and
      // marks may match a precomposed glyph.
      nextK = 0;
    }
    // Case forms of marks over capitals, small caps and tall signs.
    {
      const int before = work.GetFirstNonMarkBefore(k);
      bool useCase = fBaseAsSmallCap;
      if (!useCase && before >= 0) {
        const int32_t cp = work[before].FirstCodePoint();
        if (ComposerIsUpper(cp)) {
          // These Unicode combining classes cover marks above or above right, the ones that can
          // collide with a tall base. Marks of other classes keep their normal form over a base
          // that is not uppercase.
          useCase = true;
        } else if (combiningClass == 216 || combiningClass == 230 || combiningClass == 232) {
          TGlyphContainer* baseGlyph = ComposerGlyphOf(font, cp);
          TGlyphLayerMaster* layer = baseGlyph ? baseGlyph->Layers().DefaultMaster() : nullptr;
          if (layer && layer->Outline().HasOutlines()) {
            // The box's Bottom serves as the top of the ink. With cap height 1400, x-height 1000
            // and top 1250, the distances are 150 and 250, so the case form is used; a tie keeps
            // the normal one.
            const double top = layer->Outline().BoundingBoxInk().Bottom;
            const TGlyphMetrics metrics = font.GetMetricsByGlyphNameEx(*layer);
            useCase = std::abs(top - metrics.CapHeight()) < std::abs(top - metrics.xHeight());
          }
        }
      }
      if (useCase)
        if (TGlyphContainer* caseForm = SuffixedGlyph(*found.Glyph, "case")) found.Glyph = caseForm;
    }
    auto component = std::make_unique<TGlyphComponent>();
    // A merged run is represented by its first member, whose code points stand for the whole run
    // when anchors are placed.
    component->MasterCodePoint = work[k].MasterCodePoint;
    component->CodePoints = work[k].CodePoints;
    component->Glyph = found.Glyph;
    component->IsMark = found.IsMark;
    work.DeleteFrom(k);
    // Parts are found from last to first, so inserting at the front restores recipe order.
    fComposition.Insert(0, std::move(component));
    k = nextK;
  }
}

// Accepts a name such as "gravecomb_acutecomb" only if it has two or more parts and each resolves
// to a nonspacing mark. One failing part empties the composition and leaves it invalid.
void TGlyphComposer::ComposeByLigatureName(int32_t aIndex) {
  fIsValid = false;
  fComposition.Clear();
  TFontContainer& font = *fFontContainer;
  TComplexGlyphName name(font.Items(aIndex)->Name());
  name.ExpandLigatures();
  const std::vector<std::string>& parts = name.Ligatures();
  if (parts.size() < 2) return;
  for (const std::string& part : parts) {
    // The suffix of a part is ignored, so the unsuffixed mark is used. If no glyph has that name,
    // the name is parsed as a code point.
    const std::string bare = TGlyphNameBaseSuffix::FromGlyphName(part).Base;
    TGlyphContainer* glyph = ComposerGlyphNamed(font, bare);
    if (!glyph) glyph = ComposerGlyphOf(font, ParseCodePoint(bare));
    if (!glyph || !ComposerIsMarkGlyph(*glyph)) {
      fComposition.Clear();
      return;
    }
    TGlyphComponent& c = fComposition.Add();
    c.Glyph = glyph;
    c.MasterCodePoint = glyph->PreferredCodePoint();
    c.IsMark = true;
  }
  fIsValid = true;
}

// --- TGlyphComposerManager

TGlyphComposerManager::TGlyphComposerManager(TFontContainer* aFontContainer)
    : fFontContainer(aFontContainer),
      fProcessedGlyphs(std::make_unique<TSelectedGlyphList>()),
      FeatureSet(&aFontContainer->GetFeatureSet()) {
  // Sizes are given for 2048 units per em and scaled to the font. At 1000 units, 16, 100 and 140
  // become 8, 49 and 68.
  const double scale = aFontContainer->GlobalMetrics().fUnitsPerEm / 2048.0;
  fSize16 = static_cast<int32_t>(RoundHalfEven(scale * 16));
  fSize100 = static_cast<int32_t>(RoundHalfEven(scale * 100));
  fSize140 = static_cast<int32_t>(RoundHalfEven(scale * 140));
}

TGlyphComposerManager::~TGlyphComposerManager() = default;

// Shifts x along the italic angle in proportion to the height above y0. Only the shift is rounded:
// x 500, y 1400, y0 400 and vector -0.2 give 700.
double TGlyphComposerManager::Slant(double x, double y, double y0, double aItalicVector) {
  return x - RoundHalfEven((y - y0) * aItalicVector);
}

// Looks the class up on first use and caches the pointer in the caller's field. Once the field is
// set, aName has no effect.
TAnchorClass* TGlyphComposerManager::AnchorClass(TAnchorClass*& aField, const char* aName) {
  if (!aField) aField = &FeatureSet->AnchorClasses().ForceClass(aName);
  return aField;
}

// Takes the widest ink among marks that also have a ".narrow" sibling, measured on the default
// master. Bases narrower than this get the narrow mark; -1 means that no such mark was found.
void TGlyphComposerManager::ComputeNarrowWidth() {
  double widest = 0;
  TFontContainer& font = *fFontContainer;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    if (!ComposerIsMarkGlyph(glyph)) continue;
    if (!ComposerGlyphNamed(font, ComposerSuffixedName(glyph.Name(), "narrow"))) continue;
    TGlyphLayerMaster* layer = glyph.Layers().DefaultMaster();
    if (!layer || !layer->Outline().HasOutlines()) continue;
    widest = std::max(widest, RoundHalfEven(layer->Outline().BoundingBoxInk().Width()));
  }
  fNarrowWidth = widest > 0 ? static_cast<int32_t>(widest) : -1;
}

// Keeps a pointer to the caller's list, which BuildComposite consults, so the list must stay alive
// while glyphs are processed. Glyphs already in the processed state are skipped, and that state is
// not reset here.
void TGlyphComposerManager::ProcessGlyphs(TSelectedGlyphList& aGlyphList, bool aOverrideAnchors) {
  fOverrideAnchors = aOverrideAnchors;
  fSelectedGlyphs = &aGlyphList;
  fProcessedGlyphs->Clear();
  ComputeNarrowWidth();
  const std::vector<int32_t> indexes = aGlyphList.Indexes();
  for (int32_t index : indexes)
    if (fFontContainer->ValidGlyphId(index)) ProcessGlyph(index, 0);
}

void TGlyphComposerManager::ProcessGlyph(int32_t aIndex, int aDepth) {
  TGlyphContainer& glyph = *fFontContainer->Items(aIndex);
  // The state is set only after the parts have been visited, so it cannot stop recipes that refer
  // to each other in a circle; the depth limit does.
  if (glyph.States().Contains(TGlyphContainerState::gsProcessedAnchors) || aDepth + 1 > kComposerMaxDepth) return;
  TGlyphComposer composer(fFontContainer, fNarrowWidth);
  if (composer.ComposeByGlyph(aIndex))
    composer.ComposeByComposite();
  else
    composer.ComposeByLigatureName(aIndex);
  if (composer.IsValid()) {
    TComposition& composition = composer.Composition();
    // Parts come first because they may be composites themselves, and their outlines and anchors
    // must exist before this glyph is checked and built.
    for (int i = 0; i < composition.Count(); ++i)
      if (composition[i].Glyph != &glyph) ProcessGlyph(composition[i].Glyph->GlyphIndex(), aDepth + 1);
    bool buildable = composition.Count() > 0;
    // One unusable part blocks the build. UsesGlyph rejects a part that already refers to this
    // glyph, which would make the components circular.
    for (int i = 0; i < composition.Count() && buildable; ++i) {
      TGlyphContainer* part = composition[i].Glyph;
      TOutlineBase* outline = part->MainOutline();
      buildable = part != &glyph && outline && outline->HasOutlines() && !part->UsesGlyph(aIndex);
    }
    if (buildable) BuildComposite(glyph, composer);
  }
  // Marks with no composition, or whose build did not set the state, get their anchors here. A
  // glyph that was rebuilt from components already has the state and is left out.
  if (ComposerIsNonspacing(composer.MasterCodepoint()) &&
      !glyph.States().Contains(TGlyphContainerState::gsProcessedAnchors)) {
    glyph.SetOTType(TGlyphOpenTypeType::gotMark);
    glyph.SetStates({TGlyphContainerState::gsProcessedAnchors}, {});
    TGlyphLayers& layers = glyph.Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) PlaceMarkAnchors(layers[l], composer.MasterCodepoint(), false, 0);
  }
}

void TGlyphComposerManager::BuildComposite(TGlyphContainer& aGlyph, TGlyphComposer& aComposer) {
  TComposition& composition = aComposer.Composition();
  // The bases get anchors for the marks placed on them.
  const TGlyphComponent* base = nullptr;
  // Each mark belongs to the nearest non-mark before it. Marks with no base ahead of them add
  // nothing here.
  for (int i = 0; i < composition.Count(); ++i) {
    const TGlyphComponent& c = composition[i];
    if (!c.IsMark) {
      base = &c;
      continue;
    }
    if (!base) continue;
    TGlyphContainer& baseGlyph = *base->Glyph;
    int32_t letter = base->MasterCodePoint;
    // Dotless i and j are tested as i and j, but PlaceBaseAnchors still receives the original code
    // point.
    if (letter == 0x131) letter = 0x69;
    if (letter == 0x237) letter = 0x6A;
    if (baseGlyph.States().Contains(TGlyphContainerState::gsProcessedAnchors) ||
        !(ComposerIsUpper(letter) || ComposerIsLower(letter)))
      continue;
    TGlyphLayers& layers = baseGlyph.Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      PlaceBaseAnchors(layers[l], base->MasterCodePoint, c.MasterCodePoint, aComposer.BaseAsSmallCap());
  }

  TGlyphLayers& layers = aGlyph.Layers();
  TGlyphLayerMaster* main = layers.DefaultMaster();
  if (!main) main = &layers.ForceMaster(fFontContainer->FontMasters().DefaultMaster(), false);
  // A drawn stack of marks keeps its drawing and only gets anchors.
  if (main->Outline().HasOutlines() && aComposer.IsMark() && ComposerCharInfo(composition[0].MasterCodePoint)) {
    // The contour count of the first mark is passed along, or 0 if it has no main outline.
    // Returning here leaves the processed state unset.
    TOutlineBase* first = composition[0].Glyph->MainOutline();
    const int32_t firstContours = first ? first->NumberOfCompositeContours() : 0;
    for (int32_t l = 0; l < layers.Count(); ++l)
      PlaceMarkAnchors(layers[l], composition[0].MasterCodePoint, true, firstContours);
    return;
  }
  // Glyphs reached only through recursion may add anchors to their bases, but their own outline is
  // replaced only if the user's list contains them.
  if (!fSelectedGlyphs->GetSelected(aGlyph.GlyphIndex())) return;
  aGlyph.SetOTType(TGlyphOpenTypeType::gotBase);
  // The old drawing and metric expressions must go before the new ones are set; clearing later
  // would wipe the "base()" expressions.
  main->Outline().Clear();
  aGlyph.ClearExpressions();
  for (int32_t l = 0; l < layers.Count(); ++l) layers[l].Metrics().ClearExpressions();
  for (int i = 0; i < composition.Count(); ++i)
    main->Outline().Elements().AddComponent()->Component().SetGlyph(composition[i].Glyph);
  main->Outline().Changed();
  aGlyph.SetExpression(TExpressionDestination::edLSB, "base()");
  aGlyph.SetExpression(TExpressionDestination::edAW, "base()");
  main->Metrics().SetTarget(TExpressionDestination::edLSB, TExpressionTarget::etGlyph);
  main->Metrics().SetTarget(TExpressionDestination::edAW, TExpressionTarget::etGlyph);
  const int32_t master = aComposer.MasterCodepoint();
  // In dcaron (0x10F) and lcaron (0x13E) the caron usually stands to the right of the letter, so
  // the right side bearing follows the second component instead of the base.
  if (composition.Count() > 1 && (master == 0x10F || master == 0x13E) && !aComposer.BaseAsSmallCap()) {
    aGlyph.SetExpression(TExpressionDestination::edRSB, SafeFormat("rsb(%s)", {composition[1].Glyph->Name()}));
    main->Metrics().SetTarget(TExpressionDestination::edRSB, TExpressionTarget::etGlyph);
  }
  aGlyph.SetAutoAttach(true);
  aGlyph.SetStates({TGlyphContainerState::gsProcessedAnchors}, {});
  main->GetSelection().Clear();
  // Records only glyphs whose outline was rebuilt, not those that merely received anchors.
  fProcessedGlyphs->SetSelected(aGlyph.GlyphIndex(), true);
}

}  // namespace vf
