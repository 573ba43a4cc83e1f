/*
 * Checks how a font container fills, derives and expands its names. A name ID leads to a list
 * either in the global metrics or in the default instance; the tests write through IDs or lists
 * and read the result back. AutoCalcNaming derives style-map, typographic, full, PostScript,
 * unique and version names from family and style, FixFontNames goes the other way and fills family
 * and style from the style-map names, and ReplaceNameVariables expands placeholders in stored
 * records. The last test runs that expansion on the names of an installed font, read by a Python
 * process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "variation/fontmasters.h"
#include "support/peers.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

struct TNamedFontFixture {
  TNamedFontFixture() { Font.Init(false, 8); }
  // Looks the instance up on each call, so it follows changes to the instance list; with no
  // instance at the default master it yields the placeholder one.
  TVarInstance& Instance() { return *Font.GetDefaultVarInstance(); }
  TGlobalMetrics& Global() { return Font.GlobalMetrics(); }
  TFontContainer Font;
};

// tm_year counts from 1900, hence the addition. The year is that of the local time zone, so the
// year placeholder is expected to expand by local time too.
std::string CurrentYear() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

TEST(FontNames, NameIdsReachTheGlobalAndInstanceLists) {
  TNamedFontFixture f;
  TVarInstance& i = f.Instance();
  ASSERT_NE(&i, &f.Font.VarInstances().Dummy());  // the new font's instance sits at its master
  const struct {
    int Id;
    const TSingleNameList* List;
  } cases[] = {{0, &f.Global().fNameCopyright},   {1, &i.NameFontFamily()},         {2, &i.NameFontSubfamily()},
               {3, &i.NameUniqueFontID()},        {6, &i.NamePostScript()},         {13, &f.Global().fNameLicense},
               {16, &f.Global().fFontName},       {17, &i.StyleName()},             {20, &i.NamePostScriptCIDFindfontName()},
               {22, &i.NameWWSSubfamily()},       {25, &f.Global().fNameVarPostScriptPrefix}};
  for (const auto& c : cases) EXPECT_EQ(f.Font.GetSingleNameListByNameID(c.Id), c.List) << c.Id;
  for (int id : {-1, 15, 26, 256}) EXPECT_EQ(f.Font.GetSingleNameListByNameID(id), nullptr) << id;
  // ID 16 leads to the font's own family name, not to the typographic family of the instance.
  EXPECT_NE(f.Font.GetSingleNameListByNameID(16), &i.NameTypographicFamily());

  f.Font.ForceNamingRecord(1031, 9, "Gestalterin");
  f.Font.ForceNamingRecord(1031, 15, "nowhere");
  EXPECT_EQ(f.Global().fNameDesigner.NameByLanguage(1031), "Gestalterin");
  TSingleNameList copy;
  copy.SetDefaultName("stays");
  // With an ID that has no list the target is left as it is. With a known one the whole list is
  // replaced, so "stays" is gone and only the German entry remains.
  f.Font.AssignNameValuesByID(copy, 15);
  EXPECT_EQ(copy.GetDefaultName(), "stays");
  f.Font.AssignNameValuesByID(copy, 9);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.NameByLanguage(1031), "Gestalterin");
}

TEST(FontNames, WithoutAnInstanceAtTheDefaultMasterThePlaceholderInstanceStandsIn) {
  // A font without Init and one whose instances were cleared both return the placeholder rather
  // than null, and a lookup by name ID then leads to the placeholder's lists.
  TFontContainer empty;
  EXPECT_EQ(empty.GetDefaultVarInstance(), &empty.VarInstances().Dummy());
  TNamedFontFixture f;
  f.Font.VarInstances().Clear();
  EXPECT_EQ(f.Font.GetDefaultVarInstance(), &f.Font.VarInstances().Dummy());
  EXPECT_EQ(f.Font.GetSingleNameListByNameID(17), &f.Font.VarInstances().Dummy().StyleName());
}

TEST(FontNames, PlaceholdersExpandIgnoringCaseAndInstanceOnesNeedAnInstance) {
  TNamedFontFixture f;
  f.Global().fFontName.SetDefaultName("Sans");
  f.Global().fFontName.ForceName(1031, "Serifenlos");
  f.Global().fNameLicense.SetDefaultName("OFL");
  f.Global().fNameLicenseURL.SetDefaultName("https://example.org/ofl");
  f.Instance().StyleName().SetDefaultName("Bold");
  f.Instance().StyleName().ForceName(1031, "Fett");
  const std::string year = CurrentYear();

  // The two rows with family and style differ only in the instance: without one the style
  // placeholder stays as written, with one it becomes Bold. In the last row there is no designer
  // and no style for language 1036; both expand to nothing and leave the single blank, so a
  // localized placeholder does not fall back to the default name.
  const struct {
    const char* Text;
    int Language;
    bool WithInstance;
    std::string Expected;
  } cases[] = {
      {"(c) <year> <Family>", 1033, false, "(c) " + year + " Sans"},
      {"<FAMILY>-<family>", 1033, false, "Sans-Sans"},
      {"<License Agreement> <License Agreement URL>", 1033, false, "OFL https://example.org/ofl"},
      {"<Family Localized> <Style Localized>", 1031, true, "Serifenlos Fett"},
      {"<Family> <Style>", 1033, false, "Sans <Style>"},
      {"<Family> <Style>", 1033, true, "Sans Bold"},
      {"<Designer> <Style Localized>", 1036, true, " "},
  };
  for (const auto& c : cases) {
    const TSingleName name{c.Language, c.Text};
    EXPECT_EQ(f.Font.GetSingleNameOutput(c.WithInstance ? &f.Instance() : nullptr, name, 0), c.Expected) << c.Text;
  }
}

// Family Sans with a style and weight class, derived with family names.
struct TDerived {
  TDerived(const char* aStyle, int aWeightClass, bool aExtendedNames = false) {
    f.Global().fFontName.SetDefaultName("Sans");
    f.Instance().StyleName().SetDefaultName(aStyle);
    f.Instance().SetWeightClass(aWeightClass);
    // The first argument marks a variable font, the second asks for family names and the third for
    // extended names. Family, style and weight class are set before this call because the names
    // are derived from them here.
    f.Font.AutoCalcNaming(false, true, aExtendedNames);
  }
  TNamedFontFixture f;
  TVarInstance& I() { return f.Instance(); }
};

TEST(FontNames, FamilyNamesSplitTheStyleMapStyleOffTheStyle) {
  // Bold Italic at weight class 700 is wholly a style-map style, so the family stays Sans and the
  // typographic names are left empty.
  TDerived boldItalic("Bold Italic", 700);
  EXPECT_EQ(boldItalic.I().NameFontFamily().GetDefaultName(), "Sans");
  EXPECT_EQ(boldItalic.I().NameFontSubfamily().GetDefaultName(), "Bold Italic");
  EXPECT_EQ(boldItalic.I().NameTypographicFamily().Count(), 0);
  EXPECT_EQ(boldItalic.I().NameTypographicSubfamily().Count(), 0);

  // Only Italic can be split off here. Light moves into the family name, and the typographic names
  // keep the undivided Sans and Light Italic.
  TDerived lightItalic("Light Italic", 300);
  EXPECT_EQ(lightItalic.I().NameFontFamily().GetDefaultName(), "Sans Light");
  EXPECT_EQ(lightItalic.I().NameFontSubfamily().GetDefaultName(), "Italic");
  EXPECT_EQ(lightItalic.I().NameTypographicFamily().GetDefaultName(), "Sans");
  EXPECT_EQ(lightItalic.I().NameTypographicSubfamily().GetDefaultName(), "Light Italic");

  // Bold is a style-map style only at weight class 700.
  TDerived semiBold("Bold", 600);
  EXPECT_EQ(semiBold.I().NameFontFamily().GetDefaultName(), "Sans Bold");
  EXPECT_EQ(semiBold.I().NameFontSubfamily().GetDefaultName(), "Regular");
  // Without extended names, full name and unique id are filled only when missing.
  EXPECT_EQ(semiBold.I().NameFullFontName().GetDefaultName(), "Sans Bold");
  EXPECT_EQ(semiBold.I().NameUniqueFontID().GetDefaultName(), "Sans Bold:Version 1.000");
}

TEST(FontNames, OtherLanguagesSplitOnlyLatinStyles) {
  TNamedFontFixture f;
  f.Global().fFontName.SetDefaultName("Sans");
  f.Global().fFontName.ForceName(1031, "Sans DE");
  f.Global().fFontName.ForceName(1049, "Санс");
  f.Instance().StyleName().SetDefaultName("Light Italic");
  f.Instance().StyleName().ForceName(1031, "Leicht Italic");
  // The German style splits into Leicht for the family and Italic for the subfamily. This Cyrillic
  // one stays whole although it also ends in Italic, so its family is the plain family name.
  f.Instance().StyleName().ForceName(1049, "Светлый Italic");
  f.Font.AutoCalcNaming(false, true, false);
  TVarInstance& m = f.Instance();
  EXPECT_EQ(m.NameFontFamily().NameByLanguage(1031), "Sans DE Leicht");
  EXPECT_EQ(m.NameFontSubfamily().NameByLanguage(1031), "Italic");
  EXPECT_EQ(m.NameFontFamily().NameByLanguage(1049), "Санс");
  EXPECT_EQ(m.NameFontSubfamily().NameByLanguage(1049), "Светлый Italic");
  EXPECT_EQ(m.NameTypographicSubfamily().NameByLanguage(1049), "Светлый Italic");
}

TEST(FontNames, ExtendedNamesDeriveFullPostScriptUniqueAndVersionNames) {
  TDerived bold("Bold", 700, true);
  TGlobalMetrics& m = bold.f.Global();
  EXPECT_EQ(bold.I().NamePostScript().GetDefaultName(), "Sans-Bold");
  EXPECT_EQ(bold.I().NameFullFontName().GetDefaultName(), "Sans Bold");
  EXPECT_EQ(bold.I().NameUniqueFontID().GetDefaultName(), "Sans Bold:Version 1.000");

  // Noon on 5 March 2020 (UTC) is that day in every time zone but the
  // farthest ones; the version text names the modification day.
  m.fFontRevision = TFixedRec{0, 2};
  // Font dates count from 1904, so the seconds between 1904 and 1970 are added to the Unix time.
  // The sum, 3666254400, does not fit in 32 signed bits, hence int64_t.
  m.fModified = int64_t{1583409600} + 2082844800;
  // The first run already stored a unique ID ending in 1.000; with extended names a filled value
  // is derived again, so the new revision must appear in it.
  bold.f.Font.AutoCalcNaming(false, true, true);
  EXPECT_EQ(bold.I().NameVersion().GetDefaultName(), "Version 2.000;March 5, 2020;Vellumforge 15.0 32-bit");
  EXPECT_EQ(bold.I().NameUniqueFontID().GetDefaultName(), "Sans Bold:Version 2.000");

  // A regular style keeps a family-only PostScript name and a full name
  // that is the family.
  TNamedFontFixture r;
  r.Global().fFontName.SetDefaultName("Sans");
  r.Instance().StyleName().SetDefaultName("Regular");
  r.Instance().NamePostScript().SetDefaultName("Sans");
  r.Instance().NameFullFontName().SetDefaultName("Sans");
  // The run removes this German PostScript name. The German full name gets its style appended,
  // since Standard, unlike Regular, is not left out.
  r.Instance().NamePostScript().ForceName(1031, "Sans-DE");
  r.Global().fFontName.ForceName(1031, "Sans");
  r.Instance().StyleName().ForceName(1031, "Standard");
  r.Font.AutoCalcNaming(false, true, true);
  EXPECT_EQ(r.Instance().NamePostScript().GetDefaultName(), "Sans");
  EXPECT_EQ(r.Instance().NameFullFontName().GetDefaultName(), "Sans");
  EXPECT_EQ(r.Instance().NamePostScript().FindName(1031), nullptr);
  EXPECT_EQ(r.Instance().NameFullFontName().NameByLanguage(1031), "Sans Standard");
  // Another PostScript name is replaced by the derived one.
  r.Instance().NamePostScript().SetDefaultName("Other");
  r.Font.AutoCalcNaming(false, true, true);
  EXPECT_EQ(r.Instance().NamePostScript().GetDefaultName(), "Sans-Regular");
}

TEST(FontNames, WithoutFamilyNamesTheTypographicNamesBecomeFamilyAndStyle) {
  TNamedFontFixture f;
  f.Global().fFontName.SetDefaultName("Old");
  f.Instance().NameTypographicFamily().SetDefaultName("Sans");
  f.Instance().NameTypographicSubfamily().SetDefaultName("Light");
  f.Instance().NameFontFamily().SetDefaultName("");
  // With family names off, the typographic pair overwrites the family Old and becomes the source
  // for the rest: Sans and Light give the full name Sans Light.
  f.Font.AutoCalcNaming(false, false, false);
  EXPECT_EQ(f.Global().fFontName.GetDefaultName(), "Sans");
  EXPECT_EQ(f.Instance().StyleName().GetDefaultName(), "Light");
  // The emptied style-map family copies the family.
  EXPECT_EQ(f.Instance().NameFontFamily().GetDefaultName(), "Sans");
  EXPECT_EQ(f.Instance().NameFontSubfamily().GetDefaultName(), "Light");
  EXPECT_EQ(f.Instance().NameFullFontName().GetDefaultName(), "Sans Light");

  // A variable font keeps its family; an empty family gets "Font".
  TNamedFontFixture v;
  v.Global().fFontName.Clear();
  v.Instance().NameTypographicFamily().SetDefaultName("Sans");
  v.Instance().NameTypographicSubfamily().SetDefaultName("Light");
  v.Font.AutoCalcNaming(true, false, false);
  EXPECT_EQ(v.Global().fFontName.GetDefaultName(), "Font");
}

TEST(FontNames, FixFontNamesFillsFamilyAndStyleFromTheStyleMapNames) {
  TNamedFontFixture f;
  f.Global().fFontName.Clear();
  TVarInstance& i = f.Instance();
  i.NameFontFamily().SetDefaultName("Sans");
  i.NameFontSubfamily().SetDefaultName("Bold");
  i.StyleName().Clear();
  // Once Sans and Bold have moved into the empty family and style, the style-map lists would only
  // repeat them and are cleared. The default master takes the style as its name.
  f.Font.FixFontNames();
  EXPECT_EQ(f.Global().fFontName.GetDefaultName(), "Sans");
  EXPECT_EQ(i.StyleName().GetDefaultName(), "Bold");
  EXPECT_EQ(i.NameFontFamily().Count(), 0);
  EXPECT_EQ(i.NameFontSubfamily().Count(), 0);
  EXPECT_EQ(f.Font.FontMasters().DefaultMaster()->GetName(), "Bold");

  // Differing lists stay.
  i.NameFontFamily().SetDefaultName("Sans Condensed");
  f.Font.FixFontNames();
  EXPECT_EQ(i.NameFontFamily().GetDefaultName(), "Sans Condensed");

  // An empty name and the exact word "Regular" are excluded; the comparison respects case, so
  // "regular" is not.
  EXPECT_TRUE(TFontContainer::ExcludeSubfamily("", false));
  EXPECT_TRUE(TFontContainer::ExcludeSubfamily("Regular", true));
  EXPECT_FALSE(TFontContainer::ExcludeSubfamily("regular", false));
  EXPECT_FALSE(TFontContainer::ExcludeSubfamily("Bold", false));
}


// The Windows name records of a font as "id language hex-of-UTF-8" lines.
const char* const kWindowsNames = R"(
import sys
from fontTools.ttLib import TTFont
for r in TTFont(sys.argv[1])['name'].names:
    if r.platformID == 3:
        print(r.nameID, r.langID, r.toUnicode().encode('utf-8').hex())
)";

TEST(FontNames, ReplacingTheVariablesExpandsEveryRecordInIdOrder) {
  const std::string path = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(path.empty()) << "NotoSans-Regular.ttf is not installed";
  const test::TProcessResult peer = test::RunPython(kWindowsNames, {path});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::map<std::pair<int, int>, std::string> names;
  std::istringstream lines(peer.Output);
  for (int id = 0, language = 0; lines >> id >> language;) {
    std::string hex, text;
    lines >> hex;
    // The names arrive as hex because they may contain blanks and line breaks, at which the stream
    // operator would split them. Each pair of digits is one UTF-8 byte: "41" gives the letter A.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    names[{id, language}] = text;
  }
  ASSERT_EQ(names.count({9, 1033}), 1u);
  const auto real = [&](int aId) { return names.at({aId, 1033}); };

  TNamedFontFixture f;
  // The map key holds the ID and then the language, while ForceNamingRecord takes the language
  // first.
  for (const auto& [key, text] : names) f.Font.ForceNamingRecord(key.second, key.first, text);
  // The new font's own names (its family) stay as they are.
  for (int id = 0; id <= 25; ++id) {
    const TSingleNameList* list = f.Font.GetSingleNameListByNameID(id);
    // ID 15 has no list, hence the null test in the loop condition. emplace adds the font's own
    // names to the expected ones without replacing a value that came from the installed font.
    for (int i = 0; list && i < list->Count(); ++i)
      names.emplace(std::make_pair(id, list->Get(i).Language), list->Get(i).Value);
  }
  // Placeholders in real and added records; the copyright (id 0) is
  // expanded before the id 25 record that quotes it.
  const struct {
    int Id, Language;
    std::string Text, Expected;
  } templates[] = {
      {0, 1033, real(0) + " <Year>", real(0) + " " + CurrentYear()},
      {0, 1031, "(c) <YEAR> <vendor>", "(c) " + CurrentYear() + " " + real(8)},
      {10, 1033, "<Style Map Family> by <Designer>, <Version>", real(1) + " by " + real(9) + ", " + real(5)},
      {19, 1033, "<Trademark> <PostScript> <Style Map Subfamily>", real(7) + " " + real(6) + " " + real(2)},
      {25, 1033, "<Copyright>", real(0) + " " + CurrentYear()},
  };
  // Applied after the real records, so a template replaces the record of the same ID and language
  // both in the font and in the expected map.
  for (const auto& t : templates) {
    f.Font.ForceNamingRecord(t.Language, t.Id, t.Text);
    names[{t.Id, t.Language}] = t.Expected;
  }
  f.Font.ReplaceNameVariables();
  int checked = 0;
  for (int id = 0; id <= 25; ++id) {
    const TSingleNameList* list = f.Font.GetSingleNameListByNameID(id);
    for (int i = 0; list && i < list->Count(); ++i, ++checked) {
      const auto found = names.find({id, list->Get(i).Language});
      ASSERT_NE(found, names.end()) << id << " " << list->Get(i).Language << " " << list->Get(i).Value;
      EXPECT_EQ(list->Get(i).Value, found->second) << id;
    }
  }
  // Each list entry was found in the map above, so equal totals mean that no expected record was
  // lost.
  EXPECT_EQ(checked, static_cast<int>(names.size()));
}

}  // namespace
}  // namespace vf
