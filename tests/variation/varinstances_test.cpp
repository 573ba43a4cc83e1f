/*
 * Checks named instances of a variable font in their font, project and undo forms, along with
 * searching, ordering and axis edits. The font tests read the axes and instances of a real font,
 * attach its names, compare a text dump with fontTools, then write both tables anew and have them
 * decoded again. The other tests build instances in memory, mostly on a fixture with two axes.
 * Names and coordinates live in the instances, while the axes are shared by reference and must be
 * set up before coordinates are read from a font.
 */
#include "variation/varinstances.h"

#include <gtest/gtest.h>

#include "fontdata/sfnttables.h"
#include "fontdata/streamprimitives.h"
#include "fonttablebytes.h"
#include "namedfonttables.h"
#include "support/sanitizer.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using test::ReadAxes;
using test::TFvarHeader;

using TBytes = std::vector<uint8_t>;

// Builds a whole fvar table: a 16-byte header, one 20-byte record per axis, then the instances.
// AddToName has to run first on both arguments, because the records store the name IDs it assigns.
// The header announces IncludesCount records of FontRecordSize bytes, so SaveToFontStream must
// write exactly that many.
TBytes WriteFvar(const TVariationAxes& aAxes, const TVarInstances& aInstances) {
  TMemoryStream s;
  WriteBigEndianCardinal(s, 0x00010000);
  for (int v : {16, 2, aAxes.Count(), 20, aInstances.IncludesCount(), aInstances.FontRecordSize()})
    WriteBigEndianWord(s, static_cast<uint16_t>(v));
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& a = aAxes[i];
    WriteTag(s, a.AxisTag);
    for (double v : {a.minValue, a.defaultValue, a.maxValue}) WriteBigEndianFixedDouble(s, v);
    WriteBigEndianWord(s, static_cast<uint16_t>(a.Flags()));
    WriteBigEndianWord(s, a.axisNameID);
  }
  aInstances.SaveToFontStream(s);
  return s.Bytes();
}

// Produces one line per axis, starting with A, and one per instance, starting with I. The text
// must match the peer script's dump character for character, since the lines are compared as
// strings.
std::vector<std::string> DumpInstanceLines(const TVariationAxes& aAxes, const TVarInstances& aInstances) {
  std::vector<std::string> lines;
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& a = aAxes[i];
    lines.push_back("A " + TagToString(a.AxisTag) + " " + test::Fixed4(a.minValue) + " " +
                    test::Fixed4(a.defaultValue) + " " + test::Fixed4(a.maxValue) + " " +
                    std::to_string(a.Flags()) + " " + test::NamesText(a.Names));
  }
  for (int i = 0; i < aInstances.Count(); ++i) {
    const TVarInstance& v = aInstances[i];
    TVarCoordinates user;
    // Instances keep design space coordinates, but the dump shows user values, so they are
    // converted through the axes first.
    aAxes.DesignSpaceToUser(v.Coordinates(), user);
    std::string where;
    for (int a = 0; a < aAxes.Count(); ++a)
      where += (a ? "," : "") + TagToString(aAxes[a].AxisTag) + "=" + test::Fixed4(user[a]);
    const std::string ps = v.PostScriptNameID == TVarInstance::kNoPostScriptName ? "none" : test::NamesText(v.NamePostScript());
    lines.push_back("I " + std::to_string(v.flags) + " " + where + " " + test::NamesText(v.StyleName()) + " ps=" + ps);
  }
  return lines;
}

