// The font's glyph naming: basic names from code points, the automatic
// renaming run, the uniqueness and validity repairs before export, the case
// analysis of names and the glyph definitions.
//
// Names are compared exactly. The passes work on the glyph list in order and
// rename inside one update bracket; none of them raises on an ordinary font.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/fontnamingops.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "font/glyphnameranges.h"
#include "font/uniquenames.h"
#include "fontdata/glyphnames.h"
#include "fontdata/namingrules.h"
#include "fontdata/globalmetrics.h"
#include "foundation/flathashindex.h"
#include "foundation/format.h"
#include "foundation/parallel.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/outlinemetrics.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// Checks only that the name is present and not too long; its characters are not examined.
bool IsValidBasicName(const std::string& aName) {
  return !aName.empty() && Utf8Length(aName) <= static_cast<size_t>(cMaxUniqueGlyphNameLength);
}

// aName, or the first of aName.1, aName.2 ... that is not in aUsed (a set
// of strings or of views).
template <class Set>
std::string FirstFreeNumbered(const std::string& aName, const Set& aUsed) {
  // The number goes after the complete name, so a taken A.1 gives A.1.1, not A.2. The result is
  // not added to aUsed; the caller has to do that before asking for the next name.
  if (!aUsed.count(aName)) return aName;
  for (int n = 1;; ++n)
    if (std::string candidate = SafeFormat("%s.%d", {aName, n}); !aUsed.count(candidate)) return candidate;
}

// The names taken so far by one naming pass, as the strings that hold them
// (which stay put while the pass runs): one flat array of slots, nothing
// allocated per name.
class TTakenNames {
public:
  explicit TTakenNames(size_t aCount) { fIndex.Reserve(aCount); }
  size_t count(std::string_view aName) const {
    // Equal hashes are not enough: the texts are compared too, so a collision cannot make a free
    // name look taken.
    return fIndex.Find(Key(aName), [&](const std::string* aTaken) { return *aTaken == aName; }) ? 1 : 0;
  }
  // Takes a non-const reference because the address is stored, which keeps temporaries out. The
  // string must neither move nor change after this call, or lookups would compare against the
  // wrong text.
  void insert(std::string& aName) { fIndex.Add(Key(aName), &aName); }

private:
  static uint64_t Key(std::string_view aName) { return std::hash<std::string_view>()(aName); }
  TFlatHashIndex<std::string> fIndex;
};

// A fast name-search bracket for passes that read names and set them only
// at their end.
class TFastNameSearch {
public:
  // The destructor closes the bracket on an exception as well, and the deleted copies keep one end
  // for one begin.
  explicit TFastNameSearch(TFontContainer& aFont) : fFont(aFont) { fFont.BeginFastGlyphNameSearch(); }
  ~TFastNameSearch() { fFont.EndFastGlyphNameSearch(); }
  TFastNameSearch(const TFastNameSearch&) = delete;
  TFastNameSearch& operator=(const TFastNameSearch&) = delete;

private:
  TFontContainer& fFont;
};

}  // namespace

// --- basic names

std::string TFontContainer::GenerateGlyphNameBasic(int32_t aIndex) {
  TGlyphContainer* glyph = Items(aIndex);
  // A code point decides the name before position or outline are looked at. An empty result means
  // that the glyph has no basic name.
  const int32_t codePoint = glyph->PreferredCodePoint();
  if (codePoint >= 0) return GetListedGlyphName(codePoint);
  if (!fFontMasters->DefaultMaster()) return {};
  if (aIndex == 0) return ".notdef";
  double advance = 0;
  // A glyph with a pending record is judged by that record, the others by the default master's
  // layer. Either way only an empty glyph can go on to the two names below.
  if (const TPendingMaster* record = glyph->PendingMaster()) {
    if (record->GlyphType() != TGlyphType::gtEmpty) return {};
    advance = record->AdvanceWidthValue();
  } else {
    const TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
    if (!layer || !layer->Outline().IsEmpty()) return {};
    advance = layer->Metrics().ValueAW();
  }
  // Position and width must both fit: an empty glyph at index 1 with a width of 500 gets no name
  // here, nor does one at index 2 with width 0.
  if (aIndex == 1 && advance == 0) return ".null";
  if (aIndex == 2 && advance > 0) return "nonmarkingreturn";
  return {};
}

