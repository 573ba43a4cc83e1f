// The script segment's own shaping steps: character-level mirroring, the
// Thai and Lao SARA AM decomposition, the dotted circle before invalid mark
// combinations, canonical normalization, the joining-form test of the
// positional features and the check of glyph classes against the Unicode
// data. Missing glyphs end a step quietly; problems are trace messages.
#include <algorithm>
#include <memory>
#include <typeinfo>
#include <unordered_set>

#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/format.h"
#include "foundation/unicodereferencedata.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "layout/invalidmarks.h"
#include "layout/layoutfont.h"
#include "outline/glyphlayer.h"

namespace vf {

// --- the invalid-mark tables

void TAbstractInvalidCombiningMarks::Reset() { std::fill(fCounters.begin(), fCounters.end(), 0); }

// Counts the mark in the first group that lists it; a mark in no group changes nothing and so
// cannot make a combination invalid.
void TAbstractInvalidCombiningMarks::AddMark(int32_t aCodepoint) {
  for (size_t g = 0; g < fGroups.size(); ++g)
    if (std::find(fGroups[g].begin(), fGroups[g].end(), aCodepoint) != fGroups[g].end()) {
      ++fCounters[g];
      return;
    }
}

// At most one mark from each group may sit on a base, so the same mark given twice is invalid too.
bool TAbstractInvalidCombiningMarks::IsValid() const {
  return std::all_of(fCounters.begin(), fCounters.end(), [](int32_t c) { return c <= 1; });
}

void TAbstractInvalidCombiningMarks::SetGroups(std::vector<std::vector<int32_t>> aGroups) {
  fGroups = std::move(aGroups);
  fCounters.assign(fGroups.size(), 0);
}

TInvalidCombiningMarksArabic::TInvalidCombiningMarksArabic() {
  // The first two groups have to stay first, because IsValid reads them by number. 0x064E with
  // 0x0651 passes, being in groups 0 and 2, while 0x064E with 0x0650 meets the extra rule for
  // groups 0 and 1 and fails.
  SetGroups({{0x064B, 0x064C, 0x064E, 0x064F, 0x0652, 0x0657, 0x0658, 0x06E1},
             {0x064D, 0x0650, 0x0656},
             {0x0651},
             {0x0659, 0x06DF, 0x06E0, 0x06E2, 0x06E4, 0x06E7, 0x06E8, 0x06EB, 0x06EC},
             {0x06E3, 0x06EA, 0x06ED},
             {0x0670},
             {0x0653},
             {0x0654, 0x0655}});
}

bool TInvalidCombiningMarksArabic::IsValid() const {
  // An above and a below vowel on one letter do not go together either.
  return TAbstractInvalidCombiningMarks::IsValid() && !(Counter(0) >= 1 && Counter(1) >= 1);
}

TInvalidCombiningMarksHebrew::TInvalidCombiningMarksHebrew() {
  SetGroups({{0x05BB},
             {0x0599, 0x05A1, 0x05A9, 0x05AE},
             {0x0597, 0x05A8, 0x05AC},
             {0x05A7, 0x05AB},
             {0x0598, 0x059C, 0x059E, 0x059F},
             {0x059D, 0x05A0},
             {0x059B, 0x05A5},
             {0x0591, 0x05A3, 0x05A6},
             {0x0596, 0x05A4, 0x05AA},
             {0x059A, 0x05AD},
             {0x05AF},
             {0x05BC},
             {0x05C4},
             {0x05B9},
             {0x05BD},
             {0x05B7},
             {0x05B8},
             {0x05BF},
             {0x05C1, 0x05C2}});
}

TInvalidCombiningMarksThai::TInvalidCombiningMarksThai() {
  // 0x0E34 followed by 0x0E48 passes, one from each of two groups; 0x0E48 followed by 0x0E49
  // brings one counter to 2 and fails.
  SetGroups({{0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37},
             {0x0E47, 0x0E4D},
             {0x0E48, 0x0E49, 0x0E4A, 0x0E4B},
             {0x0E4C, 0x0E4E},
             {0x0E38, 0x0E39},
             {0x0E3A},
             {0x0E33}});
}

TInvalidCombiningMarksLao::TInvalidCombiningMarksLao() {
  SetGroups({{0x0EB1, 0x0EB4, 0x0EB5, 0x0EB6, 0x0EB7, 0x0EBB, 0x0ECD},
             {0x0EC8, 0x0EC9, 0x0ECA, 0x0ECB, 0x0ECC},
             {0x0EBC},
             {0x0EB8, 0x0EB9}});
}

// A null result means that the script has no table, and ScriptShapeOpenType then leaves out the
// check. The caller owns the new object, whose counters start at zero.
std::unique_ptr<TAbstractInvalidCombiningMarks> InvalidCombiningMarksFor(uint32_t aScript) {
  if (aScript == OTTag("arab")) return std::make_unique<TInvalidCombiningMarksArabic>();
  if (aScript == OTTag("hebr")) return std::make_unique<TInvalidCombiningMarksHebrew>();
  if (aScript == OTTag("thai")) return std::make_unique<TInvalidCombiningMarksThai>();
  if (aScript == OTTag("lao ")) return std::make_unique<TInvalidCombiningMarksLao>();
  return nullptr;
}

namespace {

bool IsNonspacing(const TGlyphPositioning& aRecord) {
  return aRecord.fUnicodeMapping && aRecord.fUnicodeMapping->GeneralCategory == TGeneralCategory::gcNonspacingMark;
}

// A record the character-level steps may look at: substitution allowed and
// Unicode data known.
bool Eligible(const TGlyphPositioning& aRecord) { return aRecord.IncludeGSUB() && aRecord.fUnicodeMapping; }

// The -1 for unknown characters fails both the test for a starter (0) and the one for a mark
// (above 0), so such a record ends a sequence.
int32_t CombiningClass(const TGlyphPositioning& aRecord) {
  return aRecord.fUnicodeMapping ? aRecord.fUnicodeMapping->CanonicalCombiningClass : -1;
}

// Expands the first part recursively and then adds the second: 0x1EA5 is 0x00E2 and 0x0301, and
// 0x00E2 is 0x0061 and 0x0302, so the list gets 0x0061, 0x0302, 0x0301. The depth limit ends the
// recursion should the data loop; a negative second part means a mapping to one character.
void AppendDecomposition(std::vector<int32_t>& aOut, int32_t aCodePoint, int aDepth = 0) {
  const TCanonical* c = aDepth < 8 ? UnicodeNames().Canonicals().ByCodePoint(aCodePoint) : nullptr;
  if (!c) {
    aOut.push_back(aCodePoint);
    return;
  }
  AppendDecomposition(aOut, c->fDecompositionMapping1, aDepth + 1);
  if (c->fDecompositionMapping2 >= 0) aOut.push_back(c->fDecompositionMapping2);
}

struct TOrderItem {
  int32_t Value;
  int32_t Index;
};

}  // namespace

// Works on the records in place, and the steps build on each other: the mark check sees the parts
// of a decomposed SARA AM, and normalization sees the dotted circles. Without a font there are no
// glyphs to put in, so nothing happens.
void TScriptSegment::ScriptShapeOpenType() {
  ILayoutFont* font = Font();
  if (!font) return;
  TGlyphContainer* notdef = font->Glyph(0);

  // 1. Character-level mirroring.
  if (!GetLTR()) {
    TShapingMemo* memo = fRoot ? fRoot->Memo() : nullptr;
    for (int i = 0; i < Count(); ++i) {
      FetchAhead(i + cFetchDistance);
      TGlyphPositioning& r = *Items(i);
      if (!r.IncludeGSUB() || r.fOriginalCodepoint < 0) continue;
      int64_t mirror = 0;
      if (memo) {
        mirror = memo->CodePoint(r.fOriginalCodepoint).Mirror;
        if (mirror < 0) continue;
      } else if (!UnicodeOMPL().Exists(r.fOriginalCodepoint, mirror)) {
        continue;
      }
      TGlyphContainer* glyph = font->GlyphByCodePoint(static_cast<int32_t>(mirror));
      // A font without the mirrored character shows glyph 0, if it has one, rather than the
      // unmirrored shape.
      if (!glyph) glyph = notdef;
      if (!glyph || glyph == r.fGlyph) continue;
      const std::string before = fDebugData ? r.GlyphName() : std::string();
      // Side bearing, advance width and class stay those of the first glyph.
      const int32_t lsb = r.fLeftSideBearing, aw = r.fFontAdvance;
      const TGlyphOpenTypeType type = r.fOTType, org = r.fOrgOTTypeUsed;
      const int32_t cp = r.fOriginalCodepoint;
      const TUnicodeMapping* mapping = r.fUnicodeMapping;
      SetGlyph(i, glyph);
      r.fLeftSideBearing = lsb;
      r.fFontAdvance = aw;
      r.fOTType = type;
      r.fOrgOTTypeUsed = org;
      // The record keeps the character of the text, so the later steps still judge the original
      // and not its mirror.
      r.fOriginalCodepoint = cp;
      r.fUnicodeMapping = mapping;
      if (fDebugData)
        fDebugData->StoreCharacterLevelMirroring(SafeFormat("Index: %d - %s -> %s", {i, before, r.GlyphName()}));
    }
  }

  // 2. The Thai and Lao vowel decomposition and the invalid-mark check.
  if (!(fRoot && fRoot->fAllInstances)) {
    const auto rootPlain = [&](const std::string& aText) {
      if (fRoot) fRoot->DebugRoot().StoreRootPlain(aText);
    };
    bool decompose = true;
    if (fScript == OTTag("lao ")) {
      TGlyphContainer* niggahita = font->GlyphByCodePoint(0x0ECD);
      TGlyphContainer* aa = font->GlyphByCodePoint(0x0EB2);
      if (!niggahita || !aa) decompose = false;
      // Backwards, so that the records put in do not shift indices still to be visited. A mark and
      // a base must stand before the vowel, hence the stop at 2; elsewhere the vowel is left
      // whole.
      for (int i = Count() - 1; decompose && i >= 2; --i) {
        const TGlyphPositioning& r = *Items(i);
        if (!Eligible(r) || r.fOriginalCodepoint != 0x0EB3) continue;
        const TGlyphPositioning& mark = *Items(i - 1);
        const TGlyphPositioning& before = *Items(i - 2);
        if (!Eligible(mark) || !IsNonspacing(mark) || !Eligible(before) || IsNonspacing(before)) continue;
        // Base 4, mark 5 and vowel 6 become base 4, niggahita 5, mark 6 and aa 7: the second
        // insertion goes in front of the mark.
        Delete(i);
        InsertSubGlyph(i, aa, nullptr);
        InsertSubGlyph(i - 1, niggahita, nullptr);
        rootPlain(SafeFormat("Analyze characters; index %d : vowelsignam-lao -> niggahitacomb-lao and vowelsignaa-lao", {i}));
      }
    }
    if (decompose && fScript == OTTag("thai")) {
      TGlyphContainer* nikhahit = font->GlyphByCodePoint(0x0E4D);
      TGlyphContainer* aa = font->GlyphByCodePoint(0x0E32);
      if (nikhahit && aa)
        for (int i = Count() - 1; i >= 0; --i) {
          const TGlyphPositioning& r = *Items(i);
          if (!Eligible(r) || r.fOriginalCodepoint != 0x0E33) continue;
          // Copied before Delete takes the record away; both parts get this index, so they still
          // point at the same place in the text.
          const int32_t textIndex = r.fTextIndex;
          Delete(i);
          // Inserting twice at i reverses the order: aa goes in first and ends up behind nikhahit,
          // so a vowel at 2 becomes nikhahit 2 and aa 3.
          InsertSubGlyph(i, aa, nullptr)->fTextIndex = textIndex;
          InsertSubGlyph(i, nikhahit, nullptr)->fTextIndex = textIndex;
          rootPlain(SafeFormat("Analyze characters; index %d :saraam-thai -> nikhahitcomb-thai and saraaa-thai", {i}));
        }
    }

    if (std::unique_ptr<TAbstractInvalidCombiningMarks> marks = InvalidCombiningMarksFor(fScript)) {
      TGlyphContainer* circle = font->GlyphByCodePoint(0x25CC);
      if (!circle) circle = notdef;
      marks->Reset();
      // A mark before the first base has nothing to sit on and is invalid without being counted.
      bool haveBase = false;
      for (int i = 0; i < Count(); ++i) {
        const TGlyphPositioning& r = *Items(i);
        if (!Eligible(r)) continue;
        if (!IsNonspacing(r)) {
          marks->Reset();
          haveBase = true;
          continue;
        }
        bool invalid = !haveBase;
        if (!invalid) {
          marks->AddMark(r.fOriginalCodepoint);
          invalid = !marks->IsValid();
        }
        if (!invalid) continue;
        if (fDebugData)
          fDebugData->StoreInvalidCombiningMarks(
              SafeFormat("Inserted dotted circle at index %d because of invalid combining marks", {i}));
        if (!circle) continue;
        const int32_t textIndex = r.fTextIndex;
        // The circle goes in front of the mark, which moves to i + 1. The counters and haveBase
        // stay as they are, so each further eligible mark before the next base gets a circle of
        // its own.
        InsertSubGlyph(i, circle, nullptr)->fTextIndex = textIndex;
        ++i;  // on after the mark
      }
    }
  }

  // 3. Normalization.
  if (fScript == OTTag("hebr")) return;
  // The lists of one character and its marks, reused from one to the next.
  std::vector<int32_t> codePoints;
  std::vector<TOrderItem> items;
  std::vector<TGlyphContainer*> glyphs;
  // Looks for a starter followed by marks; a character standing alone is left as it is, even if it
  // could be decomposed.
  for (int start = 0; start + 1 < Count(); ++start) {
    FetchAhead(start + cFetchDistance);
    const TGlyphPositioning& first = *Items(start);
    if (!first.IncludeGSUB() || !first.fUnicodeMapping || CombiningClass(first) != 0) continue;
    int taken = 1;
    while (start + taken < Count() && Eligible(*Items(start + taken)) && CombiningClass(*Items(start + taken)) > 0)
      ++taken;
    if (taken <= 1) continue;
    // A character that is not decomposed stays first whatever the order of
    // its marks, so when no composition starts with it nothing composes.
    if (first.fUnicodeMapping->DecompositionType != TDecompositionType::dtCanonical &&
        !UnicodeNames().Canonicals().StartsDecomposition(first.fOriginalCodepoint))
      continue;
    codePoints.clear();
    if (first.fUnicodeMapping->DecompositionType == TDecompositionType::dtCanonical)
      AppendDecomposition(codePoints, first.fOriginalCodepoint);
    else
      codePoints.push_back(first.fOriginalCodepoint);
    std::string oldText = fDebugData ? " " + first.GlyphName() : std::string();
    for (int k = start + 1; k < start + taken; ++k) {
      codePoints.push_back(Items(k)->fOriginalCodepoint);
      if (fDebugData) oldText += " " + Items(k)->GlyphName();
    }
    items.clear();
    for (size_t k = 0; k < codePoints.size(); ++k) items.push_back({codePoints[k], static_cast<int32_t>(k)});
    NFCReorder(items);
    if (fScript == OTTag("arab")) ArabicMarkReorder(items);
    bool composed = false;
    // Only the first two items are tried, and the first pair without a composition ends the loop:
    // 0x0061, 0x0302, 0x0301 becomes 0x00E2, 0x0301 and then 0x1EA5. The order made above
    // therefore decides what can compose.
    while (items.size() > 1) {
      const TCanonical* c = UnicodeNames().Canonicals().Find(items[0].Value, items[1].Value);
      if (!c) break;
      items[0].Value = c->fUnicodeValue;
      items.erase(items.begin() + 1);
      composed = true;
    }
    // A new order alone is not written back; the records change only when something has composed.
    if (!composed) continue;
    glyphs.clear();
    for (const TOrderItem& item : items) glyphs.push_back(font->GlyphByCodePoint(item.Value));
    // One missing glyph drops the whole replacement, so the sequence keeps the glyphs it already
    // had.
    if (std::find(glyphs.begin(), glyphs.end(), nullptr) != glyphs.end()) continue;
    bool differs = static_cast<int>(glyphs.size()) != taken;
    for (size_t k = 0; !differs && k < glyphs.size(); ++k) differs = glyphs[k] != Items(start + static_cast<int>(k))->fGlyph;
    if (!differs) continue;
    // first is one of the records about to be replaced, so its text index is read now; each new
    // record gets it.
    const int32_t textIndex = first.fTextIndex;
    // A smart character that points at a record about to go would be left with a dangling pointer.
    for (int k = 0; k < taken; ++k) {
      TGlyphPositioning* r = Items(start + k);
      if (r->fSmartChar && r->fSmartChar->fDestination == r) r->fSmartChar->fDestination = nullptr;
    }
    // The new records take the old ones' places; the rest go in one step.
    std::string newText;
    // With three old records and one glyph, the record at start is replaced and those at start + 1
    // and start + 2 are erased; with more glyphs than records the surplus is inserted.
    const int n = static_cast<int>(glyphs.size());
    for (int k = 0; k < n; ++k) {
      auto r = std::make_unique<TGlyphPositioning>(this, -1, nullptr, fLayerInstance, glyphs[static_cast<size_t>(k)]);
      r->fTextIndex = textIndex;
      if (fDebugData) newText += " " + r->GlyphName();
      if (k < taken)
        ReplaceRecord(start + k, std::move(r));
      else
        Insert(start + k, std::move(r));
    }
    if (n < taken) EraseRecords(start + n, start + taken);
    if (fDebugData) fDebugData->StoreNormalization(SafeFormat("Index %d : %s -> %s", {start, oldText, newText}));
  }
}

// Compares the font's glyph classes with the Unicode categories and stores warnings; it changes no
// record. Glyphs without a code point above 0 or without Unicode data are passed over.
void TScriptSegment::ValidateGlyphType() {
  ILayoutFont* font = Font();
  if (!font) return;
  // Each glyph once: found by its index, else by its address.
  std::vector<const TGlyphContainer*> seenAt;
  std::unordered_set<const TGlyphContainer*> seen;
  // The table answers by glyph index; the set takes glyphs with a negative index or whose slot
  // another glyph holds. Index 2000 grows the table to 3024 slots, and the slot's address is taken
  // after the resize, which may move the storage.
  const auto firstTime = [&](const TGlyphContainer* aGlyph) {
    const int32_t index = aGlyph->fGlyphIndex;
    if (index >= 0 && static_cast<size_t>(index) >= seenAt.size()) seenAt.resize(static_cast<size_t>(index) + 1024);
    const TGlyphContainer** at = index >= 0 ? &seenAt[static_cast<size_t>(index)] : nullptr;
    if (at && *at == aGlyph) return false;
    if (at && !*at) {
      *at = aGlyph;
      return true;
    }
    return seen.insert(aGlyph).second;
  };
  for (int i = 0; i < Count(); ++i) {
    FetchAhead(i + cFetchDistance);
    const TGlyphPositioning& r = *Items(i);
    if (!r.fGlyph || !firstTime(r.fGlyph)) continue;
    const int32_t cp = font->GlyphFirstCodePoint(r.fGlyph);
    const TUnicodeMapping* m = cp > 0 ? UnicodeNames().UnicodeCodePointInfo(cp) : nullptr;
    if (!m) continue;
    const bool nonspacing = m->GeneralCategory == TGeneralCategory::gcNonspacingMark;
    const TGlyphOpenTypeType type = font->GlyphOTTypeUsed(r.fGlyph);
    // The name only for a warning.
    const auto name = [&] { return font->GlyphName(r.fGlyph); };
    if (type == TGlyphOpenTypeType::gotBase && nonspacing)
      StoreWarning(SafeFormat("Character %s is known as a nonspacing mark, but is defined as base.", {name()}));
    else if (type == TGlyphOpenTypeType::gotLigature && nonspacing)
      StoreWarning(SafeFormat("Character %s is known as a nonspacing mark, but is defined as ligature.", {name()}));
    else if (type == TGlyphOpenTypeType::gotMark && r.Layer() && r.Layer()->Metrics().IntValueAW() != 0)
      StoreWarning(SafeFormat("Glyph %s is marked as nonspacing mark, but has a non-zero advance width: %d.",
                              {name(), r.Layer()->Metrics().IntValueAW()}));
  }
}

// --- joining forms and positional features


namespace {

// Whether a record takes part in joining (neither a mark nor transparent).
bool Joins(const TGlyphPositioning& aRecord) {
  return !aRecord.ActsAsMark() && aRecord.fJoiningType != TOpenTypeJoiningTypes::OTJTTransparent;
}

// The form of a record of joining type aOwn between the joining records
// aPrev and aNext (nullptr for none).
int JoiningFormOf(TOpenTypeJoiningTypes aOwn, const TGlyphPositioning* aPrev, const TGlyphPositioning* aNext) {
  using J = TOpenTypeJoiningTypes;
  const J p = aPrev ? aPrev->fJoiningType : J::OTJTUndefined;
  const J n = aNext ? aNext->fJoiningType : J::OTJTUndefined;
  const bool prevJoins = p == J::OTJTLeftJoining || p == J::OTJTDualJoining || p == J::OTJTJoinCausing;
  const bool nextJoins = n == J::OTJTRightJoining || n == J::OTJTDualJoining || n == J::OTJTJoinCausing;
  // 5 joins the previous record only, 3 the next only, 4 both and 2 neither; 1 is non-joining and
  // 0 any other type. JoiningFormFits matches 2 to 5 to the features. Three dual-joining letters
  // give 3, 4, 5; with a right-joining one in the middle they give 3, 5, 2, as it does not join
  // onwards.
  switch (aOwn) {
    case J::OTJTRightJoining:
      return prevJoins ? 5 : 2;
    case J::OTJTLeftJoining:
      return nextJoins ? 3 : 2;
    case J::OTJTDualJoining:
    case J::OTJTJoinCausing:
      if (prevJoins && nextJoins) return 4;
      if (prevJoins) return 5;
      if (nextJoins) return 3;
      return 2;
    case J::OTJTNonJoining:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

TGlyphPositioning* TScriptSegment::GetNonMarkGlyphPrev(int aIndex) const {
  for (int i = aIndex - 1; i >= 0; --i)
    if (TGlyphPositioning* r = Items(i); Joins(*r)) return r;
  return nullptr;
}

TGlyphPositioning* TScriptSegment::GetNonMarkGlyphNext(int aIndex) const {
  for (int i = aIndex + 1; i < Count(); ++i)
    if (TGlyphPositioning* r = Items(i); Joins(*r)) return r;
  return nullptr;
}

// Fills the whole cache in two sweeps, so the cost grows with the number of records, where a
// search for each record would walk over the same marks again. Marks get an entry too but do not
// count as neighbours.
void TScriptSegment::ComputeJoiningForms() const {
  const int n = Count();
  fJoiningForms.assign(static_cast<size_t>(n), 0);
  // Backwards: the next joining record of each; forwards: the previous one.
  std::vector<const TGlyphPositioning*> next(static_cast<size_t>(n), nullptr);
  const TGlyphPositioning* after = nullptr;
  for (int i = n - 1; i >= 0; --i) {
    next[static_cast<size_t>(i)] = after;
    FetchAhead(i - cFetchDistance);
    if (const TGlyphPositioning* r = Items(i); Joins(*r)) after = r;
  }
  const TGlyphPositioning* before = nullptr;
  for (int i = 0; i < n; ++i) {
    FetchAhead(i + cFetchDistance);
    const TGlyphPositioning* r = Items(i);
    fJoiningForms[static_cast<size_t>(i)] =
        static_cast<int8_t>(JoiningFormOf(r->fJoiningType, before, next[static_cast<size_t>(i)]));
    if (Joins(*r)) before = r;
  }
  fJoiningFormsValid = true;
}

int TScriptSegment::JoiningForm(int aIndex) const {
  // Within a pass the records change only through the segment, which drops
  // the forms when a change can touch them.
  if (fPassDepth > 0 && ValidIndex(aIndex)) {
    if (!fJoiningFormsValid) ComputeJoiningForms();
    return fJoiningForms[static_cast<size_t>(aIndex)];
  }
  // Outside a pass the neighbours are searched afresh, and aIndex has to be valid, as it is not
  // checked here.
  return JoiningFormOf(Items(aIndex)->fJoiningType, GetNonMarkGlyphPrev(aIndex), GetNonMarkGlyphNext(aIndex));
}

// Decides whether a feature may act at aIndex: features other than the four positional ones always
// may; Latin goes by spaces, right-to-left segments by joining types, and other segments are not
// restricted.
bool TScriptSegment::DoProcess(uint32_t aFeatureTag, int aIndex) {
  static constexpr uint32_t isol = OTTag("isol"), init = OTTag("init"), medi = OTTag("medi"), fina = OTTag("fina");
  if (aFeatureTag != isol && aFeatureTag != init && aFeatureTag != medi && aFeatureTag != fina) return true;
  if (!ValidIndex(aIndex)) return false;
  // Records made without a font carry no text data to decide by.
  if (!Font()) return true;
  if (fScript == OTTag("latn")) {
    const TGlyphPositioning& r = *Items(aIndex);
    const TGeneralCategory c = r.fOriginalGeneralCategory;
    // Relies on the letter categories standing next to each other in the enumeration.
    if (c < TGeneralCategory::gcUppercaseLetter || c > TGeneralCategory::gcOtherLetter) return false;
    const TGlyphPositioning* prev = GetNonMarkGlyphPrev(aIndex);
    const TGlyphPositioning* next = GetNonMarkGlyphNext(aIndex);
    // Anything but a space counts as company, a digit or hyphen included: in "cat" the c takes
    // init, the a medi and the t fina, and a letter between spaces takes isol.
    const bool aloneBefore = !prev || prev->IsSpace();
    const bool aloneAfter = !next || next->IsSpace();
    if (aFeatureTag == isol) return aloneBefore && aloneAfter;
    if (aFeatureTag == init) return aloneBefore && !aloneAfter;
    if (aFeatureTag == medi) return !aloneBefore && !aloneAfter;
    return !aloneBefore && aloneAfter;
  }
  if (fBidiClass == TBidiClass::bcRightToLeft || fBidiClass == TBidiClass::bcArabicLetter)
    return JoiningFormFits(aFeatureTag, aIndex);
  return true;
}

bool TScriptSegment::JoiningFormFits(uint32_t aFeatureTag, int aIndex) const {
  static constexpr uint32_t isol = OTTag("isol"), init = OTTag("init"), medi = OTTag("medi");
  const int form = JoiningForm(aIndex);
  if (aFeatureTag == isol) return form == 2;
  if (aFeatureTag == init) return form == 3;
  if (aFeatureTag == medi) return form == 4;
  // Stands for fina: DoProcess and MayProcess have sorted out other tags before they call.
  return form == 5;
}

// The one form a record needs for the feature, or 0 when no single form can say it and DoProcess
// has to decide record by record. Outside a pass it is 0 too, as the cached forms are not in use
// then.
int TScriptSegment::RequiredJoiningForm(uint32_t aFeatureTag) const {
  static constexpr uint32_t isol = OTTag("isol"), init = OTTag("init"), medi = OTTag("medi"), fina = OTTag("fina");
  // As DoProcess decides it; a class of its own may decide otherwise.
  if (fPassDepth == 0 || typeid(*this) != typeid(TScriptSegment) || !Font() || fScript == OTTag("latn")) return 0;
  if (fBidiClass != TBidiClass::bcRightToLeft && fBidiClass != TBidiClass::bcArabicLetter) return 0;
  if (aFeatureTag == isol) return 2;
  if (aFeatureTag == init) return 3;
  if (aFeatureTag == medi) return 4;
  if (aFeatureTag == fina) return 5;
  return 0;
}

// Answers false only in a right-to-left segment, for a record whose joining form does not fit the
// feature. True is no promise: an invalid index gives true here although DoProcess refuses it, and
// the Latin rule is not looked at.
bool TScriptSegment::MayProcess(uint32_t aFeatureTag, int aIndex) const {
  static constexpr uint32_t isol = OTTag("isol"), init = OTTag("init"), medi = OTTag("medi"), fina = OTTag("fina");
  if (aFeatureTag != isol && aFeatureTag != init && aFeatureTag != medi && aFeatureTag != fina) return true;
  if (fBidiClass != TBidiClass::bcRightToLeft && fBidiClass != TBidiClass::bcArabicLetter) return true;
  return !ValidIndex(aIndex) || !Font() || JoiningFormFits(aFeatureTag, aIndex);
}

}  // namespace vf