// Reads the font's fvar instances with their names, compares with fontTools,
// writes fvar and name anew and has fontTools decode them.
void RoundTripInstances(const std::string& aFont, const std::string& aName) {
  const std::vector<std::string> expected = test::LinesOf(test::RunStatPeer({"dump", aFont}), "AI");
  TBytes fvar, name;
  ASSERT_TRUE(test::ReadSfntTable(aFont, "fvar", fvar));
  ASSERT_TRUE(test::ReadSfntTable(aFont, "name", name));
  TVariationAxes axes;
  TVarInstances instances(axes);
  TReadOnlyMemoryStream in(fvar.data(), static_cast<int64_t>(fvar.size()));
  const TFvarHeader header = ReadAxes(in, axes);
  // The axes come first because the instance records hold one coordinate per axis. The header then
  // says where those records begin.
  in.SetPosition(header.fInstancesAt);
  instances.LoadFromFontStream(in, header.fInstanceCount, header.fInstanceSize);
  // Each name is offered to both the axes and the instances, and each takes the ones whose ID it
  // uses.
  test::OfferNames(name, [&](int aLanguage, int aNameID, const std::string& aText) {
    axes.ProcessNaming(aLanguage, aNameID, aText);
    instances.ProcessNaming(aLanguage, aNameID, aText);
  });
  EXPECT_EQ(DumpInstanceLines(axes, instances), expected);

  TTableName names;
  names.AddPlatform(3, 1);
  // Both calls assign name IDs as they add the names, so they have to come before the fvar table
  // is written. Otherwise its records would point at the wrong names.
  axes.AddToName(names.NameList);
  instances.AddToName(names.NameList);
  const std::string folder = test::MakeScratchFolder("fvar_" + aName);
  test::WriteBytes(folder + "/fvar.bin", WriteFvar(axes, instances));
  test::WriteBytes(folder + "/name.bin", test::Saved(names));
  const std::string back =
      test::RunStatPeer({"splice", aFont, "-", folder + "/fvar.bin", folder + "/name.bin", folder + "/out.ttf"});
  EXPECT_EQ(test::LinesOf(back, "AI"), expected);
  const test::TProcessResult ots =
      test::SanitizeWithTables(aFont, {{"fvar", WriteFvar(axes, instances)}, {"name", test::Saved(names)}}, folder);
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
}

TEST(VarInstancesFonts, SmallFontRoundTrips) {
  RoundTripInstances(test::StatFont(), "small");
}

TEST(VarInstancesFonts, InterRoundTrips) {
  const std::string font = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (font.empty()) GTEST_SKIP() << "Inter is not installed";
  RoundTripInstances(font, "inter");
}

// Two axes with instances bound to them. The axis list must stay declared before the instances,
// because members are initialized in that order and the instances take a reference to it. The
// constructor body adds the axes after both exist.
struct TTwoAxes {
  TTwoAxes() {
    for (const char* tag : {"wght", "wdth"}) {
      TVariationAxis& a = fAxes.AddVariationAxis();
      a.AxisTag = StringToTag(tag);
      a.minValue = 0, a.defaultValue = 0, a.maxValue = 1000;
    }
    fAxes.RebuildIds();
  }
  TVariationAxes fAxes;
  TVarInstances fInstances{fAxes};
};

TEST(VarInstance, NewInstanceAndItsNameIDs) {
  TVarInstance i;
  EXPECT_EQ(i.WeightClass(), 400);
  EXPECT_EQ(i.WidthClass(), 5);
  // A new instance has -1 for both IDs, meaning not yet assigned. AddToName then gives the style
  // name an ID of 256 or more, and an absent PostScript name the value 0xFFFF.
  EXPECT_EQ(i.SubfamilyNameID, -1);
  EXPECT_EQ(i.PostScriptNameID, -1);
  EXPECT_FALSE(i.Include());

  TTableName names;
  names.AddPlatform(3, 1);
  i.StyleName().SetDefaultName("Bold");
  i.AddToName(names.NameList);
  EXPECT_EQ(i.PostScriptNameID, 0xFFFF);
  EXPECT_GE(i.SubfamilyNameID, 256);

  // When both names share an ID, a single name record has to fill both of them.
  i.PostScriptNameID = i.SubfamilyNameID;
  EXPECT_TRUE(i.ProcessNaming(1031, i.SubfamilyNameID, "Fett"));
  EXPECT_EQ(i.StyleName().NameByLanguage(1031), "Fett");
  EXPECT_EQ(i.NamePostScript().NameByLanguage(1031), "Fett");
  EXPECT_FALSE(i.ProcessNaming(1031, 999, "x"));
}

