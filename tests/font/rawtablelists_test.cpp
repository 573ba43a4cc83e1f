/*
 * Checks that lists of raw font tables keep their bytes through saving and loading, and that a
 * failed load leaves no trace. A saved list is a version and a count as integers, followed by the
 * tables. The tests fill a list, save it to a memory stream, rewind and load it again, since
 * reading begins at the stream's position.
 */
#include "font/rawtablelists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "support/peers.h"

namespace vf {
namespace {

// The hinting tables of a font as "tag hexbytes" lines, read by fontTools.
constexpr const char* kHintingTables = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
for tag in ("fpgm", "prep", "cvt "):
    print(tag.replace(" ", "_"), f.reader[tag].hex())
)";

std::string TableStreamText(const TMemoryStream& aStream) {
  auto& stream = const_cast<TMemoryStream&>(aStream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// The hinting tables of DejaVu Sans as the peer reads them.
THintingTables DejaVuHinting() {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const test::TProcessResult r = test::RunPython(kHintingTables, {path});
  // EXPECT is used because an ASSERT cannot leave a function that returns a value; after a failure
  // the incomplete list is caught by the caller's count.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  THintingTables tables;
  std::istringstream lines(r.Output);
  std::string tag, hex;
  while (lines >> tag >> hex) {
    // The script writes "cvt " as "cvt_" because the extraction splits at white space; here the
    // space comes back.
    for (char& c : tag) c = c == '_' ? ' ' : c;
    TMemoryStream bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) WriteByte(bytes, uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    bytes.SetPosition(0);
    tables.Add(TTag(tag)).LoadFromStream(bytes);
  }
  return tables;
}

TEST(RawTableLists, RealHintingTablesRoundTripByteForByte) {
  const THintingTables tables = DejaVuHinting();
  ASSERT_EQ(tables.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_GT(tables.Items(i).Stream().Size(), 100);
  TMemoryStream saved;
  tables.SaveToStream(saved);
  saved.SetPosition(0);
  EXPECT_EQ(ReadInteger(saved), 2);
  EXPECT_EQ(ReadInteger(saved), 3);
  EXPECT_EQ(ReadTag(saved), TTag("fpgm"));

  THintingTables back;
  // The table already present stays at index 0, so loaded table i is found at i + 1.
  back.Add(TTag("keep"));
  saved.SetPosition(0);
  back.LoadFromStream(saved);  // appends
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(saved.Position(), saved.Size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Items(i + 1).TableTag(), tables.Items(i).TableTag());
    EXPECT_EQ(TableStreamText(back.Items(i + 1).Stream()), TableStreamText(tables.Items(i).Stream()));
  }
  THintingTables copy;
  copy.Assign(tables);
  TMemoryStream again;
  copy.SaveToStream(again);
  EXPECT_EQ(TableStreamText(again), TableStreamText(saved));
}

TEST(RawTableLists, EveryTruncationRaisesAndKeepsListAndPosition) {
  TUnknownTables tables;
  WriteAnsiString(tables.Add(TTag("ABCD")).Stream(), "hello");
  WriteAnsiString(tables.Add(TTag("EFGH")).Stream(), "world!");
  TMemoryStream saved;
  tables.SaveToStream(saved);
  const std::string full = TableStreamText(saved);
  // The cuts start after the 4-byte version. Whatever is missing, the load must neither append a
  // complete first table nor move the stream: one entry and position 0 remain.
  for (size_t cut = 4; cut < full.size(); ++cut) {
    TMemoryStream part;
    part.WriteBuffer(full.data(), cut);
    part.SetPosition(0);
    TUnknownTables target;
    target.Add(TTag("keep"));
    EXPECT_THROW(target.LoadFromStream(part), EReadError) << cut;
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(part.Position(), 0);
  }
}

TEST(RawTableLists, VersionOneHoldsNoTables) {
  TMemoryStream s;
  WriteInteger(s, 1);
  // Version 2 would read this 5 as the table count; position 4 after the load shows that version 1
  // stops before it.
  WriteInteger(s, 5);
  s.SetPosition(0);
  TUnknownTables tables;
  tables.LoadFromStream(s);
  EXPECT_EQ(tables.Count(), 0);
  EXPECT_EQ(s.Position(), 4);
}

TEST(RawTableLists, LookupAndRemovalByTag) {
  TUnknownTables tables;
  tables.Add(TTag("ABCD"));
  WriteByte(tables.Add(TTag("XYZ ")).Stream(), 7);
  tables.Add(TTag("XYZ "));
  // The three-letter tag equals its space-padded form, and of the two tables with that tag the
  // first is returned.
  EXPECT_EQ(tables.TableByTag(TTag("XYZ")), &tables.Items(1));
  EXPECT_EQ(tables.TableByTag(TTag("none")), nullptr);
  // Removal takes both tables of this tag, leaving one of three.
  tables.RemoveTable(TTag("XYZ "));
  ASSERT_EQ(tables.Count(), 1);
  EXPECT_EQ(tables.Items(0).TableTag(), TTag("ABCD"));
}

}  // namespace
}  // namespace vf
