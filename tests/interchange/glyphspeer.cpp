/*
 * Writes an imported font as plain text lines in the notation of a Python peer script, so that
 * tests can compare two separate readings of one Glyphs source. The script is run for its half of
 * each comparison, once for the font-wide data and once for glyphs, anchors, classes and kerning.
 * For our half a source goes into a font, either as text through the tokenizer and parser or as a
 * file or package through the compiler, and the dump functions then read that font. The spelling
 * of the lines is shared with the script, so a change on one side needs the same change on the
 * other.
 */
#include "glyphspeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string_view>

#include "featurecode/compileroutput.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "font/charactercontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "interchange/glyphscompiler.h"
#include "interchange/glyphsparser.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf::test {

namespace {

// %g drops trailing zeros and keeps six significant digits: 400.0 prints as 400 and 62.5 as 62.5.
std::string GlyphsPeerNumber(double aValue) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

// Line breaks as the peer writes them: "\n", whatever their kind.
std::string GlyphsPeerText(const std::string& aText) {
  // A break becomes the two characters backslash and n, so a text of several lines still takes one
  // line of the dump.
  std::string out;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c == '\r' || c == '\n') {
      out += "\\n";
      // A carriage return followed by a line feed is one break, so the second character is
      // skipped.
      if (c == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Separated by single blanks, in the order of the axes; a master of a font without axes gives an
// empty text.
std::string GlyphsPeerCoordinates(const TVarCoordinates& aCoordinates) {
  std::string out;
  for (float v : aCoordinates.Values()) out += (out.empty() ? "" : " ") + GlyphsPeerNumber(v);
  return out;
}

// A number rounded to four places, as %g.
std::string GlyphsPeerRound(double aValue) {
  // Adding 0.0 turns a negative zero into a plain one: -0.00001 rounds to -0, which would
  // otherwise print as "-0" and differ from "0".
  return GlyphsPeerNumber(std::round(aValue * 10000) / 10000 + 0.0);
}

// Adds one line for each element, a component or a path, each led by the prefix that names the
// master and glyph.
void GlyphsPeerElements(const std::string& aPrefix, const TOutlineElements& aElements, std::vector<std::string>& aOut) {
  for (int32_t e = 0; e < aElements.Count(); ++e) {
    if (const TOutlineComponent* c = aElements[e]->AsComponent()) {
      const TCompositeMember& m = c->Component();
      // The four scale values come first, in the order xScale, scale01, scale10, yScale, then the
      // offset.
      aOut.push_back("component " + aPrefix + " " + m.GlyphName() + " " + GlyphsPeerRound(m.xScale) + " " +
                     GlyphsPeerRound(m.scale01) + " " + GlyphsPeerRound(m.scale10) + " " + GlyphsPeerRound(m.yScale) +
                     " " + GlyphsPeerRound(m.offsetX) + " " + GlyphsPeerRound(m.offsetY));
      continue;
    }
    const TContour& contour = aElements[e]->AsPath()->Contour();
    bool allOn = true;
    // The points are kept apart and joined only at the end, because a closed contour is turned by
    // one first: A B C is written as C A B.
    std::vector<std::string> points;
    for (int32_t i = 0; i < contour.Count(); ++i) {
      const TTrueTypePoint* p = contour[i];
      allOn = allOn && p->OnCurve;
      points.push_back(" " + GlyphsPeerRound(p->Coordinate.X) + "," + GlyphsPeerRound(p->Coordinate.Y) +
                       (p->OnCurve ? ",on" : ",off"));
    }
    // A closed contour starts at its last node in the peer's order.
    if (contour.Closed() && !points.empty()) std::rotate(points.rbegin(), points.rbegin() + 1, points.rend());
    std::string text;
    for (const std::string& point : points) text += point;
    // Without off-curve points the kind of curve makes no difference to the shape, so such a
    // contour is called a line whatever type it carries. An empty contour falls in the same group.
    const std::string kind = allOn ? "line" : contour.BezierCurve() == TBezierCurve::bcCubicCFF ? "cubic" : "quad";
    aOut.push_back("path " + aPrefix + " " + (contour.Closed() ? "closed " : "open ") + kind + text);
  }
}

// A kerning side in the peer's notation.
std::string GlyphsPeerSide(const TGlyphClass& aClass) {
  // MMK_L_ and MMK_R_ mark the classes of the first and second side. Both prefixes are six
  // characters long, so MMK_L_A becomes @kern1.A.
  const std::string& name = aClass.Name();
  if (name.rfind("MMK_L_", 0) == 0) return "@kern1." + name.substr(6);
  if (name.rfind("MMK_R_", 0) == 0) return "@kern2." + name.substr(6);
  // Any other class stands here for its first glyph and is written by that glyph's name; only an
  // empty class falls back to its own.
  return aClass.Count() > 0 ? aClass.Glyph(0)->Name() : name;
}

}  // namespace

// The script is kept among the fixtures and handed to Python as text. The first argument picks the
// dump and the second is the path of the source.
TProcessResult RunGlyphsPeer(const std::vector<std::string>& aArgs) {
  return RunPython(FixtureText("glyphs_peer.py"), aArgs);
}

std::string PeerGlyphsFontData(const std::string& aPath) {
  const TProcessResult r = RunGlyphsPeer({"dump", aPath});
  // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void. A failed
  // run is reported with the script's error text, and whatever it printed is still returned.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// The source is read as a stream: the parser draws tokens from the tokenizer instead of from a
// finished list. Errors are thrown on to the caller, while messages go to aMessages, or nowhere
// when it is null.
void ImportGlyphsText(TFontContainer& aFont, const std::string& aText, std::vector<std::string>* aMessages) {
  // The output keeps a pointer to these options, so they are declared before it and outlive it.
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  output.SetOnMessage([&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
    if (aMessages) aMessages->push_back(FormatCompilerMessage(aLevel, aMessage, aLine, aCol));
  });
  TGlyphsTokenizer tokenizer;
  // The tokenizer is given its text before the parser is built on it.
  tokenizer.Begin(aText);
  TGlyphsParser parser(tokenizer, &output);
  parser.ParseFont(aFont);
}

// Each case gets a font of its own, so nothing carries over from one to the next. An ASSERT that
// fails inside a check leaves only that check, and the remaining cases still run.
void CheckGlyphsRuleCases(const std::vector<TGlyphsRuleCase>& aCases) {
  for (const TGlyphsRuleCase& c : aCases) {
    SCOPED_TRACE(c.fWhat);
    TFontContainer font;
    try {
      ImportGlyphsText(font, c.fSource);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      // After a failed import the check is left out, since its findings on a half-filled font
      // would only hide the real error.
      continue;
    }
    c.fCheck(font);
  }
}

// The lines stay in the order written here, from the font's data through axes and masters to
// instances; unlike those of GlyphsGlyphData they are not sorted.
std::string GlyphsFontData(TFontContainer& aFont) {
  const TGlobalMetrics& global = aFont.GlobalMetrics();
  std::vector<std::string> out;
  out.push_back("unitsPerEm " + std::to_string(global.fUnitsPerEm));
  out.push_back("familyName " + GlyphsPeerText(global.fFontName.GetDefaultName()));
  out.push_back("revision " + std::to_string(global.fFontRevision.Major) + " " +
                std::to_string(global.fFontRevision.GetFractionThousandths()));
  // A creation time of 0 means that the source gave none, and then there is no date line.
  if (global.fCreated != 0) out.push_back("date " + std::to_string(global.fCreated));
  // The words on the left are the script's, and the fields may be called otherwise: manufacturer
  // is read from fNameVendor. An empty name gets no line.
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
  // Taken from the font's default instance and not from the global metrics, unlike the lines
  // around it.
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
  // A second loop over the axes, so that all axis lines come before the first map line.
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
    // Typo and win values come from the master's metrics, while the hhea values and the italic
    // angle come from its extended ones.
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

std::string PeerGlyphsGlyphData(const std::string& aPath) {
  const TProcessResult r = RunGlyphsPeer({"ufo", aPath});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// Collects the lines for each master and glyph, then the classes and the kerning, and sorts them
// all at the end.
std::string GlyphsGlyphData(TFontContainer& aFont) {
  // The font lists characters with their glyph; this turns the list round, so that each glyph
  // index has all its code points.
  std::map<int32_t, std::vector<int32_t>> codePoints;
  for (int i = 0; i < aFont.Characters().Count(); ++i) {
    const TCharacterContainer* c = aFont.Characters()[i];
    codePoints[c->Glyph()->GetGlyphIndex()].push_back(static_cast<int32_t>(c->Codepoint()));
  }
  // Matches names that end in .BRACKET, with or without a number, or in .clr and a number.
  // A.BRACKET.600 and A.clr2 are left out of the dump, while A.alt stays.
  const std::regex alternate(R"(\.BRACKET(\.\d+)?$|\.clr\d+$)");
  std::vector<std::string> out;
  TFontMasters& masters = aFont.FontMasters();
  TGlyphAnchors& anchors = aFont.GlyphAnchors();
  TAnchorClassList& classes = anchors.AnchorClasses();
  for (int m = 0; m < masters.Count(); ++m) {
    TFontMaster& master = masters[m];
    // Each glyph line starts with the master's ID, so a master without one has nothing to be
    // compared under.
    if (master.ID().empty()) continue;
    const std::string id = master.ID();
    for (int32_t g = 0; g < aFont.Count(); ++g) {
      TGlyphContainer& glyph = *aFont[g];
      if (std::regex_search(glyph.Name(), alternate)) continue;
      const TGlyphLayerMaster* layer = glyph.Layers().FindByMaster(&master);
      // A glyph need not have a layer for each master; without one it gives no line there.
      if (!layer) continue;
      const std::string prefix = id + " " + glyph.Name();
      std::string line = "glyph " + prefix + " " + GlyphsPeerNumber(layer->Metrics().ValueAW());
      // For an unmapped glyph this adds an empty list, and its line simply ends after the width.
      // Sorting makes the line independent of the order of the characters.
      std::vector<int32_t>& mapped = codePoints[g];
      std::sort(mapped.begin(), mapped.end());
      for (int32_t cp : mapped) {
        char u[16];
        // At least four digits, more where needed: 0x41 becomes U+0041 and 0x1F600 becomes
        // U+1F600.
        std::snprintf(u, sizeof u, " U+%04X", static_cast<unsigned>(cp));
        line += u;
      }
      out.push_back(line);
      GlyphsPeerElements(prefix, layer->Outline().Elements(), out);
      // The entry and exit class is not among the numbered ones, so it is put in front by hand.
      std::vector<TAnchorClass*> all{&classes.EntryExitClass()};
      for (int c = 0; c < classes.Count(); ++c) all.push_back(&classes[c]);
      for (TAnchorClass* anchorClass : all)
        for (const bool mark : {false, true}) {
          TOTGPOSAnchorList* list = anchors.FindAnchors(&glyph, anchorClass, mark, &master);
          if (!list) continue;
          // Recognised by its address, not its name, and written with a fixed word in place of the
          // name.
          const bool cursive = anchorClass == &classes.EntryExitClass();
          for (int i = 0; i < list->Count(); ++i) {
            const TOTGPOSAnchor* anchor = list->FindAnchor(i);
            // An empty place is skipped, but the index printed is still the place in the list, so
            // a gap before an anchor shows in its number.
            if (!anchor || !anchor->Exists()) continue;
            out.push_back("anchor " + prefix + " " + (cursive ? std::string("<entryexit>") : anchorClass->fName) +
                          " " + std::to_string(i) + " " + (mark ? "1" : "0") + " " + std::to_string(anchor->fXCoord) +
                          " " + std::to_string(anchor->fYCoord));
          }
        }
    }
  }
  TOpenTypeFeatureSet& features = aFont.GetFeatureSet();
  for (const auto& item : features.GlyphClasses().Items()) {
    const TGlyphClass& glyphClass = *item;
    // Single classes get no group or class line; in the kerning lines GlyphsPeerSide writes such a
    // side by its glyph's name.
    if (glyphClass.IsSingleClass()) continue;
    std::vector<std::string> members;
    for (int i = 0; i < glyphClass.Count(); ++i) members.push_back(glyphClass.Glyph(i)->Name());
    const std::string& name = glyphClass.Name();
    std::string line;
    if (name.rfind("MMK_L_", 0) == 0 || name.rfind("MMK_R_", 0) == 0) {
      // A kerning group is compared as a set, so its members are sorted. Other classes keep their
      // order, and a change of order there counts as a difference.
      std::sort(members.begin(), members.end());
      // In both prefixes the letter at index 4 tells the side: L is the first and R the second.
      line = std::string("group ") + (name[4] == 'L' ? "kern1 " : "kern2 ") + name.substr(6);
    } else {
      line = "class " + name;
    }
    for (const std::string& member : members) line += " " + member;
    out.push_back(line);
  }
  for (const auto& lookup : features.Lookups().Items()) {
    const auto* pairs = dynamic_cast<const TGPOSPairLookup*>(lookup.get());
    // Only the two pair lookups with these names are written; Kerning2 holds the right-to-left
    // pairs.
    if (!pairs || (pairs->Name() != "Kerning1" && pairs->Name() != "Kerning2")) continue;
    const bool rtl = pairs->Name() == "Kerning2";
    for (int s = 0; s < pairs->SubTables().Count(); ++s) {
      const auto& subtable = static_cast<const TGPOSPairLookupSub&>(*pairs->SubTables()[s]);
      for (const auto& pair : subtable.Items().Items()) {
        // One line for each master that has a value for the pair, with just the first glyph's
        // advance.
        for (int l = 0; l < pair->fLayersFirst->Count(); ++l) {
          const TGPOSValueLayerMasterPrimary& value = (*pair->fLayersFirst)[l];
          out.push_back(std::string(rtl ? "kernrtl " : "kern ") + value.fMaster->ID() + " " +
                        GlyphsPeerSide(*pair->fClassFirst) + " " + GlyphsPeerSide(*pair->fClassSecond) + " " +
                        std::to_string(value.fValue.fXAdvance));
        }
      }
    }
  }
  // Sorting takes the order of glyphs, lookups and pairs out of the comparison. It also mixes the
  // paths and components of a glyph, so their order within an outline is not checked.
  std::sort(out.begin(), out.end());
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

// Goes through the compiler that reads from disk, unlike ImportGlyphsText, so the file or package
// itself is part of what is tested.
void ImportGlyphsFile(TFontContainer& aFont, const std::string& aPath, bool aPackage,
                      std::vector<std::string>* aMessages) {
  TGlyphsCompiler compiler(aFont);
  // Set before compiling, or the messages of the run would be missed. The compiler is local, so
  // the callback's reference to aMessages does not outlive this call.
  compiler.Output().SetOnMessage(
      [&](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol) {
        if (aMessages) aMessages->push_back(FormatCompilerMessage(aLevel, aMessage, aLine, aCol));
      });
  if (aPackage)
    compiler.CompileFontPackage(aPath);
  else
    compiler.CompileFont(aPath);
}

}  // namespace vf::test
