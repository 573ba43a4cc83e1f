/*
 * Keeps the glyph entries of a VOLT project in a list that owns them, with two maps of plain
 * pointers for look-ups by project name and by font glyph. Add appends in declaration order. The
 * first GetRange sorts the list by glyph ID, renumbers the positions and refills both maps, so a
 * position got before that sort may no longer fit.
 */
#include "featurecode/voltlinkerdata.h"

#include <algorithm>

#include "font/glyphcontainer.h"

namespace vf {

TVOLTLinkerEntry& TVOLTLinkerData::Add(const std::string& aVoltName) {
  // Each entry is allocated on its own, so the returned reference and the map pointers stay valid
  // while fItems grows or is sorted.
  auto entry = std::make_unique<TVOLTLinkerEntry>(fFeatureSet);
  entry->VoltName = aVoltName;
  entry->fOrder = fItems.size();
  entry->fPosition = fItems.size();
  TVOLTLinkerEntry& result = *entry;
  fItems.push_back(std::move(entry));
  fByName.emplace(aVoltName, &result);  // the first of a name stays
  return result;
}

void TVOLTLinkerData::SetGlyph(TVOLTLinkerEntry& aEntry, TGlyphContainer* aGlyph) {
  // The map item of a glyph bound earlier is left behind; FindByGlyph notices it by comparing
  // Glyph.
  aEntry.Glyph = aGlyph;
  if (!aGlyph) return;
  auto [it, added] = fByGlyph.emplace(aGlyph, &aEntry);
  // The lowest position wins whatever the order of calls: if entry 5 binds a glyph and entry 2
  // binds it later, the map moves to entry 2.
  if (!added && it->second->fPosition > aEntry.fPosition) it->second = &aEntry;
}

bool TVOLTLinkerData::FindByVoltName(const std::string& aVoltName, TVOLTLinkerEntry*& aEntry) const {
  const auto it = fByName.find(aVoltName);
  aEntry = it == fByName.end() ? nullptr : it->second;
  return aEntry != nullptr;
}

bool TVOLTLinkerData::FindByGlyph(const TGlyphContainer* aGlyph, TVOLTLinkerEntry*& aEntry) const {
  const auto it = aGlyph ? fByGlyph.find(aGlyph) : fByGlyph.end();
  aEntry = it == fByGlyph.end() ? nullptr : it->second;
  // An entry whose glyph was bound again elsewhere no longer counts.
  if (aEntry && aEntry->Glyph != aGlyph) {
    aEntry = nullptr;
    for (const auto& e : fItems)
      if (e->Glyph == aGlyph) {
        aEntry = e.get();
        break;
      }
  }
  return aEntry != nullptr;
}

bool TVOLTLinkerData::FindByFontName(const std::string& aName, TVOLTLinkerEntry*& aEntry) const {
  aEntry = nullptr;
  // Reads the names from the bound glyphs at each call, so this is a scan of the list and passes
  // over unbound entries.
  for (const auto& e : fItems)
    if (e->Glyph && e->Glyph->Name() == aName) {
      aEntry = e.get();
      break;
    }
  return aEntry != nullptr;
}

int TVOLTLinkerData::IndexOfVoltName(const std::string& aVoltName) const {
  TVOLTLinkerEntry* entry = nullptr;
  return FindByVoltName(aVoltName, entry) ? static_cast<int>(entry->fPosition) : -1;
}

void TVOLTLinkerData::SortByGlyphId() {
  if (fSortedField == TSortField::sfGlyphId) return;
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a->VoltGlyphId < b->VoltGlyphId; });
  // SetGlyph compares these positions and GetRange indexes fItems with them, so they have to
  // follow the new order.
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fPosition = i;
  // The first of a name or glyph is now the first in the new order.
  fByName.clear();
  fByGlyph.clear();
  for (const auto& e : fItems) {
    fByName.emplace(e->VoltName, e.get());
    if (e->Glyph) fByGlyph.emplace(e->Glyph, e.get());
  }
  fSortedField = TSortField::sfGlyphId;
}

bool TVOLTLinkerData::GetRange(const std::string& aFrom, const std::string& aTo, TVOLTLinkerReferenceList& aItems) {
  SortByGlyphId();
  // Positions are read only after the sort. With glyph IDs A=7, B=3 and C=5 the order is B, C, A:
  // B to A gives all three, A to B gives false.
  const int from = IndexOfVoltName(aFrom), to = IndexOfVoltName(aTo);
  if (from < 0 || to < 0 || to < from) return false;
  for (int i = from; i <= to; ++i) aItems.push_back(fItems[static_cast<size_t>(i)].get());
  return true;
}

bool TVOLTLinkerData::GetRange(const std::string& aFrom, const std::string& aTo, std::vector<std::string>& aNames) {
  TVOLTLinkerReferenceList items;
  if (!GetRange(aFrom, aTo, items)) return false;
  // These are project names, not font names, appended to what aNames already holds.
  for (const TVOLTLinkerEntry* e : items) aNames.push_back(e->VoltName);
  return true;
}

bool TVOLTLinkerData::IsGlyphMarkGlyph(const TGlyphContainer* aGlyph) const {
  TVOLTLinkerEntry* entry = nullptr;
  // A null or undeclared glyph counts as no mark; entry is null then and must not be read.
  return FindByGlyph(aGlyph, entry) && entry->IsMarkGlyph();
}

bool TVOLTLinkerData::IsGlyphLigatureGlyph(const TGlyphContainer* aGlyph) const {
  TVOLTLinkerEntry* entry = nullptr;
  return FindByGlyph(aGlyph, entry) && entry->IsLigatureGlyph();
}

bool TVOLTLinkerData::IsGlyphMarkGlyphByFontName(const std::string& aName) const {
  TVOLTLinkerEntry* entry = nullptr;
  return FindByFontName(aName, entry) && entry->IsMarkGlyph();
}

bool TVOLTLinkerData::IsGlyphMarkGlyphByVoltName(const std::string& aVoltName) const {
  TVOLTLinkerEntry* entry = nullptr;
  return FindByVoltName(aVoltName, entry) && entry->IsMarkGlyph();
}

}  // namespace vf
