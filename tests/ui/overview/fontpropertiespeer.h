// The font properties as a peer reads them back: the font is written, must
// pass the OpenType Sanitizer, and tests/fixtures/fontproperties_peer.py
// lists what fontTools finds in it (one line per value).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

struct TFontPropertiesPeerLines {
  std::vector<std::string> fLines;
  std::string fOutput;
  std::string fFile;  // the written font, in the caller's scratch folder
  bool Has(const std::string& aLine) const { return std::find(fLines.begin(), fLines.end(), aLine) != fLines.end(); }
};

// aMode is the peer's command ("dump", "variable"); the font is written into
// aScratch.
inline TFontPropertiesPeerLines ExportAndReadFontProperties(TFontContainer& aFont, TExportVar aExportVar,
                                                            const std::string& aMode, const TScratch& aScratch) {
  const TScratch& scratch = aScratch;
  const std::string out = scratch.fPath + "/edited.ttf";
  TCustomTTFExportOptions options;
  options.ExportVar = aExportVar;
  TOpenTypeExporter(aFont, options, nullptr).ExportToFile(out);
  TProcessResult r = RunProcess({"ots-sanitize", out, scratch.fPath + "/clean.ttf"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  r = RunProcess({DebianPython(), FixturePath("fontproperties_peer.py"), aMode, out});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return {NonEmptyLines(r.Output), r.Output, out};
}

}  // namespace vf::test
