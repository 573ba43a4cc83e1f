/*
 * Checks that style attributes survive reading and writing as a font table, as project data and as
 * an undo record, and that their values follow the rules for flags, ranges, subsetting and nearest
 * match. Whole objects are compared as text lines in the peer's form, which covers axes, fallback
 * name and values in one comparison. The axis list is made first and passed to the attributes,
 * whose values point to its axes, so it must outlive them. For whole fonts, loading brings name
 * ids, the name records then supply the texts, and the names go into the new name table before the
 * STAT bytes are written.
 */
#include "variation/styleattributes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fontdata/numericlists.h"
#include "fontdata/sfnttables.h"
#include "fontdata/streamprimitives.h"
#include "namedfonttables.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// Returns a reference into the list. Tests go on using it after adding further axes, so the list
// must not move its axes when it grows.
TVariationAxis& AddAxis(TVariationAxes& aAxes, const char* aTag, double aMin, double aDef, double aMax) {
  TVariationAxis& axis = aAxes.AddVariationAxis();
  axis.AxisTag = StringToTag(aTag);
  axis.minValue = aMin, axis.defaultValue = aDef, axis.maxValue = aMax;
  aAxes.RebuildIds();
  return axis;
}

// The peer's D, E and V lines of our attributes.
std::vector<std::string> DumpLines(const TVariationAxes& aAxes, const TStyleAttributes& aAttributes) {
  // The order is fixed: a D line for each axis, one E line, then a V line for each value. The undo
  // test relies on it when it skips the lines before the values.
  std::vector<std::string> lines;
  for (int i = 0; i < aAxes.Count(); ++i)
    lines.push_back("D " + TagToString(aAxes[i].AxisTag) + " " + std::to_string(aAxes[i].axisOrdering) + " " +
                    test::NamesText(aAxes[i].Names));
  lines.push_back("E " + test::NamesText(aAttributes.ElidedFallbackNames));
  // An open end is asked for before the number is formatted, so that it shows as INF or -INF and
  // not as the number that stands for it.
  const auto fixed = [](const TFixedRec& f) {
    return f.IsMax() ? std::string("INF") : f.IsMin() ? std::string("-INF") : test::Fixed4(f.ToDouble());
  };
  for (int i = 0; i < aAttributes.StatAxisValues.Count(); ++i) {
    const TStatAxisValue& v = aAttributes.StatAxisValues[i];
    std::string where;
    for (int j = 0; j < v.axisCombinations.Count(); ++j)
      where += (j ? "," : "") + TagToString(v.axisCombinations[j].axis->AxisTag) + "=" +
               test::Fixed4(v.axisCombinations[j].value);
    std::string extra;
    // Only the fields that a format uses are printed; a difference in the range of a value that is
    // not format 2 would not show here.
    if (v.format == 2) extra = " [" + fixed(v.rangeMinValue) + " " + fixed(v.rangeMaxValue) + "]";
    if (v.format == 3) extra = " linked=" + test::Fixed4(v.linkedValue);
    lines.push_back("V " + std::to_string(v.format) + " " + std::to_string(v.Flags()) + " " + where + extra + " " +
                    test::NamesText(v.ValueNames));
  }
  return lines;
}

