// What the feature builder's tests share: small fonts made in memory or by
// fontTools' FontBuilder (featurebuilder_font.py), generated lookups written
// out as one line per rule, their features, and the FEA round trip through
// feaLib and HarfBuzz.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "featurecode/opentypecompiler.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/referencedatasuite.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/unicodedata.h"
#include "variation/fontmasters.h"

namespace vf::test {

// The reference data for a suite: Unicode categories, decompositions and
// scripts, and the glyph-name lists that tell a name's code point.
class TFeatureBuilderSuite : public ReferenceDataSuite {
public:
  static void SetUpTestSuite() {
    ReferenceDataSuite::SetUpTestSuite();
    LoadUnicodeScriptData();
  }
  static void TearDownTestSuite() {
    ClearUnicodeScriptData();
    ReferenceDataSuite::TearDownTestSuite();
  }
};

// A font of named glyphs, each "name", "name:XXXX" (a hexadecimal code
// point), either followed by "=b", "=l" or "=m" (base, ligature or mark
// glyph type), with one master and no outlines.
inline void AddNamedGlyphs(TFontContainer& aFont, const std::vector<std::string>& aGlyphs) {
  if (aFont.FontMasters().Count() == 0) aFont.FontMasters().AddDefault();
  aFont.BeginUpdate();
  for (std::string glyph : aGlyphs) {
    TGlyphOpenTypeType type = TGlyphOpenTypeType::gotAuto;
    if (const size_t equals = glyph.find('='); equals != std::string::npos && equals + 1 < glyph.size()) {
      const char kind = glyph[equals + 1];
      type = kind == 'm'   ? TGlyphOpenTypeType::gotMark
             : kind == 'l' ? TGlyphOpenTypeType::gotLigature
                           : TGlyphOpenTypeType::gotBase;
      glyph.resize(equals);
    }
    const size_t colon = glyph.find(':');
    TGlyphContainer* g = aFont.AddGlyph();
    g->SetName(glyph.substr(0, colon));
    if (type != TGlyphOpenTypeType::gotAuto) g->SetOTType(type);
    if (colon != std::string::npos)
      aFont.AddCharacter(std::stoi(glyph.substr(colon + 1), nullptr, 16), g->GlyphIndex());
  }
  aFont.EndUpdate(false);
}

inline TGlyphContainer* GlyphNamed(TFontContainer& aFont, const std::string& aName);

// Anchors of the default master, each "glyph what": a base anchor of the
// class ("x top"), a mark anchor ("acutecomb _top"), a cursive "entry" or
// "exit".
inline void AddAnchors(TFontContainer& aFont, const std::vector<std::string>& aAnchors) {
  TGlyphAnchors& anchors = aFont.GlyphAnchors();
  TFontMaster* master = aFont.FontMasters().DefaultMaster();
  for (const std::string& line : aAnchors) {
    const size_t blank = line.find(' ');
    TGlyphContainer* glyph = GlyphNamed(aFont, line.substr(0, blank));
    ASSERT_NE(glyph, nullptr) << line;
    const std::string what = line.substr(blank + 1);
    TOTGPOSAnchor* anchor = nullptr;
    if (what == "entry") {
      anchor = &anchors.ForceEntry(glyph, master);
    } else if (what == "exit") {
      anchor = &anchors.ForceExit(glyph, master);
    } else {
      const bool mark = what[0] == '_';
      TAnchorClass& anchorClass = aFont.GetFeatureSet().fAnchorClasses.ForceClass(mark ? what.substr(1) : what);
      anchor = &anchors.ForceAnchor(glyph, &anchorClass, mark, 0, master);
    }
    anchor->fXCoord = 100;
    anchor->fYCoord = 500;
  }
}

inline TGlyphContainer* GlyphNamed(TFontContainer& aFont, const std::string& aName) {
  TGlyphContainer* glyph = nullptr;
  return aFont.GlyphByName(aName, glyph) ? glyph : nullptr;
}

inline std::string ClassText(const TGlyphClass* aClass) {
  if (!aClass) return "?";
  if (aClass->IsSingleClass()) return aClass->Count() ? aClass->Glyph(0)->fName : "?";
  std::string text = "@" + aClass->fName + "[";
  for (int i = 0; i < aClass->Count(); ++i) text += (i ? " " : "") + aClass->Glyph(i)->fName;
  return text + "]";
}

inline std::string ListText(const TGlyphClassReferenceList& aList) {
  std::string text;
  for (int i = 0; i < aList.Count(); ++i) text += (i ? " " : "") + ClassText(aList[i]);
  return text;
}

// One line per rule of the lookup's subtables: "f i -> f_i" for simple
// substitutions, "a -> [a.alt a.ss01]" for alternates, "bt | in | la ->
// lookup" for chained rules (backtrack nearest first), "bases | marks"
// with the anchor classes for attachment, "H +15 +30" for single
// adjustments.
inline std::vector<std::string> LookupLines(const TAbstractFeatureSetLookup& aLookup) {
  std::vector<std::string> lines;
  for (int s = 0; s < aLookup.SubTables().Count(); ++s) {
    TAbstractFeatureSetLookupSub* sub = aLookup.SubTables()[s];
    if (auto* simple = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(sub)) {
      const bool alternate = aLookup.GetLookupKind() == TLookupKind::lkAlternate;
      for (int i = 0; i < simple->Items().Count(); ++i) {
        const TGSUBSimpleItem& item = *simple->Items()[i];
        lines.push_back(ListText(*item.fInput) + " -> " +
                        (alternate ? "[" + ListText(*item.fOutput) + "]" : ListText(*item.fOutput)));
      }
    } else if (auto* context = dynamic_cast<TAbstractContextBaseLookupSub*>(sub)) {
      for (int r = 0; r < context->fRules.Count(); ++r) {
        const TContextRule& rule = *context->fRules[r];
        std::string line =
            ListText(rule.fBackTrack) + " | " + ListText(rule.fInput) + " | " + ListText(rule.fLookAhead);
        for (int t = 0; t < rule.fSubstTables.Count(); ++t)
          line += " -> " + (rule.fSubstTables[t]->fTable ? rule.fSubstTables[t]->fTable->fName : std::string("?"));
        lines.push_back(line);
      }
    } else if (auto* marks = dynamic_cast<TGPOSMarkToXXXLookupSub*>(sub)) {
      std::string line = ListText(*marks->fBases) + " | " + ListText(*marks->fMarks);
      for (int p = 0; p < marks->fPairs->Count(); ++p) line += " @" + (*marks->fPairs)[p]->fAnchorClass->fName;
      lines.push_back(line);
    } else if (auto* cursive = dynamic_cast<TGPOSXXXLookupSub*>(sub)) {
      lines.push_back(ListText(*cursive->fBases) + " | " + ListText(*cursive->fMarks));
    } else if (auto* single = dynamic_cast<TGPOSSingleLookupSub*>(sub)) {
      for (int i = 0; i < single->Items().Count(); ++i) {
        const TGPOSSingle& item = *single->Items()[i];
        const TOTGPOSValue& v = item.fLayers->DefaultMaster()->fValue;
        lines.push_back(ClassText(item.fGlyphClass) + " " + std::to_string(v.fXPlacement) + " " +
                        std::to_string(v.fXAdvance));
      }
    }
  }
  return lines;
}

inline TAbstractFeatureSetLookup* LookupNamed(TOpenTypeFeatureSet& aSet, const std::string& aName) {
  return aSet.fLookups.FindByName(aName);
}

// The lines of the lookup of that name; one line naming it when it is missing.
inline std::vector<std::string> LinesOf(TOpenTypeFeatureSet& aSet, const std::string& aName) {
  TAbstractFeatureSetLookup* lookup = LookupNamed(aSet, aName);
  return lookup ? LookupLines(*lookup) : std::vector<std::string>{"no lookup " + aName};
}

// The lookups the feature of the tag in that language system holds, by
// name; "-" when the script or language system is missing.
inline std::vector<std::string> FeatureLookups(TOpenTypeFeatureSet& aSet, const std::string& aScript,
                                               const std::string& aLanguage, const std::string& aFeature) {
  TOpenTypeFeatureScript* script = aSet.fScripts.FindByTag(OTTag(aScript));
  if (!script) return {"-"};
  TOpenTypeFeatureLanguage* language =
      aLanguage.empty() ? script->fDefaultLanguage.get() : script->fLanguages.FindByTag(OTTag(aLanguage));
  if (!language) return {"-"};
  std::vector<std::string> names;
  for (int f = 0; f < language->fFeatures.Count(); ++f) {
    TOpenTypeFeature* feature = language->fFeatures[f];
    if (feature->fTag != OTTag(aFeature)) continue;
    for (int l = 0; l < feature->fLookups.Count(); ++l) names.push_back(feature->fLookups[l]->fName);
  }
  return names;
}

inline std::vector<std::string> LookupNames(TOpenTypeFeatureSet& aSet) {
  std::vector<std::string> names;
  for (int i = 0; i < aSet.fLookups.Count(); ++i) names.push_back(aSet.fLookups[i]->fName);
  return names;
}

// The font file read with the glyph names it has (the feature code written
// from it must name the file's glyphs).
inline void ImportKeepingNames(TFontContainer& aFont, const std::string& aPath) {
  TOpenTypeImporter importer(aFont);
  importer.FixGlyphNames = TFixGlyphNames::fgnNever;
  importer.ImportFromFile(aPath, 0);
}

// A font file built by featurebuilder_font.py from the spec lines, read
// into aFont; the feature set keeps the anchors and glyph types the file's
// layout tables gave and loses their lookups. The file's path.
inline std::string MakeBuilderFont(const std::string& aFolder, const std::vector<std::string>& aSpec,
                                   TFontContainer& aFont) {
  std::string text;
  for (const std::string& line : aSpec) text += line + "\n";
  const std::string spec = aFolder + "/spec.txt", path = aFolder + "/base.ttf";
  WriteFileText(spec, text);
  const TProcessResult built = RunProcess({DebianPython(), FixturePath("featurebuilder_font.py"), spec, path});
  EXPECT_EQ(built.ExitCode, 0) << built.Errors;
  ImportKeepingNames(aFont, path);
  aFont.GetFeatureSet().Clear(false);
  return path;
}

// The feature set written as FEA and built by feaLib into the base font
// (without its own layout tables); the new font's path. The writer's
// warnings go to aWarnings, or must be none.
inline std::string BuildWithFeaLib(TOpenTypeFeatureSet& aSet, const std::string& aBase, const std::string& aFolder,
                                   std::string* aWarnings = nullptr) {
  std::string warnings;
  const std::string text =
      TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, aSet, "Test", "", &warnings);
  const std::string fea = aFolder + "/features.fea", twin = aFolder + "/twin.ttf";
  WriteFileText(fea, text);
  const TProcessResult built = RunProcess({DebianPython(), FixturePath("otlfd_twin_peer.py"), aBase, fea, twin});
  EXPECT_EQ(built.ExitCode, 0) << built.Errors << "\n" << text;
  if (aWarnings)
    *aWarnings = warnings;
  else
    EXPECT_EQ(warnings, "") << text;
  return twin;
}

// hb-shape's glyphs of the text in the font, by name.
inline std::vector<std::string> ShapedNames(TFontContainer& aFont, const std::string& aPath, const std::string& aText,
                                            const std::vector<std::string>& aOptions = {}) {
  std::vector<std::string> names;
  for (const THbGlyph& g : HbShapeGlyphs(aPath, aText, aOptions))
    names.push_back(g.Gid >= 0 && g.Gid < aFont.Count() ? aFont.Items(g.Gid)->fName : "?");
  return names;
}

}  // namespace vf::test
