#include "glyphspeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "featurecode/compileroutput.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "interchange/glyphsparser.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf::test {

namespace {

std::string GlyphsPeerNumber(double aValue) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

// Line breaks as the peer writes them: "\n", whatever their kind.
std::string GlyphsPeerText(const std::string& aText) {
  std::string out;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c == '\r' || c == '\n') {
      out += "\\n";
      if (c == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string GlyphsPeerCoordinates(const TVarCoordinates& aCoordinates) {
  std::string out;
  for (float v : aCoordinates.Values()) out += (out.empty() ? "" : " ") + GlyphsPeerNumber(v);
  return out;
}

}  // namespace

TProcessResult RunGlyphsPeer(const std::vector<std::string>& aArgs) {
  return RunPython(FixtureText("glyphs_peer.py"), aArgs);
}

std::string PeerGlyphsFontData(const std::string& aPath) {
  const TProcessResult r = RunGlyphsPeer({"dump", aPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

void ImportGlyphsText(TFontContainer& aFont, const std::string& aText, std::vector<std::string>* aMessages) {
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  output.SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
    if (aMessages) aMessages->push_back(FormatCompilerMessage(aLevel, aMessage, aLine, aCol));
  });
  TGlyphsTokenizer tokenizer;
  tokenizer.Begin(aText);
  TGlyphsParser parser(tokenizer, &output);
  parser.ParseFont(aFont);
}

std::string GlyphsFontData(TFontContainer& aFont) {
  const TGlobalMetrics& global = aFont.GlobalMetrics();
  std::vector<std::string> out;
  out.push_back("unitsPerEm " + std::to_string(global.fUnitsPerEm));
  out.push_back("familyName " + GlyphsPeerText(global.fFontName.GetDefaultName()));
  out.push_back("revision " + std::to_string(global.fFontRevision.Major) + " " +
                std::to_string(global.fFontRevision.GetFractionThousandths()));
  if (global.fCreated != 0) out.push_back("date " + std::to_string(global.fCreated));
  const std::pair<const char*, const TSingleNameList*> names[] = {
      {"copyright", &global.fNameCopyright},     {"description", &global.fNameDescription},
      {"designer", &global.fNameDesigner},       {"designerURL", &global.fNameDesignerURL},
      {"license", &global.fNameLicense},         {"licenseURL", &global.fNameLicenseURL},
      {"manufacturer", &global.fNameVendor},     {"manufacturerURL", &global.fNameVendorURL},
      {"sampleText", &global.fNameSample},       {"trademark", &global.fNameTrademark}};
  for (const auto& [key, list] : names)
    if (!list->GetDefaultName().empty()) out.push_back(std::string("name ") + key + " " + GlyphsPeerText(list->GetDefaultName()));
  out.push_back("vendorID " + global.fVendID.ToString());
  out.push_back("fsType " + std::to_string(global.fFontEmbedding));
  const TPanose& p = aFont.GetDefaultVarInstance()->Panose();
  out.push_back("panose " + std::to_string(p.FamilyType) + " " + std::to_string(p.SerifStyle) + " " +
                std::to_string(p.Weight) + " " + std::to_string(p.Proportion) + " " + std::to_string(p.Contrast) + " " +
                std::to_string(p.StrokeVariation) + " " + std::to_string(p.ArmStyle) + " " +
                std::to_string(p.Letterform) + " " + std::to_string(p.Midline) + " " + std::to_string(p.XHeight));
  out.push_back("unicodeRanges " + std::to_string(global.fUnicodeRange1) + " " + std::to_string(global.fUnicodeRange2) +
                " " + std::to_string(global.fUnicodeRange3) + " " + std::to_string(global.fUnicodeRange4));
  out.push_back("codePageRanges " + std::to_string(global.fCodePageRange1) + " " +
                std::to_string(global.fCodePageRange2));
  out.push_back(std::string("useTypoMetrics ") + (global.fUseTypoMetrics ? "1" : "0"));
  const TVariationAxes& axes = aFont.VariationAxes();
  for (int i = 0; i < axes.Count(); ++i)
    out.push_back("axis " + axes[i].Names.GetDefaultName() + " " + axes[i].AxisTag.ToString() + " " +
                  (axes[i].axisHidden ? "1" : "0"));
  for (int i = 0; i < axes.Count(); ++i)
    for (int m = 0; m < axes[i].AxisValueMaps.Count(); ++m)
      out.push_back("map " + axes[i].AxisTag.ToString() + " " + GlyphsPeerNumber(axes[i].AxisValueMaps[m].fromCoordinate) +
                    " " + GlyphsPeerNumber(axes[i].AxisValueMaps[m].toCoordinate));
  const TFontMasters& masters = aFont.FontMasters();
  for (int i = 0; i < masters.Count(); ++i) {
    const TFontMaster& master = masters[i];
    const TVariationMetrics& m = master.Metrics();
    const TMetricsExtended& x = master.MetricsEx();
    out.push_back("master " + master.GetName() + " " + master.ID() + " " + GlyphsPeerCoordinates(master.Coordinates()));
    out.push_back("metrics " + master.GetName() + " typo " + std::to_string(m.f_hasc) + " " + std::to_string(m.f_hdsc) +
                  " " + std::to_string(m.f_hlgp) + " win " + std::to_string(m.f_hcla) + " " +
                  std::to_string(m.f_hcld) + " hhea " + std::to_string(x.fAscender) + " " +
                  std::to_string(x.fDescender) + " " + std::to_string(x.fLineGap) + " cap " +
                  std::to_string(m.f_cpht) + " x " + std::to_string(m.f_xhgt) + " italic " +
                  GlyphsPeerNumber(x.fItalicAngle) + " underline " + std::to_string(m.f_undo) + " " +
                  std::to_string(m.f_unds) + " strikeout " + std::to_string(m.f_strs) + " " +
                  std::to_string(m.f_stro));
  }
  if (masters.DefaultMaster()) out.push_back("default " + masters.DefaultMaster()->GetName());
  TVarInstances& instances = aFont.VarInstances();
  for (int i = 0; i < instances.Count(); ++i) {
    TVarInstance& instance = instances[i];
    out.push_back("instance " + instance.StyleName().GetDefaultName() + " " +
                  GlyphsPeerCoordinates(instance.Coordinates()) + " weight " + std::to_string(instance.WeightClass()) +
                  " width " + std::to_string(instance.WidthClass()) + " export " + (instance.Include() ? "1" : "0"));
  }
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

}  // namespace vf::test