// Reads the font's STAT with its names into axes made from the peer's
// design-axis lines, compares with fontTools, writes STAT and name anew,
// and has fontTools decode what we wrote.
void RoundTrip(const std::string& aFont, const std::string& aName) {
  const std::string dump = test::RunStatPeer({"dump", aFont});
  const std::vector<std::string> expected = test::LinesOf(dump, "DEV");
  TVariationAxes axes;
  for (const std::string& line : test::LinesOf(dump, "D")) {
    std::istringstream in(line);
    std::string kind, tag, ordering, names;
    in >> kind >> tag >> ordering >> names;
    // The D lines carry no axis ranges and the comparison does not look at them, so zeros will do.
    TVariationAxis& axis = AddAxis(axes, tag.c_str(), 0, 0, 0);
    axis.axisOrdering = static_cast<uint16_t>(std::stoi(ordering));
    test::SetNamesText(axis.Names, names);
    // The leading line break ties the search to the start of a line, so the same text inside
    // another line does not count.
    axis.axisUsed = dump.find("\nA " + tag + " ") != std::string::npos;
  }
  TBytes stat, name;
  ASSERT_TRUE(test::ReadSfntTable(aFont, "STAT", stat));
  ASSERT_TRUE(test::ReadSfntTable(aFont, "name", name));
  TStyleAttributes attributes(axes);
  TReadOnlyMemoryStream in(stat.data(), static_cast<int64_t>(stat.size()));
  attributes.LoadFromFontStream(in);
  // This has to follow the load: ProcessNaming matches each record by the name ids that the STAT
  // table brought in.
  test::OfferNames(name, [&](int aLanguage, int aNameID, const std::string& aText) {
    attributes.ProcessNaming(aLanguage, aNameID, aText);
  });
  EXPECT_EQ(DumpLines(axes, attributes), expected);

  TTableName names;
  names.AddPlatform(3, 1);
  // Both AddToName calls come before the STAT table is saved, because adding the names settles the
  // ids that its bytes refer to. Saved earlier, the table would not agree with the new name table.
  axes.AddToName(names.NameList);
  attributes.AddToName(names.NameList);
  TMemoryStream written;
  attributes.SaveToFontStream(written);
  const std::string folder = test::MakeScratchFolder("stat_" + aName);
  written.SaveToFile(folder + "/STAT.bin");
  test::WriteBytes(folder + "/name.bin", test::Saved(names));
  const std::string back =
      test::RunStatPeer({"splice", aFont, folder + "/STAT.bin", "-", folder + "/name.bin", folder + "/out.ttf"});
  // New name ids do no harm here, since the dump lines compared show texts and not ids.
  EXPECT_EQ(test::LinesOf(back, "DEV"), expected);
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", folder + "/out.ttf", folder + "/clean.ttf"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
  // The sanitizer can report a problem with a table and still exit with 0, so its output must not
  // mention STAT at all.
  EXPECT_EQ((ots.Output + ots.Errors).find("STAT"), std::string::npos) << ots.Output << ots.Errors;
}

TEST(StyleAttributesFonts, SmallFontOfEveryFormatRoundTrips) {
  RoundTrip(test::StatFont(), "small");
}

TEST(StyleAttributesFonts, InterRoundTrips) {
  const std::string font = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (font.empty()) GTEST_SKIP() << "Inter is not installed";
  RoundTrip(font, "inter");
}

TEST(StyleAttributes, LocalizedFallbackNamesAreKeptPerLanguage) {
  TVariationAxes axes;
  TStyleAttributes attributes(axes);
  // Records are taken by id, whatever their language: both records with id 300 are kept, and 301
  // is refused with false. The expected text has 1031 first because NamesText sorts its parts, not
  // because of the order of arrival.
  attributes.ElidedFallbackNameID = 300;
  EXPECT_TRUE(attributes.ProcessNaming(1033, 300, "Regular"));
  EXPECT_TRUE(attributes.ProcessNaming(1031, 300, "Standard"));
  EXPECT_FALSE(attributes.ProcessNaming(1031, 301, "Other"));
  EXPECT_EQ(test::NamesText(attributes.ElidedFallbackNames), "1031=Standard|1033=Regular");
}

TEST(StyleAttributes, AddToNameGivesAnEmptyFallbackNameRegular) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TStyleAttributes attributes(axes);
  TStatAxisValue& v = attributes.StatAxisValues.AddStatAxisValue();
  v.AddAxisValue(&wght, 700);
  v.ValueNames.SetDefaultName("Bold");
  TTableName names;
  names.AddPlatform(3, 1);
  // No fallback name was set, so AddToName has to supply one itself and store it in the
  // attributes, not just in the name table.
  attributes.AddToName(names.NameList);
  EXPECT_EQ(attributes.ElidedFallbackNames.GetDefaultName(), "Regular");
  // Name ids below 256 are reserved by the OpenType standard, so ids handed out for a font's own
  // names start there.
  EXPECT_GE(attributes.ElidedFallbackNameID, 256);
  EXPECT_NE(v.valueNameID, attributes.ElidedFallbackNameID);
  std::string text;
  EXPECT_TRUE(names.GetPlatform(3, 1)->GetNameStringEx(1033, v.valueNameID, text));
  EXPECT_EQ(text, "Bold");
}