std::string TFontContainer::GenerateGlyphNameBasicCo(int32_t aIndex) {
  TGlyphContainer* glyph = Items(aIndex);
  // Mapped glyphs are left to GenerateGlyphNameBasic, which names them by code point.
  if (glyph->PreferredCodePoint() >= 0 || !fFontMasters->DefaultMaster()) return {};
  TOutlineBase* outline = glyph->MainOutline();
  // Only components name a glyph (a pending outline has none).
  return outline && outline->NumberOfComponentsElements() > 0 ? outline->Elements().GenerateGlyphName()
                                                               : std::string();
}

// Builds the name by adding one glyph name after another to the first. A single name that cannot
// be added makes the whole result empty rather than partial.
std::string TFontContainer::ComposedGlyphName(const std::vector<std::string>& aNames) const {
  if (aNames.empty()) return {};
  TComplexGlyphName name(aNames.front());
  for (size_t i = 1; i < aNames.size(); ++i)
    if (!name.AddGlyph(aNames[i])) return {};
  return name.GlyphName();
}

void TFontContainer::ClearGlyphNames() {
  InUpdate([&] {
    for (int i = 0; i < Count(); ++i) Items(i)->SetName({});
  });
}

// --- the renaming run

void TFontContainer::AutoNameGlyphs() {
  // Names are handed out in order of preference: basic names, the old names in their current form,
  // proposals from the layout, and last the old names as they were. An empty Name() marks a glyph
  // as still open from one stage to the next, which is why all names are cleared at the start.
  InUpdate([&] {
    TNewNames names;
    names.UniqueNames().Reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
      // The old name has to be recorded before the next line clears it.
      names.AddFromGlyph(Items(i));
      Items(i)->SetName({});
    }
    for (int i = 0; i < Count(); ++i)
      if (const std::string basic = GenerateGlyphNameBasic(i); !basic.empty()) names.SetNewNameSmart(i, basic);
    // This runs before the unnamed glyphs are collected, because that list takes in whatever has
    // an empty name at that moment.
    names.ProcessSmartOnes();
    // The glyphs still without a name take their old one where it is
    // valid, the rest ask the layout for proposals. Each glyph's old name
    // names only that glyph, so one pass does both. Only the glyphs some
    // lookup can make get naming data; the others keep their old name.
    std::vector<uint8_t> suggestable(static_cast<size_t>(Count()), 0);
    {
      std::vector<const TGlyphContainer*> glyphs;
      fFeatureSet->AddSuggestedNameGlyphs(glyphs);
      // The index is checked against the list, so a glyph whose index does not lead back to itself
      // is ignored.
      for (const TGlyphContainer* glyph : glyphs)
        if (const int32_t index = glyph->GlyphIndex(); index >= 0 && index < Count() && Items(index) == glyph)
          suggestable[static_cast<size_t>(index)] = 1;
    }
    // The old names in their current form are made on all cores first;
    // making them unique stays in glyph order.
    std::vector<int> unnamed;
    for (int i = 0; i < Count(); ++i)
      if (Items(i)->Name().empty()) unnamed.push_back(i);
    std::vector<std::string> original(unnamed.size());
    // Bytes rather than vector<bool>, whose neighbouring elements share storage and could not be
    // written from several threads at once.
    std::vector<uint8_t> hasOriginal(unnamed.size(), 0);
    ParallelFor(unnamed.size(), [&](size_t k) {
      hasOriginal[k] = names.OriginalAsNew(unnamed[k], original[k]) ? 1 : 0;
    }, kGlyphsPerThread);
    for (size_t k = 0; k < unnamed.size(); ++k)
      if (hasOriginal[k]) names.SetNewName(unnamed[k], original[k]);
    original = {};
    hasOriginal = {};
    // A deque, because asked keeps pointers to its elements and adding at the end of a deque does
    // not move the earlier ones.
    std::deque<TFontGlyphNameData> datas;
    // entries lists every glyph still open, for the final fallback. dataEntries runs parallel to
    // datas and holds only those that can get a proposal, so dataEntries[k] is the glyph index of
    // datas[k].
    std::vector<int> entries, dataEntries;
    std::vector<TGlyphNameData*> asked;
    for (const int i : unnamed) {
      if (!Items(i)->Name().empty()) continue;
      entries.push_back(i);
      if (!suggestable[static_cast<size_t>(i)]) continue;
      TFontGlyphNameData& data = datas.emplace_back(names);
      data.Glyph = Items(i);
      asked.push_back(&data);
      dataEntries.push_back(i);
    }
    suggestable = {};
    fFeatureSet->GetSuggestedGlyphNameInfos(asked);
    asked = {};

    // Applies one rule to every open glyph again and again until a full pass changes nothing, so
    // that a result found late in a pass can still help glyphs earlier in the list.
    const auto propose = [&](bool (TFontGlyphNameData::*aRule)()) {
      bool changed = true;
      while (changed) {
        changed = false;
        // The rule is called before changed is tested; the other way round, the first success
        // would skip the remaining glyphs of the pass.
        for (TFontGlyphNameData& data : datas) changed = (data.*aRule)() || changed;
      }
    };
    // Gives out the proposals found since the last call. Moving the status from found to done
    // makes sure that a proposal is used once, and the result tells whether there was any.
    const auto assign = [&] {
      bool assigned = false;
      for (size_t k = 0; k < datas.size(); ++k) {
        TFontGlyphNameData& data = datas[k];
        if (data.ReboundStatus == TReboundStatus::rsFound)
          data.ReboundStatus = TReboundStatus::rsDone;
        else if (data.ReboundStatus == TReboundStatus::rsReboundFound)
          data.ReboundStatus = TReboundStatus::rsReboundDone;
        else
          continue;
        assigned = true;
        std::string base = data.GeneratedBase;
        // These suffixes belong to forms made from capitals, so the base is switched to the other
        // case. A with c2sc becomes a.c2sc if the font has a glyph for the small letter; otherwise
        // GetGlyphNameInfo leaves the base as A. Lowercase and mixed bases are kept.
        if (data.GeneratedSuffix == "c2sc" || data.GeneratedSuffix == "c2pc") {
          const TGlyphNameExtendedInfo info = GetGlyphNameInfo(base);
          if (info.GNCase == TGNCase::gncUndefined || info.GNCase == TGNCase::gncUpper) base = info.GNOtherCase;
        }
        names.SetNewNameSmart(dataEntries[k], data.GeneratedSuffix.empty() ? base : base + "." + data.GeneratedSuffix);
      }
      return assigned;
    };
    // Substitutions take precedence: ligatures are tried only when no substitution gives a new
    // name, and after every assigned batch the loop starts with the substitutions again. It ends
    // when neither rule finds anything.
    while (true) {
      propose(&TFontGlyphNameData::NameFromSubstitute);
      if (assign()) continue;
      propose(&TFontGlyphNameData::NameFromLigature);
      if (assign()) continue;
      if (!assign()) break;
    }
    datas.clear();

    // The rest, in glyph order, take their old name (made unique) again.
    for (const int i : entries)
      if (Items(i)->Name().empty()) names.SetNewName(i, names[i].OriginalName);
  });
}

