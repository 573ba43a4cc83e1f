// Fonts for the naming tests: a new font (.notdef and space) with further
// glyphs, optionally mapped, and GSUB features compiled from feature text by
// fontTools (gsubnaming_peer.py) and read into the font's feature set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"
#include "layout/opentypefeaturesetreader.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

struct TNamingFont {
  TNamingFont() { Font.Init(false, 8); }
  // A glyph appended with that name, mapped to aCodePoint unless it is -1.
  TGlyphContainer* Add(const std::string& aName, int32_t aCodePoint = -1) {
    Font.BeginUpdate();
    TGlyphContainer* glyph = Font.AddGlyph();
    glyph->SetName(aName);
    if (aCodePoint >= 0) Font.AddCharacter(aCodePoint, glyph->GlyphIndex());
    Font.EndUpdate(false);
    return glyph;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Font.Count(); ++i) names.push_back(Font.Items(i)->Name());
    return names;
  }
  const std::string& Name(int aIndex) const { return Font.Items(aIndex)->Name(); }
  // Compiles aFeatures for the font's present glyph names and reads the
  // GSUB table into the feature set.
  void LoadFeatures(const std::string& aFeatures) {
    const TScratch folder("naminggsub");
    const std::string out = folder.fPath + "/GSUB";
    std::vector<std::string> args = {"gsub", out, aFeatures};
    const std::vector<std::string> names = Names();
    args.insert(args.end(), names.begin(), names.end());
    const TProcessResult peer = RunPython(FixtureText("gsubnaming_peer.py"), args);
    ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
    LoadGSUB(ReadFileBytes(out));
  }
  void LoadGSUB(const std::vector<uint8_t>& aBytes) {
    TReadOnlyMemoryStream stream(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    TGSUBOpenTypeFeatureSetReader(&Font.GetFeatureSet()).LoadFromStream(stream);
  }
  TFontContainer Font;
};

}  // namespace vf::test
