// The font's name records: which list holds an OpenType name id, the
// placeholders name texts may hold, and the names derived from family and
// style.
#include <array>
#include <chrono>
#include <ctime>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Seconds between 1904-01-01 and 1970-01-01.
constexpr int64_t cSeconds1904To1970 = 2082844800;

// Every occurrence of aPattern (ASCII, compared ignoring case) replaced.
std::string ReplaceAllIgnoreCase(const std::string& aText, std::string_view aPattern, const std::string& aWith) {
  // Offsets found in the lowered copy are used on aText, so lowering must keep the length, as
  // changing ASCII letters alone does. aPattern must not be empty, or the search would never
  // advance. Inserted text is not searched again within the call.
  const std::string lower = LowerCaseAscii(aText);
  const std::string pattern = LowerCaseAscii(aPattern);
  std::string result;
  size_t from = 0;
  while (true) {
    const size_t at = lower.find(pattern, from);
    if (at == std::string::npos) break;
    result.append(aText, from, at - from).append(aWith);
    from = at + pattern.size();
  }
  return result.append(aText, from, std::string::npos);
}

// The result follows the time zone of the process, so the same second can fall on another day, or
// in another year, on another machine.
std::tm LocalTime(int64_t aUnixSeconds) {
  const std::time_t t = static_cast<std::time_t>(aUnixSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Every character is printable ASCII or a Latin letter of U+00C0..U+024F.
bool IsPlainLatin(const std::string& aText) {
  // An empty text passes, so AutoCalcNaming hands an empty style to the splitter rather than
  // taking it whole.
  for (char32_t c : Utf8ToUtf32(aText))
    if (!((c >= 32 && c <= 126) || (c >= 192 && c <= 591))) return false;
  return true;
}

// The outer Trim drops the separating space when one side is empty: "Acme" and "" give "Acme".
std::string JoinTrimmed(const std::string& aLeft, const std::string& aRight) { return Trim(aLeft + " " + aRight); }

}  // namespace

// Without a default master, or with no instance at its coordinates, the list's Dummy is returned,
// so AutoCalcNaming can dereference the result unchecked; names set then land in that dummy.
TVarInstance* TFontContainer::GetDefaultVarInstance() const {
  TVarInstance* instance = nullptr;
  if (const TFontMaster* master = fFontMasters->DefaultMaster())
    if (fVarInstances->FindByCoordinates(master->Coordinates(), instance)) return instance;
  return &fVarInstances->Dummy();
}

// The pairing must agree with RecordSlots in fontnaming.cpp, which files the same IDs from old
// records. IDs 16 and 17 lead to fFontName and StyleName, not to the typographic lists; 15 and
// other unlisted IDs give null, which the two methods below test for.
TSingleNameList* TFontContainer::GetSingleNameListByNameID(int32_t aNameID) const {
  TGlobalMetrics& m = *fGlobalMetrics;
  TVarInstance& i = *GetDefaultVarInstance();
  switch (aNameID) {
    case 0: return &m.fNameCopyright;
    case 1: return &i.NameFontFamily();
    case 2: return &i.NameFontSubfamily();
    case 3: return &i.NameUniqueFontID();
    case 4: return &i.NameFullFontName();
    case 5: return &i.NameVersion();
    case 6: return &i.NamePostScript();
    case 7: return &m.fNameTrademark;
    case 8: return &m.fNameVendor;
    case 9: return &m.fNameDesigner;
    case 10: return &m.fNameDescription;
    case 11: return &m.fNameVendorURL;
    case 12: return &m.fNameDesignerURL;
    case 13: return &m.fNameLicense;
    case 14: return &m.fNameLicenseURL;
    case 16: return &m.fFontName;
    case 17: return &i.StyleName();
    case 18: return &i.NameCompatibleFull();
    case 19: return &m.fNameSample;
    case 20: return &i.NamePostScriptCIDFindfontName();
    case 21: return &i.NameWWSFamily();
    case 22: return &i.NameWWSSubfamily();
    case 23: return &m.fNamePaletteBackgroundLight;
    case 24: return &m.fNamePaletteBackgroundDark;
    case 25: return &m.fNameVarPostScriptPrefix;
    default: return nullptr;
  }
}

// An ID without a list leaves aSingleNameList as it was, not emptied.
void TFontContainer::AssignNameValuesByID(TSingleNameList& aSingleNameList, int32_t aNameID) const {
  if (const TSingleNameList* list = GetSingleNameListByNameID(aNameID)) aSingleNameList.Assign(*list);
}

void TFontContainer::ForceNamingRecord(int32_t aLanguageID, int32_t aNameID, const std::string& aContent) {
  if (TSingleNameList* list = GetSingleNameListByNameID(aNameID)) list->ForceName(aLanguageID, aContent);
}

// The replacements run one after another over the same text, so a value that itself holds a
// placeholder is expanded only by later steps: a Version placeholder inside the full font name is
// resolved, a Year placeholder inside it stays. The closing bracket is part of each pattern, which
// keeps Family from matching within Family Localized.
std::string TFontContainer::GetSingleNameOutput(TVarInstance* aVarInstance, const TSingleName& aSingleName,
                                                int32_t /*aNameID*/) const {
  const TGlobalMetrics& m = *fGlobalMetrics;
  const int32_t language = aSingleName.Language;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  std::string text = aSingleName.Value;
  const auto replace = [&](std::string_view aPlaceholder, const std::string& aWith) {
    text = ReplaceAllIgnoreCase(text, aPlaceholder, aWith);
  };
  replace("<Year>", std::to_string(LocalTime(now).tm_year + 1900));
  replace("<Family>", m.fFontName.GetDefaultName());
  replace("<Copyright>", m.fNameCopyright.GetDefaultName());
  replace("<Trademark>", m.fNameTrademark.GetDefaultName());
  replace("<License Agreement>", m.fNameLicense.GetDefaultName());
  replace("<License Agreement URL>", m.fNameLicenseURL.GetDefaultName());
  replace("<Vendor>", m.fNameVendor.GetDefaultName());
  replace("<Vendor URL>", m.fNameVendorURL.GetDefaultName());
  replace("<Designer>", m.fNameDesigner.GetDefaultName());
  replace("<Designer URL>", m.fNameDesignerURL.GetDefaultName());
  replace("<Family Localized>", m.fFontName.NameByLanguage(language));
  // Without an instance the placeholders below stay in the text as written.
  if (!aVarInstance) return text;
  TVarInstance& i = *aVarInstance;
  replace("<Style>", i.StyleName().GetDefaultName());
  replace("<Typographic Family>", i.NameTypographicFamily().GetDefaultName());
  replace("<Typographic Subfamily>", i.NameTypographicSubfamily().GetDefaultName());
  replace("<Style Map Family>", i.NameFontFamily().GetDefaultName());
  replace("<Style Map Subfamily>", i.NameFontSubfamily().GetDefaultName());
  replace("<Full Font>", i.NameFullFontName().GetDefaultName());
  replace("<Version>", i.NameVersion().GetDefaultName());
  replace("<Unique Font ID>", i.NameUniqueFontID().GetDefaultName());
  replace("<PostScript>", i.NamePostScript().GetDefaultName());
  replace("<Style Localized>", i.StyleName().NameByLanguage(language));
  replace("<Full Font Localized>", i.NameFullFontName().NameByLanguage(language));
  return text;
}

// Moves names from the style-map lists to the family and style lists. Empty defaults are filled
// first and the lists compared after, so an empty family takes over "Acme" from the style-map
// family, which is then cleared if the two lists are the same. The master gets the style name once
// it is settled.
void TFontContainer::FixFontNames() {
  TVarInstance* instance = GetDefaultVarInstance();
  if (!instance) return;
  TSingleNameList& family = fGlobalMetrics->fFontName;
  TSingleNameList& style = instance->StyleName();
  if (family.GetDefaultName().empty()) family.SetDefaultName(instance->NameFontFamily().GetDefaultName());
  if (family.Same(instance->NameFontFamily())) instance->NameFontFamily().Clear();
  if (style.GetDefaultName().empty()) style.SetDefaultName(instance->NameFontSubfamily().GetDefaultName());
  if (style.Same(instance->NameFontSubfamily())) instance->NameFontSubfamily().Clear();
  if (TFontMaster* master = fFontMasters->DefaultMaster()) master->SetName(style.GetDefaultName());
  FontSettingsChanged();
}

// The comparison is exact: "Regular" is excluded, "regular" is not.
bool TFontContainer::ExcludeSubfamily(const std::string& aSubfamily, bool /*aAsVariable*/) {
  return aSubfamily.empty() || aSubfamily == "Regular";
}

// Rebuilds names from family and style in two independent groups: aFamilyNames renews the
// style-map and typographic names, aExtendedNames the PostScript, full, unique ID and version
// names. In a group not asked for, only some gaps are filled. Family and style are settled first,
// then the languages are gathered, then each language is worked through.
void TFontContainer::AutoCalcNaming(bool aAsVariable, bool aFamilyNames, bool aExtendedNames) {
  TVarInstance& instance = *GetDefaultVarInstance();
  TGlobalMetrics& m = *fGlobalMetrics;
  TSingleNameList& family = m.fFontName;
  TSingleNameList& style = instance.StyleName();
  TSingleNameList& mapFamily = instance.NameFontFamily();
  TSingleNameList& mapSubfamily = instance.NameFontSubfamily();
  TSingleNameList& typoFamily = instance.NameTypographicFamily();
  TSingleNameList& typoSubfamily = instance.NameTypographicSubfamily();
  TSingleNameList& postScript = instance.NamePostScript();
  TSingleNameList& fullName = instance.NameFullFontName();
  TSingleNameList& uniqueId = instance.NameUniqueFontID();
  TSingleNameList& version = instance.NameVersion();
  // Read before the lists are cleared further down; the loop compares against these two to keep a
  // name that leaves out "Regular".
  const std::string fullOnEntry = fullName.GetDefaultName();
  const std::string postScriptOnEntry = postScript.GetDefaultName();
  const std::string revision = m.fFontRevision.ToFontVersionString();

  if (!family.GetContainsDefault()) family.SetDefaultName("Font");
  if (aFamilyNames) {
    typoFamily.Clear();
    typoSubfamily.Clear();
    mapFamily.Clear();
    mapSubfamily.Clear();
  } else if (!aAsVariable && typoFamily.GetContainsDefault() && typoSubfamily.GetContainsDefault()) {
    // With the family names kept, typographic names that both have a default take precedence and
    // overwrite family and style, except for a variable font.
    family.Assign(typoFamily);
    style.Assign(typoSubfamily);
  }
  for (TSingleNameList* list : {&family, &style, &mapFamily, &mapSubfamily, &typoFamily, &typoSubfamily, &postScript,
                                &fullName, &uniqueId, &version})
    list->ClearEmpty();
  if (aFamilyNames) {
    if (Trim(family.GetDefaultName()).empty()) family.SetDefaultName("Font");
    if (Trim(style.GetDefaultName()).empty()) style.SetDefaultName("Regular");
  }
  if (typoFamily.Count() == 0) typoFamily.Assign(family);
  if (typoSubfamily.Count() == 0) typoSubfamily.Assign(style);

  static constexpr std::array<const char*, 12> cMonths = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
  // fModified counts from 1904: a value of 2082844800 becomes 0, which is 1 January 1970 in UTC.
  const std::tm modified = LocalTime(m.fModified - cSeconds1904To1970);
  const std::string versionText =
      SafeFormat("Version %s;%s %d, %d", {revision, cMonths[static_cast<size_t>(modified.tm_mon % 12)],
                                          modified.tm_mday, modified.tm_year + 1900}) +
      ";" + TSystemUtils::AppName() + " " + TSystemUtils::AppVersion() + " 32-bit";

  if (aExtendedNames) {
    postScript.Clear();
    fullName.Clear();
    uniqueId.Clear();
    version.Clear();
  }
  // Gathered into a separate list before the loop, because the loop adds and deletes entries in
  // the lists the languages come from.
  TIntegerList languages;
  for (const TSingleNameList* list : {&family, &style, &typoFamily, &typoSubfamily, &mapFamily, &mapSubfamily})
    list->CollectLanguages(languages);

  if (!aExtendedNames) {
    const std::string full = JoinTrimmed(Trim(family.GetDefaultName()), Trim(style.GetDefaultName()));
    if (!fullName.GetContainsDefault()) fullName.SetDefaultName(full);
    if (!uniqueId.GetContainsDefault()) uniqueId.SetDefaultName(full + ":Version " + revision);
  }

  const bool bold = instance.WeightClass() == 700;
  const std::string defaultFamily = Trim(family.GetDefaultName());
  const std::string defaultStyle = Trim(style.GetDefaultName());
  std::string extra, word;
  SplitStyleFromFamilyName(defaultStyle, bold, extra, word);
  // True when the split leaves nothing to move into the family and returns the style unchanged. A
  // split into extra "Light" and word "Regular" compares "Acme" with "Acme Light" and gives false.
  // The default language decides for all languages whether separate typographic names are kept.
  const bool same = defaultFamily == JoinTrimmed(defaultFamily, extra) && defaultStyle == word;

  for (int k = 0; k < languages.Count(); ++k) {
    const int32_t language = languages[k];
    std::string f = Trim(family.NameByLanguage(language));
    const std::string s = Trim(style.NameByLanguage(language));
    if (aFamilyNames) {
      std::string extraL, wordL;
      // A localized style with characters outside plain Latin is taken whole, so extraL stays
      // empty and the style-map family equals the family.
      if (language != DefaultNameLanguage && !IsPlainLatin(s))
        wordL = s;
      else
        SplitStyleFromFamilyName(s, bold, extraL, wordL);
      if (same) {
        typoFamily.DeleteName(language);
        typoSubfamily.DeleteName(language);
      } else {
        if (!f.empty()) typoFamily.ForceName(language, f);
        if (!s.empty()) typoSubfamily.ForceName(language, s);
      }
      // An empty family gives no mapped name, so that extraL cannot become a family name alone.
      const std::string mapped = f.empty() ? std::string() : JoinTrimmed(f, extraL);
      if (mapped.empty())
        mapFamily.DeleteName(language);
      else
        mapFamily.ForceName(language, mapped);
      if (wordL.empty())
        mapSubfamily.DeleteName(language);
      else
        mapSubfamily.ForceName(language, wordL);
    } else {
      // Copies the whole list with all its languages at once; once it is filled, later passes
      // leave it alone.
      if (mapFamily.Count() == 0) mapFamily.Assign(family);
      if (mapSubfamily.Count() == 0) mapSubfamily.Assign(style);
    }
    if (!aExtendedNames) continue;
    if (f.empty()) f = defaultFamily;
    // Other languages get a full name only; the code after this block runs for the default
    // language alone.
    if (language != DefaultNameLanguage) {
      postScript.DeleteName(language);
      uniqueId.DeleteName(language);
      fullName.ForceName(language, f + " " + s);
      continue;
    }
    const bool regular = s == "Regular";
    // A Regular font may omit its style: a full name of "Acme" on entry stays "Acme" and the
    // unique ID begins "Acme:Version "; any other full name becomes "Acme Regular". The PostScript
    // name is kept by the same rule.
    postScript.SetDefaultName(regular && postScriptOnEntry == MakePostScriptName(f, "") ? postScriptOnEntry
                                                                                      : MakePostScriptName(f, s));
    const std::string full = regular && fullOnEntry == f ? fullOnEntry : f + " " + s;
    fullName.SetDefaultName(full);
    uniqueId.SetDefaultName(full + ":Version " + revision);
    version.SetDefaultName(versionText);
  }
  FontSettingsChanged();
}

}  // namespace vf
