// The variation table writers: Inter's variable font imported and written
// back (fvar, gvar, STAT, HVAR, MVAR) passes the sanitizer and instances with
// varLib.instancer as the original does; a font built by fontTools with avar
// and MVAR round-trips through our reader and writer; and the table frames of
// the edge cases, on fonts built in the model.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/variationexport.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TProcessResult;
using test::TTableBytes;
using TBytes = std::vector<uint8_t>;

// The first argument picks the script's command: dump, instance or build. The exit code is left
// for the caller to check.
TProcessResult RunVariationPeer(const std::vector<std::string>& aArgs) {
  return test::RunPython(test::FixtureText("variationexport_peer.py"), aArgs);
}

// Reads aSize bytes, at most four, as a big-endian number: 0x02 0xBC gives 2 * 256 + 188 = 700.
// The at() call throws when a table is shorter than expected, so the test fails instead of reading
// past the end.
uint32_t BeAt(const TBytes& aBytes, size_t aAt, int aSize) {
  uint32_t v = 0;
  for (int i = 0; i < aSize; ++i) v = (v << 8) | aBytes.at(aAt + static_cast<size_t>(i));
  return v;
}

using TWriter = void (TVarExporter::*)(TStream&);

// A new exporter serves each table, so nothing computed for one table can carry over into the
// next.
TBytes Written(TFontContainer& aFont, TWriter aWriter) {
  TVarExporter exporter(aFont);
  TMemoryStream out;
  (exporter.*aWriter)(out);
  return out.Bytes();
}

// The tables of the variation model, as the exporter writes them.
std::vector<TTableBytes> Tables(TFontContainer& aFont, const std::vector<std::string>& aTags) {
  std::vector<TTableBytes> tables;
  for (const std::string& tag : aTags) {
    // The last branch takes any tag not named above it, so a further table needs its own branch
    // before MVAR.
    TWriter writer = tag == "fvar"   ? &TVarExporter::SaveToStreamFvar
                     : tag == "avar" ? &TVarExporter::SaveToStreamAvar
                     : tag == "gvar" ? &TVarExporter::SaveToStreamGvar
                     : tag == "STAT" ? &TVarExporter::SaveToStreamSTAT
                     : tag == "HVAR" ? &TVarExporter::SaveToStreamHVAR
                                     : &TVarExporter::SaveToStreamMVAR;
    tables.emplace_back(tag, Written(aFont, writer));
  }
  return tables;
}

// Kept lines each get a newline, even a last line that had none, so a text compared with the
// result has to end in one too.
std::string WithoutLines(const std::string& aText, const std::string& aPrefix) {
  std::istringstream in(aText);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, aPrefix.size(), aPrefix) != 0) out += line + "\n";
  return out;
}

// The lines of aOurs that differ from aExpected by more than a unit in a
// number (or in anything but numbers).
std::string DifferencesBeyondAUnit(const std::string& aOurs, const std::string& aExpected) {
  // Splits a line into its text, with '#' for each number, and the list of numbers: "a -12,5"
  // becomes "a #,#" with -12 and 5. A decimal such as 3.5 counts as two numbers, 3 and 5, around a
  // dot.
  const auto split = [](const std::string& aLine, std::string& aSkeleton, std::vector<long>& aNumbers) {
    for (size_t i = 0; i < aLine.size();) {
      // A minus belongs to a number only when a digit follows, so a lone hyphen stays text. The
      // casts are needed because isdigit is undefined for negative char values.
      const bool sign = aLine[i] == '-' && i + 1 < aLine.size() && std::isdigit(static_cast<unsigned char>(aLine[i + 1]));
      if (std::isdigit(static_cast<unsigned char>(aLine[i])) || sign) {
        size_t end = i + 1;
        while (end < aLine.size() && std::isdigit(static_cast<unsigned char>(aLine[end]))) ++end;
        aNumbers.push_back(std::stol(aLine.substr(i, end - i)));
        aSkeleton += '#';
        i = end;
      } else {
        aSkeleton += aLine[i++];
      }
    }
  };
  std::istringstream ours(aOurs), expected(aExpected);
  std::string diff, a, b;
  while (true) {
    // Both streams advance on every turn, so line n is always held against line n. The flags
    // decide whether a line was read, since a string can keep its old text once its stream has
    // ended.
    const bool moreA = static_cast<bool>(std::getline(ours, a)), moreB = static_cast<bool>(std::getline(expected, b));
    if (!moreA && !moreB) break;
    std::string skeletonA, skeletonB;
    std::vector<long> numbersA, numbersB;
    split(a, skeletonA, numbersA);
    split(b, skeletonB, numbersB);
    // A text that ends early counts as different. Comparing the skeletons first also lets one
    // index serve both number lists, given text with no '#' of its own.
    bool same = moreA && moreB && skeletonA == skeletonB;
    // The tolerance applies to each number separately: 12 against 13 passes, 12 against 14 does
    // not.
    for (size_t i = 0; same && i < numbersA.size(); ++i) same = std::labs(numbersA[i] - numbersB[i]) <= 1;
    // The length is tested before appending, so the report stops growing soon after 2000
    // characters. An empty result means agreement.
    if (!same && diff.size() < 2000) diff += "ours " + a.substr(0, 300) + "\npeer " + b.substr(0, 300) + "\n";
  }
  return diff;
}