// --- repairs

void TFontContainer::ForceBasicUniqueGlyphNames() {
  // Works in two passes so that existing and basic names are reserved first. A derived name made
  // in the second pass then cannot take the name of a glyph further down the list. The new names
  // wait in stored, because the second pass still reads the font's current ones.
  InUpdate([&] {
    TUniqueNameList unique;
    std::vector<std::string> stored(static_cast<size_t>(Count()));
    std::unique_ptr<TFastNameSearch> search = std::make_unique<TFastNameSearch>(*this);
    for (int i = 0; i < Count(); ++i) {
      std::string name = Trim(Items(i)->Name());
      if (!IsValidBasicName(name)) name = GenerateGlyphNameBasic(i);
      // A glyph without a usable name keeps an empty slot, which is how the second pass recognises
      // it.
      if (IsValidBasicName(name)) stored[static_cast<size_t>(i)] = unique.ForceUniqueName(name);
    }
    for (int i = 0; i < Count(); ++i) {
      if (IsValidBasicName(stored[static_cast<size_t>(i)])) continue;
      std::string name = GenerateGlyphNameBasicCo(i);
      if (!IsValidBasicName(name)) name = Items(i)->ReleaseName();
      // The last resort uses the glyph index, for example glyph12, and still goes through the
      // uniqueness check.
      if (!IsValidBasicName(name)) name = SafeFormat("%s%d", {"glyph", i});
      stored[static_cast<size_t>(i)] = unique.ForceUniqueName(name);
    }
    // The search bracket must be closed before names are set, as it is meant for reading only.
    search.reset();
    for (int i = 0; i < Count(); ++i) Items(i)->SetName(stored[static_cast<size_t>(i)]);
  });
}

