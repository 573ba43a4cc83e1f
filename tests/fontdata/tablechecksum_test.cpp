// Table checksums of a real font, judged by fontTools.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "fontdata/streamprimitives.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The script prints one line of tag, offset, length and checksum for each table, and the loop cuts
// the same bytes from the file and sums them itself.
TEST(TableChecksum, MatchesFontToolsOnDejaVuSans) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto peer = test::RunPython(R"(
import sys
from fontTools.ttLib import TTFont, sfnt
f = TTFont(sys.argv[1], lazy=True)
for tag in f.reader.keys():
    e = f.reader.tables[tag]
    data = f.reader[tag]
    print(tag, e.offset, e.length, sfnt.calcChecksum(data))
)", {font});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  TMemoryStream s;
  s.LoadFromFile(font);
  int tables = 0;
  std::istringstream lines(peer.Output);
  std::string tag;
  int64_t offset, length;
  uint32_t expected;
  // Extraction skips whitespace, so a tag that ends in a space still parses.
  while (lines >> tag >> offset >> length >> expected) {
    // The table on its own, padded as the writer pads it.
    TMemoryStream table;
    s.SetPosition(offset);
    table.CopyFrom(s, length);
    // The checksum works on whole 32-bit words, so a table of uneven length needs padding first.
    PadStreamToAlignment(table, 4);
    EXPECT_EQ(CalcTableChecksum(table, 0, table.Size()), expected) << tag;
    ++tables;
  }
  // Without this, empty output from the script would pass.
  EXPECT_GT(tables, 10);
}

}  // namespace
}  // namespace vf