TEST(VarInstances, IncludesPostScriptNames) {
  TTwoAxes f;
  TVarInstance& a = f.fInstances.AddInstance();
  TVarInstance& b = f.fInstances.AddInstance();
  a.SetInclude(true);
  a.PostScriptNameID = 6;
  b.PostScriptNameID = 0xFFFF;
  b.SetInclude(true);
  // Neither 6 nor 0xFFFF counts as a PostScript name that needs storing. An ID such as 300 does,
  // but only once its instance is included.
  EXPECT_FALSE(f.fInstances.IncludesPostScriptNames());
  TVarInstance& c = f.fInstances.AddInstance();
  c.PostScriptNameID = 300;
  EXPECT_FALSE(f.fInstances.IncludesPostScriptNames());
  c.SetInclude(true);
  EXPECT_TRUE(f.fInstances.IncludesPostScriptNames());
  // Two words for name ID and flags, 4 bytes for each of the two axes, and 2 more for the
  // PostScript name ID: 14 bytes.
  EXPECT_EQ(f.fInstances.FontRecordSize(), 4 + 8 + 2);
}

TEST(VarInstances, FindByCoordinatesAndSetFirst) {
  TTwoAxes f;
  for (float w : {100.f, 200.f, 300.f}) f.fInstances.ForceInstance(TVarCoordinates{w, 50});
  EXPECT_EQ(f.fInstances.Count(), 3);
  // Coordinates match within a small tolerance: 0.00005 off is found, 0.001 off is not. A tuple
  // with fewer coordinates than the instance has never matches.
  EXPECT_EQ(f.fInstances.FindByCoordinates(TVarCoordinates{200.00005f, 50}), 1);
  EXPECT_EQ(f.fInstances.FindByCoordinates(TVarCoordinates{200.001f, 50}), -1);
  EXPECT_EQ(f.fInstances.FindByCoordinates(TVarCoordinates{200}), -1);
  // These coordinates are already present, so the existing instance is used and the count stays at
  // 3.
  f.fInstances.ForceInstance(TVarCoordinates{300, 50});
  EXPECT_EQ(f.fInstances.Count(), 3);
  f.fInstances.SetFirst(TVarCoordinates{300, 50});
  std::vector<float> order;
  for (int i = 0; i < 3; ++i) order.push_back(f.fInstances[i].Coordinates()[0]);
  // SetFirst moves the match to the front and keeps the others in their order, unlike a swap,
  // which would give 300, 200, 100.
  EXPECT_EQ(order, (std::vector<float>{300, 100, 200}));
  f.fInstances.SortByTags();
  EXPECT_EQ(f.fInstances[0].Coordinates()[0], 100);
}

TEST(VarInstances, ForceAxisMappings) {
  TTwoAxes f;
  // Given out of order on purpose, because the resulting maps must be sorted. Each one leads from
  // a weight class to a design coordinate, so 400 maps to 50.
  const std::pair<float, int> weights[] = {{20, 300}, {80, 700}, {50, 400}};
  for (const auto& [design, weight] : weights) f.fInstances.ForceInstance(TVarCoordinates{design, 0}).SetWeightClass(weight);
  f.fInstances.ForceAxisMappings();
  const TAxisValueMaps& maps = f.fAxes[0].AxisValueMaps;
  ASSERT_EQ(maps.Count(), 3);
  EXPECT_EQ(maps[0].fromCoordinate, 300);
  EXPECT_EQ(maps[0].toCoordinate, 20);
  EXPECT_EQ(maps[1].fromCoordinate, 400);
  EXPECT_EQ(maps[1].toCoordinate, 50);
  EXPECT_EQ(maps[2].toCoordinate, 80);

  TTwoAxes linear;
  // Here the weight class equals the design coordinate throughout, so a mapping would change
  // nothing and none is stored.
  for (int w : {300, 400, 700}) linear.fInstances.ForceInstance(TVarCoordinates{float(w), 100}).SetWeightClass(w);
  linear.fInstances.ForceAxisMappings();
  EXPECT_EQ(linear.fAxes[0].AxisValueMaps.Count(), 0);
}