std::string TFontContainer::ForceUniqueGlyphName(const TGlyphContainer* aGlyph, const std::string& aName) {
  const int32_t index = aGlyph ? aGlyph->GlyphIndex() : -1;
  // A missing name is built from the index with at least three digits: index 5 gives Glyph.005.
  std::string name = aName.empty() ? SafeFormat("Glyph.%.3d", {index}) : aName;
  TGlyphContainer* other = nullptr;
  // The glyph's own current name does not count as taken, so asking for the name it already has
  // returns that name unchanged.
  const auto taken = [&](const std::string& aCandidate) {
    return GlyphByNameEx(aCandidate, aGlyph, other) && other != aGlyph;
  };
  if (!taken(name)) return name;
  std::string base;
  int number = 0;
  // Counting continues from a number that can be split off: base A with number 5 tries A.006 next.
  // Without a positive number the whole name is the base and the first attempt ends in .001.
  if (!TrySplitNumberSuffix(name, base, number) || number <= 0) {
    base = name;
    number = 0;
  }
  std::string candidate;
  do candidate = SafeFormat("%s.%.3d", {base, ++number});
  while (taken(candidate));
  return candidate;
}

void TFontContainer::ForceValidNames() {
  InUpdate([&] {
    for (int i = 0; i < Count(); ++i) {
      TGlyphContainer* glyph = Items(i);
      // Validity comes before uniqueness, because two different names can become equal once they
      // are made valid.
      std::string name = ForceValidPostScriptName(glyph->Name());
      if (name.empty()) name = SafeFormat("Glyph.%.3d", {i});
      glyph->SetName(name);
    }
    std::unordered_set<std::string> used;
    // Mapped glyphs choose first. If glyph 3 is unmapped and glyph 7 is mapped and both are called
    // A, glyph 7 keeps A and glyph 3 becomes A.1, although it comes earlier in the list.
    for (const bool mapped : {true, false}) {
      for (int i = 0; i < Count(); ++i) {
        TGlyphContainer* glyph = Items(i);
        if (glyph->IsMapped() != mapped) continue;
        const std::string name = FirstFreeNumbered(glyph->Name(), used);
        glyph->SetName(name);
        used.insert(name);
      }
    }
    // The layout's names are handled after the glyphs have their final ones.
    fFeatureSet->ForceValidNames();
  });
}