// Takes the glyphs as a comma-separated list of indices and each location as one argument such as
// "wght=100,slnt=0". The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::string Instances(const std::string& aFont, const std::string& aGlyphs, const std::vector<std::string>& aAt) {
  std::vector<std::string> args{"instance", aFont, aGlyphs};
  args.insert(args.end(), aAt.begin(), aAt.end());
  const TProcessResult r = RunVariationPeer(args);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

TEST(VariationExport, InterWrittenBackInstancesAsTheOriginal) {
  const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  const std::vector<TTableBytes> tables = Tables(font, {"fvar", "gvar", "STAT", "HVAR", "MVAR"});
  test::TScratch scratch("variationexport_inter");
  const TProcessResult sanitized = test::SanitizeWithTables(path, tables, scratch.fPath);
  ASSERT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;
  const std::string written = scratch.fPath + "/sanitized.ttf";

  // fvar and STAT as fontTools reads them; Inter has no MVAR.
  const TProcessResult before = RunVariationPeer({"dump", path}), after = RunVariationPeer({"dump", written});
  ASSERT_EQ(before.ExitCode, 0) << before.Errors;
  ASSERT_EQ(after.ExitCode, 0) << after.Errors;
  // Only the written font's dump is filtered: it was given an MVAR table that the source font
  // lacks, and every other line must match exactly.
  EXPECT_EQ(WithoutLines(after.Output, "mvar"), before.Output);

  // Every 25th glyph, composites among them, at the corners, between
  // masters and outside the master locations.
  std::string glyphs;
  // Builds "0,25,50" and so on, without a leading comma.
  for (int g = 0; g < font.Count(); g += 25) glyphs += (glyphs.empty() ? "" : ",") + std::to_string(g);
  const std::vector<std::string> at{"wght=100,slnt=0", "wght=900,slnt=-10", "wght=650,slnt=-3.5"};
  const std::string expected = Instances(path, glyphs, at);
  const std::string ours = Instances(written, glyphs, at);
  // Two empty outputs would also agree, so this makes sure that there is something to compare.
  EXPECT_GT(expected.size(), 1000u);
  // A delta rounded once more may move a point by a unit.
  EXPECT_EQ(DifferencesBeyondAUnit(ours, expected), "");
}

TEST(VariationExport, AvarAndMVARRoundTrip) {
  test::TScratch scratch("variationexport_avar");
  const std::string built = scratch.fPath + "/built.ttf";
  const TProcessResult b = RunVariationPeer({"build", built});
  ASSERT_EQ(b.ExitCode, 0) << b.Errors;
  TFontContainer font;
  {
    // The importer is gone before the export starts, so what is written comes from the model
    // alone.
    TOpenTypeImporter importer(font);
    importer.ImportFromFile(built);
  }
  const std::vector<TTableBytes> tables = Tables(font, {"fvar", "avar", "gvar", "STAT", "HVAR", "MVAR"});
  const TProcessResult sanitized = test::SanitizeWithTables(built, tables, scratch.fPath);
  ASSERT_EQ(sanitized.ExitCode, 0) << sanitized.Output << sanitized.Errors;
  const std::string written = scratch.fPath + "/sanitized.ttf";

  const TProcessResult before = RunVariationPeer({"dump", built}), after = RunVariationPeer({"dump", written});
  ASSERT_EQ(before.ExitCode, 0) << before.Errors;
  ASSERT_EQ(after.ExitCode, 0) << after.Errors;
  // Here the dumps must be identical, and so must the instances further down; the tolerance of one
  // unit is for Inter only.
  EXPECT_EQ(after.Output, before.Output);
  // Only x-height and cap height vary: two records, sorted by tag.
  const size_t cpht = after.Output.find("mvar cpht "), xhgt = after.Output.find("mvar xhgt ");
  ASSERT_NE(cpht, std::string::npos);
  ASSERT_NE(xhgt, std::string::npos);
  EXPECT_LT(cpht, xhgt);
  size_t records = 0;
  // The newline in the pattern limits the count to records at the start of a line.
  for (size_t at = after.Output.find("\nmvar "); at != std::string::npos; at = after.Output.find("\nmvar ", at + 1))
    ++records;
  EXPECT_EQ(records, 2u);
  EXPECT_EQ(Instances(written, "0,1", {"wght=400", "wght=900", "wght=250"}),
            Instances(built, "0,1", {"wght=400", "wght=900", "wght=250"}));

  // Our reader reads back what we wrote.
  TFontContainer back;
  {
    TOpenTypeImporter importer(back);
    importer.ImportFromFile(written);
  }
  ASSERT_EQ(back.VariationAxes().Count(), 1);
  const TAxisValueMaps& maps = font.VariationAxes()[0].AxisValueMaps;
  const TAxisValueMaps& mapsBack = back.VariationAxes()[0].AxisValueMaps;
  ASSERT_EQ(mapsBack.Count(), maps.Count());
  // An avar map that changes anything holds at least the entries for -1, 0 and 1, so a smaller
  // count would leave the loop with little to prove.
  ASSERT_GE(maps.Count(), 3);
  for (int i = 0; i < maps.Count(); ++i) {
    // The avar table stores its coordinates as fixed-point numbers in steps of 1/16384, so the
    // values read back are compared with a tolerance.
    EXPECT_NEAR(mapsBack[i].fromCoordinate, maps[i].fromCoordinate, 0.05) << i;
    EXPECT_NEAR(mapsBack[i].toCoordinate, maps[i].toCoordinate, 0.05) << i;
  }
  // Stops the test before the loop, which indexes both fonts with the same m.
  ASSERT_EQ(back.FontMasters().Count(), font.FontMasters().Count());
  for (int m = 0; m < font.FontMasters().Count(); ++m) {
    EXPECT_EQ(back.FontMasters()[m].Metrics().f_xhgt, font.FontMasters()[m].Metrics().f_xhgt) << m;
    EXPECT_EQ(back.FontMasters()[m].Metrics().f_cpht, font.FontMasters()[m].Metrics().f_cpht) << m;
  }
}