TEST(VarInstances, ProjectFormRoundTripsAndOlderVersionsStopEarly) {
  TTwoAxes f;
  TVarInstance& a = f.fInstances.AddInstance();
  a.Coordinates().Assign(TVarCoordinates{700, 75});
  a.SetInclude(true);
  a.flags = 3;
  a.StyleName().SetDefaultName("Bold Condensed");
  a.NamePostScript().SetDefaultName("X-BoldCondensed");
  a.NameTypographicFamily().SetDefaultName("X");
  a.NameWWSSubfamily().ForceName(1031, "Fett");
  a.SetWeightClass(700);
  a.SetWidthClass(3);
  a.SetFamilyClass(0x0801);
  a.SetPanose({2, 11, 8, 6});
  TMemoryStream s;
  f.fInstances.SaveToProjectStream(s);
  s.SetPosition(0);
  TVarInstances back(f.fAxes);
  back.LoadFromProjectStream(s);
  // Ending exactly at the size proves that the reader consumed every field the writer put out.
  EXPECT_EQ(s.Position(), s.Size());
  ASSERT_EQ(back.Count(), 1);
  TVarInstance& b = back[0];
  EXPECT_TRUE(b.Include());
  EXPECT_EQ(b.flags, 3);
  EXPECT_TRUE(b.Coordinates().Equals(a.Coordinates()));
  EXPECT_EQ(b.NameTypographicFamily().GetDefaultName(), "X");
  EXPECT_EQ(b.NameWWSSubfamily().NameByLanguage(1031), "Fett");
  EXPECT_EQ(b.WidthClass(), 3);
  EXPECT_EQ(b.FamilyClass(), 0x0801);
  EXPECT_EQ(b.Panose(), a.Panose());

  // Version 3: no include flag and no typographic names.
  TMemoryStream v3;
  WriteInteger(v3, 3);
  WriteInteger(v3, 1);
  WriteBigEndianWord(v3, 0);
  a.Coordinates().SaveToStreamVX14(v3);
  a.StyleName().SaveToStream(v3);
  a.NamePostScript().SaveToStream(v3);
  // The nine names all have the same content, so the checks show that they are read but not which
  // one lands in which field.
  for (int i = 0; i < 9; ++i) a.NameWWSSubfamily().SaveToStream(v3);
  for (int v : {600, 4}) WriteInteger(v3, v);
  WritePanose(v3, a.Panose());
  WriteInteger(v3, 5);
  const int64_t v3End = v3.Size();
  v3.SetPosition(0);
  // Loading replaces the instance left from the first round trip, so the include flag and the
  // typographic names must not survive from it.
  back.LoadFromProjectStream(v3);
  EXPECT_EQ(v3.Position(), v3End);
  EXPECT_FALSE(back[0].Include());
  EXPECT_EQ(back[0].NameTypographicFamily().Count(), 0);
  EXPECT_EQ(back[0].NameFontFamily().NameByLanguage(1031), "Fett");
  EXPECT_EQ(back[0].WeightClass(), 600);

  // Version 2 ends after the PostScript name.
  TMemoryStream v2;
  WriteInteger(v2, 2);
  // Two instances, because reading too much for the first would spoil the second. Fields this
  // version lacks keep the values of a new instance, such as weight class 400.
  WriteInteger(v2, 2);
  for (int i = 0; i < 2; ++i) {
    WriteBigEndianWord(v2, 0);
    a.Coordinates().SaveToStreamVX14(v2);
    a.StyleName().SaveToStream(v2);
    a.NamePostScript().SaveToStream(v2);
  }
  v2.SetPosition(0);
  back.LoadFromProjectStream(v2);
  EXPECT_EQ(v2.Position(), v2.Size());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[1].StyleName().GetDefaultName(), "Bold Condensed");
  EXPECT_EQ(back[1].WeightClass(), 400);
}