void TFontContainer::ForceValidPostScriptNames(bool aAsCFF) {
  InUpdate([&] {
    const size_t count = static_cast<size_t>(Count());
    int notdef = -1;
    // Only the first glyph with this name is exempt from the rules below; a second one gets its
    // candidate like any other glyph.
    for (size_t i = 0; i < count && notdef < 0; ++i)
      if (Items(static_cast<int>(i))->Name() == ".notdef") notdef = static_cast<int>(i);
    // Every glyph's candidate is made on all cores. Ligature and composite
    // names read other glyphs' names, code points and outlines, which stay
    // as they are until the names are set at the end: the name dictionary
    // and the glyph indexes are made first, and every glyph's code points
    // sorted on its own, so that reading another glyph's preferred code
    // point changes nothing.
    UpdateIndexes();
    std::unique_ptr<TFastNameSearch> search = std::make_unique<TFastNameSearch>(*this);
    ParallelFor(count, [&](size_t i) { Items(static_cast<int>(i))->PreferredCodePoint(); }, kGlyphsPerThread);
    // One slot per glyph, so the threads write to separate strings.
    std::vector<std::string> candidates(count);
    ParallelFor(count, [&](size_t i) {
      TGlyphContainer* glyph = Items(static_cast<int>(i));
      std::string candidate;
      if (static_cast<int>(i) == notdef) {
        candidate = ".notdef";
      } else if (fIsSymbol) {
        candidate = ForceValidGlyphName(glyph->Name());
      } else {
        candidate = glyph->CodePointReleaseName();
        if (candidate.empty()) candidate = glyph->ReleaseName();
      }
      if (aAsCFF) candidate = ForceValidPostScriptName(candidate);
      candidates[i] = std::move(candidate);
    }, kGlyphsPerThread);
    // The names taken so far, as the candidates (which stay put), in glyph
    // order.
    TTakenNames used(count);
    // Counts the nameless glyphs, not positions: the first one becomes _1 wherever it stands.
    int emptyCount = 0;
    for (size_t i = 0; i < count; ++i) {
      std::string& candidate = candidates[i];
      if (candidate.empty()) candidate = SafeFormat("_%d", {++emptyCount});
      // The candidate gets its final text before it is inserted, since used stores its address and
      // hashes the text at that moment.
      if (used.count(candidate)) candidate = FirstFreeNumbered(candidate, used);
      used.insert(candidate);
    }
    // From here on names are written, so the bracket for reading ends first.
    search.reset();
    for (size_t i = 0; i < count; ++i) Items(static_cast<int>(i))->SetName(candidates[i]);
  });
}

// --- case analysis

