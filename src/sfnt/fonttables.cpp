/*
 * Keeps the font's tables sorted by tag and owns them, with a second, non-owning list for the
 * order of their data. Removing a table clears that second list, because its entries hold raw
 * pointers and indexes into the first. Adding does not, so the preferred order is to be built once
 * the list is complete.
 */
#include "sfnt/fonttables.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"

namespace vf {

void CheckTableTag(const TFontTable& aTable, const TTag& aOwnTag) {
  if (aTable.TableTag() != aOwnTag)
    RaiseFontExceptionFmt("Creating Fonttable %s with tag %s", {aTable.ClassName(), TagToString(aTable.TableTag())});
}

void ReadTableData(const TTag& aTableTag, const std::function<void()>& aRead) {
  try {
    aRead();
  } catch (const EReadError&) {
    RaiseFontExceptionFmt("The %s table is cut short.", {TagToString(aTableTag)});
  }
}

TFontTables::~TFontTables() { Clear(); }

void TFontTables::Add(std::unique_ptr<TFontTable> aTable) {
  const TTag tag = aTable->TableTag();
  auto at = fTables.begin();
  for (; at != fTables.end(); ++at) {
    if ((*at)->TableTag() == tag) RaiseFontExceptionFmt("Table %s already exists!", {TagToString(tag)});
    // Stopping at the first larger tag still finds every duplicate, because the list is sorted.
    // Adding "OS/2" to "GSUB", "name" inserts it between them.
    if ((*at)->TableTag() > tag) break;
  }
  fTables.insert(at, std::move(aTable));
}

int TFontTables::IndexOf(const TTag& aTableTag) const {
  for (size_t i = 0; i < fTables.size(); ++i)
    if (fTables[i]->TableTag() == aTableTag) return static_cast<int>(i);
  return -1;
}

TFontTable* TFontTables::TableByName(const TTag& aTableTag) const {
  const int i = IndexOf(aTableTag);
  return i < 0 ? nullptr : fTables[static_cast<size_t>(i)].get();
}

// The extracted pointer is discarded, which frees the table; an absent tag does nothing.
void TFontTables::DeleteTableByName(const TTag& aTableTag) { ExtractTableByName(aTableTag); }

std::unique_ptr<TFontTable> TFontTables::ExtractTableByName(const TTag& aTableTag) {
  const int i = IndexOf(aTableTag);
  return i < 0 ? nullptr : Extract(i);
}

void TFontTables::Delete(int aIndex) { Extract(aIndex); }

std::unique_ptr<TFontTable> TFontTables::Extract(int aIndex) {
  // at() throws on a bad index before anything has been changed.
  auto table = std::move(fTables.at(static_cast<size_t>(aIndex)));
  fTables.erase(fTables.begin() + aIndex);
  fPreferredOrder.Clear();  // it must not name a table the list no longer owns
  return table;
}

void TFontTables::Clear() {
  fPreferredOrder.Clear();
  fTables.clear();
}

void TFontTables::RemoveEmptyTables() {
  fPreferredOrder.Clear();
  std::erase_if(fTables, [](const std::unique_ptr<TFontTable>& t) { return t->IsEmpty(); });
}

void TFontTables::InitialisePreferredTableOffsetOrder(const std::vector<std::string>& aOrder) {
  fPreferredOrder.Clear();
  std::vector<bool> placed(fTables.size(), false);
  const auto place = [&](size_t i) {
    placed[i] = true;
    fPreferredOrder.Add({fTables[i].get(), static_cast<uint16_t>(i)});
  };
  // With tables glyf, head, name and aOrder head, glyf, the result is head, glyf, name with
  // indexes 1, 0, 2. Names without a table are passed over.
  for (const std::string& name : aOrder)
    for (size_t i = 0; i < fTables.size(); ++i)
      if (!placed[i] && fTables[i]->TableTag().ToString() == name) place(i);
  for (size_t i = 0; i < fTables.size(); ++i)
    if (!placed[i]) place(i);
}

}  // namespace vf