// A new font with a used wght axis and an unused ital axis, two included
// instances and a STAT axis value on ital.
struct TModelFont {
  // The two arguments are the PostScript name IDs of the instances, the one thing the fvar tests
  // vary.
  TModelFont(int aPostScriptNameA, int aPostScriptNameB) {
    Font.Init(false, 8);
    TVariationAxis& wght = Font.AddVariationAxis(-1, false);
    // The values are assigned after InitByTag, so those the tests count on hold whatever the call
    // itself sets.
    wght.InitByTag(TTag("wght"));
    wght.minValue = 100, wght.defaultValue = 400, wght.maxValue = 900, wght.axisNameID = 256;
    TVariationAxis& ital = Font.AddVariationAxis(-1, true);
    ital.InitByTag(TTag("ital"));
    ital.maxValue = 1, ital.axisNameID = 257, ital.axisOrdering = 1;
    // A font fresh from Init may already have a default instance, so the loop below tops the list
    // up to two instead of adding two.
    TVarInstances& instances = Font.VarInstances();
    while (instances.Count() < 2) Font.AddVarInstance();
    const int postScript[2] = {aPostScriptNameA, aPostScriptNameB};
    for (int i = 0; i < 2; ++i) {
      instances[i].SetInclude(true);
      instances[i].SubfamilyNameID = 258 + i;
      instances[i].PostScriptNameID = postScript[i];
      // Index 0 is wght, the axis added first.
      instances[i].Coordinates()[0] = i == 0 ? 400 : 700;
    }
    TStatAxisValue& value = Font.StyleAttributes().StatAxisValues.AddStatAxisValue();
    value.format = 1;
    value.valueNameID = 260;
    value.AddAxisValue(&ital, 1);
  }
  TFontContainer Font;
};

TEST(VariationExport, AnUnusedAxisIsInSTATOnly) {
  // Neither 6 nor kNoPostScriptName calls for a name field, so the instance records stay at their
  // short size.
  TModelFont model(6, TVarInstance::kNoPostScriptName);
  const TBytes fvar = Written(model.Font, &TVarExporter::SaveToStreamFvar);
  EXPECT_EQ(BeAt(fvar, 8, 2), 1u);                // axisCount
  EXPECT_EQ(BeAt(fvar, 12, 2), 2u);               // instanceCount
  EXPECT_EQ(BeAt(fvar, 14, 2), 8u);               // instanceSize without PostScript names
  // A header of 16 bytes, one axis record of 20 and two instances of 8: 4 bytes of name ID and
  // flags, then 4 for the one coordinate. That makes 52.
  EXPECT_EQ(fvar.size(), 16u + 20 + 2 * 8);
  EXPECT_EQ(BeAt(fvar, 16, 4), BeAt(TBytes{'w', 'g', 'h', 't'}, 0, 4));
  // The second instance starts at 16 + 20 + 8 = 44 and its coordinate 4 bytes later. Coordinates
  // are 16.16 fixed-point numbers, hence the shift.
  EXPECT_EQ(BeAt(fvar, 16 + 20 + 8 + 4, 4), 700u << 16);  // the second instance's wght
  const TBytes avar = Written(model.Font, &TVarExporter::SaveToStreamAvar);
  // Version 1.0, a reserved zero, one axis, and for that axis a map count of zero. The unused ital
  // axis takes no place here either.
  EXPECT_EQ(avar, (TBytes{0, 1, 0, 0, 0, 0, 0, 1, 0, 0}));
  const TBytes stat = Written(model.Font, &TVarExporter::SaveToStreamSTAT);
  EXPECT_EQ(BeAt(stat, 6, 2), 2u);   // designAxisCount
  EXPECT_EQ(BeAt(stat, 12, 2), 1u);  // axisValueCount
  // The array of value offsets follows the 20-byte header and two axis records of 8 bytes: 20 + 16
  // = 36.
  EXPECT_EQ(BeAt(stat, 14, 4), 36u);
  // Offsets count from the start of their array. With one 2-byte entry the value begins at 36 + 2
  // = 38, which is where the next checks read.
  EXPECT_EQ(BeAt(stat, 36, 2), 2u);  // the value's offset
  EXPECT_EQ(BeAt(stat, 38, 2), 1u);  // format
  EXPECT_EQ(BeAt(stat, 40, 2), 1u);  // axisIndex: ital
}

