// OTLFD fixtures compiled into real fonts, beside FEA twins that feaLib builds
// into the same base font: both must pass the sanitizer and shape the same
// words alike (glyphs, clusters, advances, offsets). The exporter may order
// the glyphs its own way, so the runs name the glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "featurecode/otlfdcompiler.h"
#include "featurecode/voltcompiler.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

struct TFontCase {
  const char* name;      // the fixtures are <name>.otlfd, or .vtp, and <name>.fea
  const char* font;      // below /usr/share/fonts
  const char* alphabet;  // UTF-8 characters the words are made of, blank separated
};

std::vector<std::string> Split(const std::string& aText) {
  std::vector<std::string> parts;
  std::istringstream in(aText);
  for (std::string part; in >> part;) parts.push_back(part);
  return parts;
}

// A few hundred words of two to six characters of the alphabet, the same on
// every run.
std::string Words(const std::string& aAlphabet, int aCount) {
  const std::vector<std::string> letters = Split(aAlphabet);
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  std::string text;
  for (int w = 0; w < aCount; ++w) {
    const uint32_t length = 2 + next() % 5;
    for (uint32_t i = 0; i < length; ++i) text += letters[next() % letters.size()];
    text += "\n";
  }
  return text;
}

std::vector<std::string> Shape(const std::string& aFont, const std::string& aWordsFile) {
  const test::TProcessResult shaped =
      test::RunProcess({"hb-shape", "--shapers=ot", "--text-file=" + aWordsFile, aFont});
  EXPECT_EQ(shaped.ExitCode, 0) << shaped.Errors;
  std::vector<std::string> lines;
  std::istringstream in(shaped.Output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 300 words of the alphabet shaped by hb-shape in aFont and in aReference
// (exported alike, so glyph ids agree): each differing word fails, the
// first five with both runs shown under the fonts' labels.
void ExpectShapesAlike(const std::string& aFolder, const std::string& aAlphabet, const std::string& aFont,
                       const char* aLabel, const std::string& aReference, const char* aReferenceLabel) {
  const std::string wordsFile = aFolder + "/words.txt";
  const std::string words = Words(aAlphabet, 300);
  std::ofstream(wordsFile) << words;
  const std::vector<std::string> expected = Shape(aReference, wordsFile), actual = Shape(aFont, wordsFile);
  ASSERT_EQ(actual.size(), expected.size());
  const std::vector<std::string> lines = Split(words);
  int differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (actual[i] != expected[i] && ++differing <= 5)
      ADD_FAILURE() << lines[i] << "\n " << aLabel << " " << actual[i] << "\n " << aReferenceLabel << " "
                    << expected[i];
  EXPECT_EQ(differing, 0);
}

class OTLFDFonts : public ::testing::TestWithParam<TFontCase> {};

TEST_P(OTLFDFonts, CompiledFontShapesAsTheFeaLibTwin) {
  const TFontCase& c = GetParam();
  const std::string base = test::SystemFont(c.font);
  if (base.empty()) GTEST_SKIP() << c.font << " is not installed";
  const test::TScratch scratch(std::string("otlfdfonts_") + c.name);

  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(base);
  std::string messages;
  auto onMessage = [&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    messages += FormatCompilerMessage(l, m, line, col) + "\n";
  };
  std::unique_ptr<TOpenTypeFeatureSet> compiled;
  const std::string name = c.name;
  if (name.rfind("volt_", 0) == 0) {
    TVOLTCompiler compiler(&font.GetFeatureSet());
    compiler.Output().SetOnMessage(onMessage);
    compiler.CompileFeatureSet(test::FixtureText(name + ".vtp"), compiled);
  } else {
    TOTLFDCompiler compiler(&font.GetFeatureSet());
    compiler.Output().SetOnMessage(onMessage);
    compiler.CompileFeatureSet(test::FixtureText(name + ".otlfd"), compiled);
  }
  ASSERT_TRUE(compiled) << messages;
  EXPECT_EQ(messages.find("[Warning]"), std::string::npos) << messages;
  ApplyStagedFeatureSet(font, *compiled);

  const std::string ours = scratch.fPath + "/ours.ttf", twin = scratch.fPath + "/twin.ttf";
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;  // the runs are compared by glyph name
  TOpenTypeExporter(font, options, font.FontMasters().DefaultMaster()).ExportToFile(ours);
  const test::TProcessResult built = test::RunPython(
      test::FixtureText("otlfd_twin_peer.py"), {base, test::FixturePath(name + ".fea"), twin});
  ASSERT_EQ(built.ExitCode, 0) << built.Errors;
  for (const std::string& file : {ours, twin}) {
    const test::TProcessResult sane = test::RunProcess({"ots-sanitize", file});
    EXPECT_EQ(sane.ExitCode, 0) << file << "\n" << sane.Output << sane.Errors;
  }

  ExpectShapesAlike(scratch.fPath, c.alphabet, ours, "ours", twin, "twin");
}

INSTANTIATE_TEST_SUITE_P(Fonts, OTLFDFonts,
                         ::testing::Values(TFontCase{"otlfd_dejavu", "truetype/dejavu/DejaVuSans.ttf",
                                                     "T V W Y A o e c f i l x s z g a \xC3\xA5 \xC3\xA6 . , "
                                                     "\xCC\x80 \xCC\x81 \xCC\xA3"},
                                           TFontCase{"otlfd_arabic", "truetype/noto/NotoSansArabic-Regular.ttf",
                                                     "\xD8\xA7 \xD9\x84 \xD8\xA8 \xD8\xAA \xD8\xAB \xD9\x85 "
                                                     "\xD9\x86 \xD9\x87 \xD9\x8A \xD9\x8E"},
                                           TFontCase{"otlfd_devanagari", "truetype/noto/NotoSansDevanagari-Regular.ttf",
                                                     "\xE0\xA4\x95 \xE0\xA4\x97 \xE0\xA4\xA8 \xE0\xA4\xAE "
                                                     "\xE0\xA4\xB7 \xE0\xA5\x8D \xE0\xA4\xBE \xE0\xA4\xBF"},
                                           TFontCase{"volt_dejavu", "truetype/dejavu/DejaVuSans.ttf",
                                                     "A V T o e c x f i l s z g . , 0 1 2 3 \xCC\x80 \xCC\x81"}),
                         [](const ::testing::TestParamInfo<TFontCase>& aInfo) { return std::string(aInfo.param.name); });

// The text the writer makes of a real font's layout (OTLFD, or a VOLT project
// for a case named "volt_...") compiles back without an error, and the font with the compiled layout shapes words as the font with
// its own layout, both exported alike (so the glyph ids agree).
struct TRoundTripCase {
  const char* name;
  const char* font;      // below /usr/share/fonts
  const char* alphabet;  // UTF-8 characters the words are made of, blank separated
};

class OTLFDRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(OTLFDRoundTrip, WrittenTextShapesAsTheFontsOwnLayout) {
  const TRoundTripCase& c = GetParam();
  const std::string path = test::SystemFont(c.font);
  if (path.empty()) GTEST_SKIP() << c.font << " is not installed";
  const test::TScratch scratch(std::string("otlfdroundtrip_") + c.name);
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  const std::string own = scratch.fPath + "/own.ttf", back = scratch.fPath + "/back.ttf";
  {
    TFontContainer font;
    TOpenTypeImporter(font).ImportFromFile(path);
    TOpenTypeExporter(font, options, font.FontMasters().DefaultMaster()).ExportToFile(own);
  }
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  const bool volt = std::string(c.name).rfind("volt_", 0) == 0;
  const std::string written = TOpenTypeDecompiler::DecompileFeatureSet(
      volt ? TOpenTypeCompilerType::octVOLT : TOpenTypeCompilerType::octOTLFD, font.GetFeatureSet(), "", "");
  std::string errors;
  auto onMessage = [&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError) errors += FormatCompilerMessage(l, m, line, col) + "\n";
  };
  std::unique_ptr<TOpenTypeFeatureSet> compiled;
  if (volt) {
    TVOLTCompiler compiler(&font.GetFeatureSet());
    compiler.Output().SetOnMessage(onMessage);
    compiler.CompileFeatureSet(written, compiled);
  } else {
    TOTLFDCompiler compiler(&font.GetFeatureSet());
    compiler.Output().SetOnMessage(onMessage);
    compiler.CompileFeatureSet(written, compiled);
  }
  ASSERT_TRUE(compiled) << errors;
  ApplyStagedFeatureSet(font, *compiled);
  TOpenTypeExporter(font, options, font.FontMasters().DefaultMaster()).ExportToFile(back);

  ExpectShapesAlike(scratch.fPath, c.alphabet, back, "back", own, "own ");
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, OTLFDRoundTrip,
    // Telugu: class-based context rules whose backtrack holds class 0.
    ::testing::Values(TRoundTripCase{"telugu", "truetype/noto/NotoSansTelugu-Regular.ttf",
                                     "\xE0\xB0\x95 \xE0\xB0\xB0 \xE0\xB1\x8D \xE0\xB0\xBE \xE0\xB0\xBF "
                                     "\xE0\xB1\x87 \xE0\xB0\xA8 \xE0\xB0\xAE \xE0\xB0\xAA \xE0\xB0\xA4"},
                      // Georgian: a feature that names one lookup twice.
                      TRoundTripCase{"volt_georgian", "truetype/noto/NotoSansGeorgian-Regular.ttf",
                                     "\xE1\x83\x90 \xE1\x83\x91 \xE1\x83\x92 \xE1\x82\xA0 \xE1\x82\xA1 "
                                     "\xE1\xB2\x90 \xE2\xB4\x80 \xCC\x81 \xCC\x88 i j"},
                      // Inscriptional Parthian: a context around pairs, one first glyph in two.
                      TRoundTripCase{"volt_parthian", "truetype/noto/NotoSansInscriptionalParthian-Regular.ttf",
                                     "\xF0\x90\xAD\x80 \xF0\x90\xAD\x81 \xF0\x90\xAD\x82 \xF0\x90\xAD\x83 \xF0\x90\xAD\x84 \xF0\x90\xAD\x85 "
                                     "\xF0\x90\xAD\x86 \xF0\x90\xAD\x87 \xF0\x90\xAD\x88 \xF0\x90\xAD\x89 \xF0\x90\xAD\x8A \xF0\x90\xAD\x8B "
                                     "\xF0\x90\xAD\x8C \xF0\x90\xAD\x8D \xF0\x90\xAD\x8E \xF0\x90\xAD\x8F \xF0\x90\xAD\x90 \xF0\x90\xAD\x91 "
                                     "\xF0\x90\xAD\x92 \xF0\x90\xAD\x93 \xF0\x90\xAD\x94 \xF0\x90\xAD\x95"}),
    [](const ::testing::TestParamInfo<TRoundTripCase>& aInfo) { return std::string(aInfo.param.name); });

}  // namespace
}  // namespace vf
