/*
 * Runs outside font tools as child processes and turns their exit codes and output into gtest
 * results, beside one-call wrappers for the project's own WOFF conversions. Data passes between
 * the steps as files named by path, so a font exported here can go straight to a peer or back
 * through the importer.
 */
#include "woffpeer.h"

#include <gtest/gtest.h>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "sfnt/opentypeimporter.h"
#include "sfnt/woffexport.h"
#include "sfnt/woffimport.h"
#include "support/fixtures.h"

namespace vf::test {

TProcessResult RunWoffPeer(const std::vector<std::string>& aArgs) {
  return RunPython(FixtureText("woff_peer.py"), aArgs);
}

void ExpectSameFont(const std::string& aFont, const std::string& aOther) {
  const TProcessResult r = RunWoffPeer({"compare", aFont, aOther});
  // ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("BAD 0"), std::string::npos) << aOther << "\n" << r.Output.substr(0, 4000);
}

std::vector<std::string> PeerWOFF2KnownTags() {
  const TProcessResult r = RunWoffPeer({"knowntags"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<std::string> tags;
  size_t start = 0;
  // Takes only lines in brackets, whose blanks survive: "[cvt ]" gives "cvt ". A last line without
  // a newline is not read.
  for (size_t end; (end = r.Output.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = r.Output.substr(start, end - start);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') tags.push_back(line.substr(1, line.size() - 2));
  }
  return tags;
}

void ExpectSanitized(const std::string& aFile) {
  const TProcessResult r = RunProcess({"ots-sanitize", aFile});
  EXPECT_EQ(r.ExitCode, 0) << aFile << "\n" << r.Output << r.Errors;
}

void ExportWoff(const std::string& aFont, const std::string& aOut, int aVersion) {
  TWOFFExporter exporter;
  exporter.LoadTTFFromFile(aFont);
  // Any version other than 1 writes WOFF2.
  if (aVersion == 1)
    exporter.SaveWOFFToFileWoff(aOut);
  else
    exporter.SaveWOFFToFileWoff2(aOut);
}

void ImportWoff(const std::string& aWebFont, const std::string& aOut) {
  TWOFFImporter importer;
  importer.LoadWOFFFromFile(aWebFont);
  importer.SaveTTFToFile(aOut);
}

int ImportedGlyphCount(const std::string& aFont) {
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(aFont);
  return font.Count();
}

}  // namespace vf::test
