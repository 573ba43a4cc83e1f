/*
 * Has written tables judged by separate programs. Each table goes to a scratch file, a Python
 * script splices those files into a copy of the font, and a second run of the script compares the
 * tables named by tag. On request ots-sanitize must accept the spliced font too.
 */
#include "tablepeer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fixtures.h"
#include "support/fontfiles.h"
#include "support/peers.h"

namespace vf::test {

std::vector<std::string> SweepFonts() {
  std::vector<std::string> fonts;
  for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto",
                             "/usr/share/fonts/truetype/liberation2"})
    for (const auto& f : FontFilesIn(folder)) fonts.push_back(f);
  return fonts;
}

void ExpectTablesAgree(const std::string& aFont, const TTableBytesList& aTables, const std::string& aScratch,
                       bool aSanitize) {
  const std::string script = FixturePath("sfnt_tables_peer.py"), spliced = aScratch + "/spliced.ttf";
  std::vector<std::string> splice{DebianPython(), script, "splice", aFont, spliced};
  std::vector<std::string> compare{DebianPython(), script, "compare", aFont, spliced};
  for (const auto& [tag, bytes] : aTables) {
    // The compare list starts with five entries and grows by one per table, so the files are
    // table_5.bin, table_6.bin and so on: unique, and free of characters from the tag.
    std::string file = aScratch + "/table_" + std::to_string(compare.size()) + ".bin";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    splice.push_back(tag + "=" + file);
    compare.push_back(tag);
  }
  const auto made = RunProcess(splice);
  // A failed splice ends this function before the compare, but the caller runs on.
  ASSERT_EQ(made.ExitCode, 0) << aFont << made.Errors;
  const auto judged = RunProcess(compare);
  ASSERT_EQ(judged.ExitCode, 0) << aFont << judged.Errors;
  EXPECT_NE(judged.Output.find("BAD 0"), std::string::npos) << aFont << "\n" << judged.Output;
  if (aSanitize) {
    const auto ots = RunProcess({"ots-sanitize", spliced, aScratch + "/clean.ttf"});
    EXPECT_EQ(ots.ExitCode, 0) << aFont << "\n" << ots.Output << ots.Errors;
  }
}

}  // namespace vf::test