TEST(StatAxisValue, Flags) {
  TVariationAxes axes;
  TStatAxisValue v(axes);
  v.SetOlderSiblingFont(true);
  v.SetElidable(true);
  EXPECT_EQ(v.Flags(), 3);
  EXPECT_EQ(v.FlagsToString(), "Older sibling & Elided");
  // SetFlags replaces the old flags and keeps just the two known bits: 4 leaves 0, although both
  // were set before, and 0xFFFF sets both.
  v.SetFlags(4);
  EXPECT_EQ(v.Flags(), 0);
  v.SetFlags(0xFFFF);
  EXPECT_TRUE(v.OlderSiblingFont() && v.Elidable());
}

TEST(StatAxisValue, InRange) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TStatAxisValue v(axes);
  v.format = 2;
  v.AddAxisValue(&wght, 300);
  // With the lower end open, any low value fits, and the upper end 400 still belongs to the range
  // while 401 does not. The second half mirrors this with 100 as the lower end.
  v.rangeMinValue.SetIsMin();
  v.rangeMaxValue = DoubleToFixed(400);
  EXPECT_TRUE(v.InRange(-1000));
  EXPECT_TRUE(v.InRange(400));
  EXPECT_FALSE(v.InRange(401));
  v.rangeMinValue = DoubleToFixed(100);
  v.rangeMaxValue.SetIsMax();
  EXPECT_TRUE(v.InRange(1000));
  EXPECT_FALSE(v.InRange(99));
  v.format = 1;
  // A format 1 value has no range, so the match is by equality with a small tolerance: a
  // difference of 1e-9 passes and 0.001 does not.
  EXPECT_TRUE(v.InRange(300 + 1e-9));
  EXPECT_FALSE(v.InRange(300.001));
  // A format 4 value describes a combination of axes, so one coordinate is never in its range, not
  // even its own 300.
  v.format = 4;
  EXPECT_FALSE(v.InRange(300));
}

// Limits the axis to 300 to 700. Single values survive inside the limits, ends included. Ranges
// survive if they overlap them, and their ends are cut: 100 to 350 becomes 300 to 350. The nominal
// value is left as it was, so 200 now lies outside its own range.
TEST(StatAxisValues, SubSetCutsAndRemovesValues) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TStatAxisValues values(axes);
  struct TCase {
    int format;
    double value, lo, hi;  // lo/hi: NaN for an open end
    bool survives;
    double newLo, newHi;
  };
  // NaN does not equal itself, so open ends have to be recognised with isnan and not by
  // comparison.
  const double open = std::nan("");
  const TCase cases[] = {
      {1, 200, 0, 0, false, 0, 0},         {1, 300, 0, 0, true, 0, 0},
      {2, 200, 100, 350, true, 300, 350}, {2, 900, 800, open, false, 0, 0},
      {2, 200, open, 250, false, 0, 0},    {2, 500, open, 800, true, open, 700},
  };
  for (const TCase& c : cases) {
    TStatAxisValue& v = values.AddStatAxisValue();
    v.format = static_cast<uint16_t>(c.format);
    v.AddAxisValue(&wght, c.value);
    if (std::isnan(c.lo))
      v.rangeMinValue.SetIsMin();
    else
      v.rangeMinValue = DoubleToFixed(c.lo);
    if (std::isnan(c.hi))
      v.rangeMaxValue.SetIsMax();
    else
      v.rangeMaxValue = DoubleToFixed(c.hi);
  }
  values.SubSet(TVarCoordinates{300}, TVarCoordinates{700});
  // Survivors close up but keep their order, so k moves on only for cases that stay. The final
  // count check catches a value that should have been removed.
  int k = 0;
  for (const TCase& c : cases) {
    if (!c.survives) continue;
    ASSERT_LT(k, values.Count());
    const TStatAxisValue& v = values[k++];
    EXPECT_EQ(v.axisCombinations[0].value, c.value);
    if (c.format != 2) continue;
    // An open lower end stays open and is not cut to 300, while the upper end of the same case
    // comes down from 800 to 700.
    EXPECT_EQ(v.rangeMinValue.IsMin(), std::isnan(c.newLo));
    if (!std::isnan(c.newLo)) {
      EXPECT_EQ(v.rangeMinValue.ToDouble(), c.newLo);
    }
    EXPECT_EQ(v.rangeMaxValue.ToDouble(), c.newHi);
  }
  EXPECT_EQ(k, values.Count());
}