// One instance size holds for the whole table, so a single ID of 300 adds 2 bytes to both records,
// and the first then spells out its 6.
TEST(VariationExport, PostScriptNameIDsOnlyWhenOneIsNeitherSixNorNone) {
  TModelFont model(6, 300);
  const TBytes fvar = Written(model.Font, &TVarExporter::SaveToStreamFvar);
  EXPECT_EQ(BeAt(fvar, 14, 2), 10u);
  ASSERT_EQ(fvar.size(), 16u + 20 + 2 * 10);
  EXPECT_EQ(BeAt(fvar, 16 + 20 + 8, 2), 6u);
  EXPECT_EQ(BeAt(fvar, 16 + 20 + 10 + 8, 2), 300u);
}

TEST(VariationExport, STATWithoutAxisValues) {
  TModelFont model(6, 6);
  model.Font.StyleAttributes().StatAxisValues.Clear();
  const TBytes stat = Written(model.Font, &TVarExporter::SaveToStreamSTAT);
  EXPECT_EQ(BeAt(stat, 6, 2), 2u);
  EXPECT_EQ(BeAt(stat, 8, 4), 20u);
  EXPECT_EQ(BeAt(stat, 12, 2), 0u);
  // With no values the offset is zero, not the 36 at which an array would have begun, and the
  // table ends after the axis records.
  EXPECT_EQ(BeAt(stat, 14, 4), 0u);
  EXPECT_EQ(stat.size(), 20u + 2 * 8);
}

TEST(VariationExport, AnAxisValueOfFormatOneWithoutAxisIsRefused) {
  TModelFont model(6, 6);
  // The value keeps format 1 but loses its axis; the model accepts this, and the refusal comes
  // from the writer.
  model.Font.StyleAttributes().StatAxisValues[0].axisCombinations.Clear();
  TVarExporter exporter(model.Font);
  TMemoryStream out;
  EXPECT_EQ(test::ExceptionMessage([&] { exporter.SaveToStreamSTAT(out); }),
            "Axis value: format 1 needs one axis, it has 0");
}

// Short gvar offsets are stored halved in 16 bits, so they must be even and reach at most 2 *
// 0xFFFF = 0x1FFFE. Ends of 1 and 3 therefore move to 2 and 4, each piece padded to an even
// length. Long offsets hold the ends as they are, without padding.
TEST(VariationExport, GvarOffsetsTurnLongWhenThePaddedEndPasses0x1FFFF) {
  struct TCase {
    std::vector<int64_t> Ends;
    bool Long;
    std::vector<int64_t> Offsets;
  };
  const TCase cases[] = {
      {{0, 1, 3}, false, {0, 2, 4}},
      {{0, 0, 2}, false, {0, 0, 2}},
      {{0, 0x1FFFE}, false, {0, 0x1FFFE}},
      {{0, 1, 0x1FFFE}, true, {0, 1, 0x1FFFE}},  // padded: 2 + 0x1FFFE = 0x20000
      {{0, 0x1FFFF}, true, {0, 0x1FFFF}},
      {{0, 0x20000}, true, {0, 0x20000}},
  };
  for (const TCase& c : cases) {
    // Starts as the opposite of the expected answer, so the case passes only if GvarOffsets sets
    // it.
    bool isLong = !c.Long;
    EXPECT_EQ(TVarExporter::GvarOffsets(c.Ends, isLong), c.Offsets) << c.Ends.back();
    EXPECT_EQ(isLong, c.Long) << c.Ends.back();
  }
}

}  // namespace
}  // namespace vf