TGlyphNameExtendedInfo TFontContainer::GetGlyphNameInfo(const std::string& aName) {
  TGlyphNameExtendedInfo info;
  info.GlyphName = aName;
  // The suffix starts at the first dot and the base is split at underscores: f_i.sc has the
  // members f and i and the suffix sc.
  const size_t dot = aName.find('.');
  const std::string base = aName.substr(0, dot);
  const std::string suffix = dot == std::string::npos ? std::string() : aName.substr(dot + 1);
  std::vector<std::string> members;
  for (size_t start = 0;;) {
    const size_t end = base.find('_', start);
    members.push_back(base.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  info.Members = static_cast<int32_t>(members.size());
  bool upper = false, lower = false;
  for (std::string& member : members) {
    TGlyphContainer* glyph = nullptr;
    // A member that names no glyph in the font keeps its text and has no influence on the case.
    if (!GlyphByName(member, glyph)) continue;
    const TUnicodeMapping* mapping = UnicodeNames().UnicodeCodePointInfo(glyph->FirstCodePoint());
    if (!mapping) continue;
    int32_t otherCase = -1;
    if (mapping->GeneralCategory == TGeneralCategory::gcUppercaseLetter) {
      upper = true;
      otherCase = mapping->LowercaseMapping;
    } else if (mapping->GeneralCategory == TGeneralCategory::gcLowercaseLetter) {
      lower = true;
      otherCase = mapping->UppercaseMapping;
    } else {
      continue;
    }
    TGlyphContainer* other = nullptr;
    // The other case is used only if the font has a glyph for it, under that glyph's own name. The
    // case found above counts even when the member stays as it is.
    if (otherCase > 0 && GlyphByCodepoint(otherCase, other)) member = other->Name();
  }
  // With both cases present, A_b.sc is reported as mixed and its counterpart becomes a_B.sc,
  // because members are switched one by one.
  info.GNCase = upper && lower ? TGNCase::gncMixed
                : upper        ? TGNCase::gncUpper
                : lower        ? TGNCase::gncLower
                               : TGNCase::gncUndefined;
  for (size_t i = 0; i < members.size(); ++i) info.GNOtherCase += (i ? "_" : "") + members[i];
  if (!suffix.empty()) info.GNOtherCase += "." + suffix;
  return info;
}

// --- definitions

int32_t TFontContainer::CheckGlyphDefinitions(std::vector<std::string>& aStrings, bool aUpdateInput,
                                              bool aKeepMissing, bool aRanges) {
  std::vector<std::string> expanded;
  const bool complete = ExpandGlyphNameList(aStrings, expanded, aRanges);
  // A list cut at the limit is written back as a single line, so the caller's text then describes
  // the names that were counted.
  if (!complete && aUpdateInput) {
    std::string text;
    GlyphNamesToRangeText(expanded, text);
    aStrings = {text};
  }
  int32_t result = 0;
  for (const std::string& line : expanded) {
    const TLigatureDefinition definition(line);
    TGlyphContainer* glyph = nullptr;
    // With aKeepMissing the count is of names the font lacks, without it of names the font already
    // has. A definition without a glyph name is counted in both cases.
    if (definition.GlyphName.empty() || GlyphByName(definition.GlyphName, glyph) != aKeepMissing) ++result;
  }
  return result;
}

TGlyphContainer* TFontContainer::DoAddGlyphByDefinition(const std::string& aDefinition, int32_t aIndex, bool aNew) {
  const TLigatureDefinition definition(aDefinition);
  TGlyphContainer* glyph = nullptr;
  InUpdate([&] {
    // Only a new glyph receives the definition's name and possibly a code point. For an existing
    // one the outline is rebuilt and its name left alone.
    if (aNew) {
      glyph = InsertGlyph(aIndex);
      glyph->SetName(definition.GlyphName);
      glyph->SetAutoAttach(!definition.Components.empty());
      // The suggested names are preferred to the standard ones; the name is parsed as a code point
      // only when neither list is there.
      const TGlyphNames* list = SuggestedGlyphNames() ? SuggestedGlyphNames() : StandardGlyphNames();
      const int32_t codePoint = list ? list->GetUnicodeValue(definition.GlyphName) : ParseCodePoint(definition.GlyphName);
      TGlyphContainer* mapped = nullptr;
      // A code point that already belongs to a glyph is not taken away: the new glyph then stays
      // unmapped under the name from the definition.
      if (IsValidCodePoint(codePoint) && !GlyphByCodepoint(codePoint, mapped)) {
        glyph->SetName(GetGlyphNameForCodePoint(codePoint, glyph->Name()));
        AddCharacter(codePoint, glyph->GlyphIndex());
      }
    } else {
      glyph = Items(aIndex);
    }
    TGlyphLayerMaster* layer = glyph->Layers().DefaultMaster();
    // Leaves only the lambda: the glyph is still returned, but without a rebuilt outline or the
    // change mark below.
    if (!layer) return;
    TOutlineElements& elements = layer->Outline().Elements();
    // The old outline goes even when the definition lists no components.
    elements.Clear();
    if (!definition.Components.empty()) {
      for (const std::string& text : definition.Components) {
        // Components that cannot be found are left out without an error, and so is the glyph
        // itself, which would otherwise contain itself.
        TGlyphContainer* component = nullptr;
        if (GlyphFromDefinition(text, component) && component != glyph)
          elements.AddComponent()->Component().SetGlyph(component);
      }
      // These steps depend on the members just added: the type is derived from them, then they are
      // positioned, then the linked metrics are updated.
      glyph->SetOTType2BasedOnCompositeMembers();
      glyph->Layers().DoPositionGlyphMembers();
      glyph->UpdateLinkedMetrics();
    }
    // Also reached when components were listed but none could be used. Base and ligature glyphs
    // then get a width of 0.8 em, 800 for 1000 units and 1638 for 2048; other types keep the width
    // they have.
    if (elements.OutlineComponents().Count() == 0) {
      glyph->InitOTTypeCalc(true);
      const TGlyphOpenTypeType used = glyph->OTTypeUsed();
      if (used == TGlyphOpenTypeType::gotBase || used == TGlyphOpenTypeType::gotLigature)
        layer->Metrics().InitAW(static_cast<double>(Round(fGlobalMetrics->fUnitsPerEm * 0.8)));
    }
    glyph->MarkChanged();
  });
  return glyph;
}

}  // namespace vf