TEST(StatAxisValues, BestValuePrefersTheEarlierOfEqualDistances) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TVariationAxis& wdth = AddAxis(axes, "wdth", 50, 100, 200);
  TStatAxisValues values(axes);
  // This value would match 550 exactly, but it belongs to the other axis and must be passed over.
  values.AddStatAxisValue().AddAxisValue(&wdth, 550);
  TStatAxisValue& a = values.AddStatAxisValue();
  a.AddAxisValue(&wght, 500);
  values.AddStatAxisValue().AddAxisValue(&wght, 600);
  // 500 and 600 are both 50 away, so the earlier one wins; at 590 the distances are 90 and 10. The
  // address comparison needs a to stay in place when the third value is added.
  EXPECT_EQ(values.GetBestValue(&wght, 550), &a);
  EXPECT_EQ(values.GetBestValue(&wght, 590), &values[2]);
}

TEST(StatAxisValues, UndoOfAnAxisDeletionRestoresTheValuesInPlace) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TVariationAxis& wdth = AddAxis(axes, "wdth", 50, 100, 200);
  TStyleAttributes attributes(axes);
  TStatAxisValues& values = attributes.StatAxisValues;
  for (double w : {100.0, 200.0}) values.AddStatAxisValue().AddAxisValue(&wdth, w);
  // Inserting at 1 puts the weight value between the two width values. Deletion then takes places
  // 0, 2 and 3, so a restore that merely appended would give the wrong order.
  values.InsertStatAxisValue(1).AddAxisValue(&wght, 700);
  TStatAxisValue& both = values.AddStatAxisValue();
  both.format = 4;
  both.AddAxisValue(&wght, 300);
  both.AddAxisValue(&wdth, 75);
  both.ValueNames.SetDefaultName("Light Condensed");
  // The mark comes first, because the save that follows is given no axis to say whose values
  // belong in the record.
  wdth.MarkForDeletion();
  TMemoryStream undo;
  values.SaveToUndoStreamAxis(undo);
  WriteInteger(undo, 12345);  // writing goes on after the record
  values.DeleteVariationAxis(wdth.ItemIndex());
  // The format 4 value goes as well, although it also names the weight axis: one deleted axis in a
  // combination is enough.
  ASSERT_EQ(values.Count(), 1);
  undo.SetPosition(0);
  values.LoadFromUndoStreamAxis(undo);
  // The load must stop exactly at the end of its record, or this number would come out wrong.
  EXPECT_EQ(ReadInteger(undo), 12345);
  TStyleAttributes copy(axes);
  ASSERT_EQ(values.Count(), 4);
  const std::vector<std::string> lines = DumpLines(axes, attributes);
  // Skips two D lines and the E line. The restored values must be back in their old places, with
  // format, combination and names.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{"V 1 0 wdth=100.0000 -", "V 1 0 wght=700.0000 -", "V 1 0 wdth=200.0000 -",
                                      "V 4 0 wght=300.0000,wdth=75.0000 1033=Light Condensed"}));
}

TEST(StyleAttributes, ProjectFormRoundTrips) {
  TVariationAxes axes;
  TVariationAxis& wght = AddAxis(axes, "wght", 100, 400, 900);
  TStyleAttributes attributes(axes);
  attributes.ElidedFallbackNames.ForceName(1031, "Standard");
  TStatAxisValue& v = attributes.StatAxisValues.AddStatAxisValue();
  v.format = 2;
  v.SetFlags(1);
  v.AddAxisValue(&wght, 700);
  v.rangeMinValue = DoubleToFixed(550.5);
  v.rangeMaxValue.SetIsMax();
  v.ValueNames.SetDefaultName("Bold");
  TMemoryStream s;
  attributes.SaveToProjectStream(s);
  s.SetPosition(0);
  // Built on the same axes, because the project data refers to axes and does not bring them along.
  TStyleAttributes back(axes);
  back.LoadFromProjectStream(s);
  EXPECT_EQ(DumpLines(axes, back), DumpLines(axes, attributes));
  // Everything written must also be read, or data stored after the attributes would be read from
  // the wrong place.
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(back.StatAxisValues[0].ValuesToString(), "wght 700 [550.5 - INF]");
}