TEST(VarInstances, AxisChangesAndTheirUndo) {
  TTwoAxes f;
  f.fInstances.ForceInstance(TVarCoordinates{1, 2});
  TMemoryStream undo;
  f.fInstances.SaveToUndoStreamAxis(undo);
  // Starting from 1, 2, a zero inserted at index 1 gives 1, 0, 2, and moving entry 0 to index 2
  // gives 0, 2, 1. Deleting entry 0 leaves 2, 1, and index -1 appends a zero: 2, 1, 0.
  f.fInstances.AddVariationAxis(1);
  f.fInstances.MoveVariationAxis(0, 2);
  EXPECT_EQ(f.fInstances[0].Coordinates().Values(), (std::vector<float>{0, 2, 1}));
  f.fInstances.DeleteVariationAxis(0);
  f.fInstances.AddVariationAxis(-1);
  EXPECT_EQ(f.fInstances[0].Coordinates().Values(), (std::vector<float>{2, 1, 0}));
  undo.SetPosition(0);
  // The undo stream was saved before all four edits, so one load also restores the original number
  // of coordinates.
  f.fInstances.LoadFromUndoStreamAxis(undo);
  EXPECT_EQ(f.fInstances[0].Coordinates().Values(), (std::vector<float>{1, 2}));
}

TEST(VarInstances, BadInputGivesClearErrorsAndChangesNothing) {
  TTwoAxes f;
  // This instance is there to be kept: each failed load below must leave the count at 1.
  f.fInstances.AddInstance();
  TMemoryStream records;
  for (int i = 0; i < 2; ++i) {
    for (int v : {256, 0}) WriteBigEndianWord(records, static_cast<uint16_t>(v));
    for (double v : {100.0, 50.0}) WriteBigEndianFixedDouble(records, v);
  }
  const TBytes bytes = records.Bytes();
  struct TCase {
    const char* what;
    int count, size;
    size_t length;
  };
  // The stream holds two records of 12 bytes, 24 in all. Three records would need 36 bytes, and 10
  // bytes per record cannot hold two words and two 4-byte coordinates.
  const TCase cases[] = {
      {"count beyond the table", 3, 12, bytes.size()},
      {"records too small for the axes", 2, 10, bytes.size()},
      {"truncated", 2, 12, bytes.size() - 1},
      {"negative count", -1, 12, bytes.size()},
  };
  for (const TCase& c : cases) {
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(c.length));
    EXPECT_NE(test::ExceptionMessage([&] { f.fInstances.LoadFromFontStream(in, c.count, c.size); }), "") << c.what;
    EXPECT_EQ(f.fInstances.Count(), 1) << c.what;
  }
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  f.fInstances.LoadFromFontStream(in, 2, 12);
  EXPECT_EQ(f.fInstances.Count(), 2);
  // A 12-byte record has no room for a PostScript name ID, so the reader fills in 0xFFFF.
  EXPECT_EQ(f.fInstances[1].PostScriptNameID, 0xFFFF);

  TMemoryStream lying;
  WriteInteger(lying, 4);
  // Announces a million instances with no data behind them. The load has to fail and leave the two
  // instances from before in place.
  WriteInteger(lying, 1000000);
  lying.SetPosition(0);
  EXPECT_NE(test::ExceptionMessage([&] { f.fInstances.LoadFromProjectStream(lying); }), "");
  EXPECT_EQ(f.fInstances.Count(), 2);
}

}  // namespace
}  // namespace vf
