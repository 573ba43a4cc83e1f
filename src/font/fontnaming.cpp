/*
 * Restores font names from a stored record, driven by one table that pairs each target list with
 * its name ID. LoadFromStream fills a version-dependent prefix of that table with the stored
 * texts, then runs FillFromCustom over the whole table, so a custom record wins over a stored text
 * for the same language.
 */
#include "font/fontnaming.h"

#include <map>
#include <string>
#include <vector>

#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// The name lists of the record's texts in stream order, each with the name ID
// whose custom records override it.
struct TNameSlot {
  TSingleNameList* List;
  int32_t NameID;
};

// The order is the stream format: the texts carry no tag, so moving an entry would send the texts
// between its old and new place to the wrong lists.
std::vector<TNameSlot> RecordSlots(TGlobalMetrics& g, TVarInstance& v) {
  return {
      // version 1
      {&v.NameFullFontName(), 4},
      {&v.NameFontFamily(), 1},
      {&g.fNameCopyright, 0},
      // version 2
      {&v.NameFontSubfamily(), 2},
      {&g.fFontName, 16},
      {&v.StyleName(), 17},
      {&v.NameWWSFamily(), 21},
      {&v.NameWWSSubfamily(), 22},
      {&v.NameVersion(), 5},
      {&v.NameUniqueFontID(), 3},
      {&v.NamePostScript(), 6},
      {&v.NamePostScriptCIDFindfontName(), 20},
      {&v.NameCompatibleFull(), 18},
      {&g.fNameSample, 19},
      {&g.fNameTrademark, 7},
      {&g.fNameLicense, 13},
      {&g.fNameLicenseURL, 14},
      {&g.fNameVendor, 8},
      {&g.fNameVendorURL, 11},
      {&g.fNameDesigner, 9},
      {&g.fNameDesignerURL, 12},
      {&g.fNameDescription, 10},
      // version 7
      {&g.fNamePaletteBackgroundLight, 23},
      {&g.fNamePaletteBackgroundDark, 24},
      {&g.fNameVarPostScriptPrefix, 25},
  };
}

// Cumulative prefix lengths of the table above: 3, then 3 + 19 = 22. They must change with it.
constexpr size_t cVersion1Texts = 3, cVersion2Texts = 22;

}  // namespace

void TFontNaming::LoadFromStream(TStream& aStream, TGlobalMetrics& aGlobalMetrics, TVarInstance& aVarInstance) {
  const int32_t version = ReadInteger(aStream);
  TNameInfoList records;
  if (version > 2) {
    records.LoadFromStream(aStream);
    if (version <= 4) records.UpdateTagsToV5();
  }
  if (version > 3) ReadByte(aStream);
  const std::vector<TNameSlot> slots = RecordSlots(aGlobalMetrics, aVarInstance);
  // Version 1 takes 3 texts, versions 2 to 6 take 22, later ones all 25; zero or below takes none.
  const size_t count = version > 6 ? slots.size() : version > 1 ? cVersion2Texts : version > 0 ? cVersion1Texts : 0;
  std::vector<std::string> texts;
  for (size_t i = 0; i < count; ++i) texts.push_back(ReadUnicodeString(aStream));

  fNameInfoList.Assign(records);
  for (size_t i = 0; i < texts.size(); ++i) slots[i].List->SetDefaultName(texts[i]);
  for (const TNameSlot& slot : slots) FillFromCustom(*slot.List, slot.NameID);
}

void TFontNaming::FillFromCustom(TSingleNameList& aSingleNameList, int32_t aNameID) const {
  // ForceName for each record, with an index of the list's languages (the
  // first name of a language, as FindName finds it) in place of its scan.
  std::map<int32_t, TSingleName*> languages;
  for (int i = 0; i < aSingleNameList.Count(); ++i) {
    TSingleName& name = aSingleNameList.Get(i);
    languages.try_emplace(name.Language, &name);
  }
  for (int i = 0; i < fNameInfoList.Count(); ++i) {
    const TNameInfo& info = fNameInfoList.Get(i);
    if (info.NameID != aNameID) continue;
    // The lookup adds a null entry for a language not yet listed, which the branch below fills, so
    // a second record for that language overwrites the first one's text instead of adding a
    // duplicate.
    TSingleName*& name = languages[info.LanguageID];
    if (name)
      name->Value = info.NameString;
    else
      name = &aSingleNameList.AddName(info.LanguageID, info.NameString);
  }
}

}  // namespace vf