// STAT bytes with one format 1 value on the one design axis wght.
TBytes SmallStat() {
  TMemoryStream s;
  // Version 1.2, design axis records of 8 bytes, one axis. The header takes 20 bytes, so the axis
  // record starts at 20 and the offset array at 28. The only value then starts at byte 30 and the
  // table ends at 42; the byte positions in the bad-table cases count on this layout.
  for (int v : {1, 2, 8, 1}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  WriteBigEndianCardinal(s, 20);
  WriteBigEndianWord(s, 1);
  WriteBigEndianCardinal(s, 28);
  WriteBigEndianWord(s, 2);
  WriteTag(s, StringToTag("wght"));
  WriteBigEndianWord(s, 256);
  WriteBigEndianWord(s, 0);
  WriteBigEndianWord(s, 2);  // the value's offset from the offset array
  for (int v : {1, 0, 0, 257}) WriteBigEndianWord(s, static_cast<uint16_t>(v));
  WriteBigEndianFixedDouble(s, 700);
  return s.Bytes();
}

TEST(StyleAttributes, BadTablesGiveClearErrorsAndChangeNothing) {
  TVariationAxes axes;
  AddAxis(axes, "wght", 100, 400, 900);
  const TBytes good = SmallStat();
  {
    // The unchanged table must load first, so that the failures below come from the changed byte
    // and not from the sample.
    TStyleAttributes attributes(axes);
    TReadOnlyMemoryStream in(good.data(), static_cast<int64_t>(good.size()));
    attributes.LoadFromFontStream(in);
    ASSERT_EQ(attributes.StatAxisValues.Count(), 1);
    EXPECT_EQ(attributes.StatAxisValues[0].valueNameID, 257);
  }
  struct TCase {
    const char* what;
    size_t at;  // byte to change, or the length to cut to
    int value;  // -1: cut
    bool raises;
  };
  // Each case damages one place. Byte 11 moves the axis record to 40, where its 8 bytes pass the
  // end at 42; byte 13 claims 200 values; byte 29 points the value to 28 + 200. Cutting two bytes
  // leaves half of the value's last number.
  const TCase cases[] = {
      {"truncated header", 10, -1, true},
      {"truncated value", good.size() - 2, -1, true},
      {"design axes beyond the table", 11, 40, true},
      {"axis values beyond the table", 13, 200, true},
      {"value offset beyond the table", 29, 200, true},
      {"version", 0, 2, true},
      // Values on design axes that are not there, or of unknown formats, are left out.
      {"design axis index", 33, 5, false},
      {"unknown format", 31, 7, false},
  };
  for (const TCase& c : cases) {
    TBytes bad = good;
    if (c.value < 0)
      bad.resize(c.at);
    else
      bad[c.at] = static_cast<uint8_t>(c.value);
    TStyleAttributes attributes(axes);
    // This value shows whether a load changed anything: after an error it is still there, giving a
    // count of 1. A load that succeeds replaces it, and as the damaged value is left out the count
    // is 0.
    attributes.StatAxisValues.AddStatAxisValue();
    TReadOnlyMemoryStream in(bad.data(), static_cast<int64_t>(bad.size()));
    const std::string message = test::ExceptionMessage([&] { attributes.LoadFromFontStream(in); });
    EXPECT_EQ(message != "", c.raises) << c.what << ": " << message;
    EXPECT_EQ(attributes.StatAxisValues.Count(), c.raises ? 1 : 0) << c.what;
  }
  // Project data naming an axis that is not there.
  TMemoryStream s;
  TStyleAttributes attributes(axes);
  attributes.StatAxisValues.AddStatAxisValue().AddAxisValue(&axes[0], 1);
  attributes.SaveToProjectStream(s);
  // The new object shares this list, so the axis named in the stream can no longer be found when
  // it loads.
  axes.Delete(0);
  s.SetPosition(0);
  TStyleAttributes back(axes);
  EXPECT_NE(test::ExceptionMessage([&] { back.LoadFromProjectStream(s); }), "");
}

}  // namespace
}  // namespace vf
