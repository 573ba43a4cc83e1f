// The VOLT and OTLFD writers.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "featurecode/otlfdcompiler.h"
#include "featurecode/voltcompiler.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/stream.h"
#include "layout/glyphclass.h"
#include "foundation/appsettings.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

void Export(TFontContainer& aFont, const std::string& aPath) {
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;
  options.ExportOption = TGlyphExportOption::eoDesktop;
  AppSettings().FontExportExcludeUnusedGlyphs = false;
  TOpenTypeExporter(aFont, options, aFont.FontMasters().DefaultMaster()).ExportToFile(aPath);
}

std::string Dump(const std::string& aFont, const std::string& aTag) {
  const test::TProcessResult dump = test::RunPython(test::FixtureText("fea_layout_dump.py"), {aFont, aTag});
  EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
  return dump.Output;
}

TEST(WritersProbe, Fonts) {
  for (const char* rel : {"truetype/dejavu/DejaVuSans.ttf", "opentype/linux-libertine/LinLibertine_R.otf",
                          "truetype/scheherazade/Scheherazade-Regular.ttf"}) {
    const std::string path = test::SystemFont(rel);
    for (auto type : {TOpenTypeCompilerType::octVOLT, TOpenTypeCompilerType::octOTLFD}) {
      TFontContainer font;
      TOpenTypeImporter(font).ImportFromFile(path, 0);
      const std::string stem = std::string("/tmp/probe_") + test::TestNameOf(rel);
      Export(font, stem + "_orig.ttf");
      std::string warnings;
      const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(type, font.GetFeatureSet(), "x", "", &warnings);
      const std::string out = stem + (type == TOpenTypeCompilerType::octVOLT ? ".vtp" : ".otlfd");
      test::WriteFileText(out, text);
      std::string messages;
      auto onMessage = [&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
        if (l == TCompilerMessageLevel::cmlError) messages += FormatCompilerMessage(l, m, line, col) + "\n";
      };
      std::unique_ptr<TOpenTypeFeatureSet> set;
      if (type == TOpenTypeCompilerType::octVOLT) {
        TVOLTCompiler compiler(&font.GetFeatureSet());
        compiler.Output().SetOnMessage(onMessage);
        compiler.CompileFeatureSet(text, set);
      } else {
        TOTLFDCompiler compiler(&font.GetFeatureSet());
        compiler.Output().SetOnMessage(onMessage);
        compiler.CompileFeatureSet(text, set);
      }
      ASSERT_TRUE(set) << messages;
      if (type == TOpenTypeCompilerType::octOTLFD) {
        std::cout << out << " equal " << set->EqualContent(font.GetFeatureSet()) << "\n";
        TOpenTypeFeatureSet& a = *set;
        TOpenTypeFeatureSet& b = font.GetFeatureSet();
        using TWriter = std::function<void(TOpenTypeFeatureSet&, TStream&)>;
        const std::pair<const char*, TWriter> sections[] = {
            {"anchorclasses", [](TOpenTypeFeatureSet& s, TStream& t) { s.fAnchorClasses.SaveToStreamVX14(t); }},
            {"anchors", [](TOpenTypeFeatureSet& s, TStream& t) { if (s.fAnchors) s.fAnchors->SaveToProjectStream(t); }},
            {"classes", [](TOpenTypeFeatureSet& s, TStream& t) { s.fGlyphClasses.SaveToProjectStream(t); }},
            {"features", [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatures.SaveToProjectStream(t); }},
            {"scripts", [](TOpenTypeFeatureSet& s, TStream& t) { s.fScripts.SaveToProjectStream(t); }},
            {"params", [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatureParams.SaveToProjectStream(t); }},
            {"variations", [](TOpenTypeFeatureSet& s, TStream& t) { s.fVariations.SaveToProjectStream(t); }},
            {"lookups", [](TOpenTypeFeatureSet& s, TStream& t) { s.fLookups.SaveToProjectStream(t); }},
        };
        for (const auto& [name, write] : sections) {
          TMemoryStream x, y;
          write(a, x);
          write(b, y);
          std::cout << "  " << name << " " << x.Size() << " " << y.Size() << " " << (x.Bytes() == y.Bytes()) << "\n";
        }
        std::cout << "classes " << a.fGlyphClasses.Count() << " " << b.fGlyphClasses.Count() << " lookups " << a.fLookups.Count() << " " << b.fLookups.Count() << "\n";
        for (int i = 0; i < std::min(a.fGlyphClasses.Count(), b.fGlyphClasses.Count()); ++i)
          if (a.fGlyphClasses[i]->fName != b.fGlyphClasses[i]->fName || a.fGlyphClasses[i]->fGlyphs != b.fGlyphClasses[i]->fGlyphs) {
            std::cout << "class " << i << " " << a.fGlyphClasses[i]->fName << " vs " << b.fGlyphClasses[i]->fName << " single " << a.fGlyphClasses[i]->IsSingleClass() << b.fGlyphClasses[i]->IsSingleClass() << "\n";
            break;
          }
      }
      ApplyStagedFeatureSet(font, *set);
      const std::string again = out + ".ttf";
      Export(font, again);
      for (const char* tag : {"GSUB", "GPOS", "GDEF"}) {
        const std::string a = Dump(stem + "_orig.ttf", tag), b = Dump(again, tag);
        test::WriteFileText(out + "." + tag + ".a", a);
        test::WriteFileText(out + "." + tag + ".b", b);
        std::cout << out << " " << tag << " same=" << (a == b) << "\n";
      }
    }
  }
}

}  // namespace
}  // namespace vf
namespace vf {
namespace {
TEST(WritersProbe, AnchorClasses) {
  const std::string path = test::SystemFont("opentype/linux-libertine/LinLibertine_R.otf");
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octOTLFD, font.GetFeatureSet(), "x", "");
  std::unique_ptr<TOpenTypeFeatureSet> set;
  TOTLFDCompiler compiler(&font.GetFeatureSet());
  compiler.CompileFeatureSet(text, set);
  ASSERT_TRUE(set);
  for (auto* s : {&font.GetFeatureSet(), set.get()}) {
    std::cout << "set:";
    for (int i = 0; i < s->fAnchorClasses.Count(); ++i) std::cout << " " << s->fAnchorClasses[i].fName;
    std::cout << "\n";
  }
}
}  // namespace
}  // namespace vf
