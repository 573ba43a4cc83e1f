// A FEA compiler whose parser reads a few statements of its own at
// document level, so that the value readers can be judged on their own,
// and a stand-in for the rule readers, so that feature and lookup blocks
// can be judged before the rules compile:
//   VALUE <value record>;   the record, master by master
//   ANCHOR <anchor>;        the anchor, master by master ("NULL" when null)
//   CARET <coordinate>;     the X-only coordinate reader
//   NAME <numbers> "text";  a name record: platform, encoding, language, text
//   AXIS <axis value>;      value, unit and position specifier
//   METRIC <metric value>;  the masters a table metric value reaches
//   VARIATIONBODY { ... };  the statements of a variation block's body
// Rules: "sub <glyph> by <glyph>;" and "sub <glyph> from <class>;" add a
// single or an alternate entry to the active lookup (a new single
// substitution lookup when none is active); "pos <glyph> <value record>;"
// records the record as VALUE does; any other rule runs to its ";".
// Every result is one line in fResults, in the order of the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "featurecode/fea/feacompiler.h"
#include "font/fontcontainer.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"

namespace vf::test {

// A master of a layer list: "*" for the default master, else its name.
inline std::string FEAProbeMasterName(const TFontMaster* aMaster, const TFontMaster* aDefault) {
  if (aMaster == aDefault) return "*";
  return aMaster->GetName().empty() ? std::string("(unnamed)") : aMaster->GetName();
}

// "*:10 20 30 40 bold:0 0 45 0"
inline std::string DescribeFEAValues(const TGPOSValueLayers& aValues, const TFontMaster* aDefault) {
  std::string out;
  for (int i = 0; i < aValues.Count(); ++i) {
    const TOTGPOSValue& v = aValues[i].fValue;
    out += (i ? " " : "") + FEAProbeMasterName(aValues[i].fMaster, aDefault) + ":" + std::to_string(v.fXPlacement) +
           " " + std::to_string(v.fYPlacement) + " " + std::to_string(v.fXAdvance) + " " +
           std::to_string(v.fYAdvance);
  }
  return out;
}

// "*:120,-20 bold:140,10", or "NULL".
inline std::string DescribeFEAAnchor(const TVarAnchorLayers& aLayers, const TFontMaster* aDefault) {
  if (aLayers.IsNull()) return "NULL";
  std::string out;
  for (int32_t i = 0; i < aLayers.Count(); ++i) {
    const TOTGPOSAnchor* anchor = aLayers[i].Anchors().FindAnchor(0);
    out += (i ? " " : "") + FEAProbeMasterName(aLayers[i].Master(), aDefault) + ":" +
           (anchor ? std::to_string(anchor->fXCoord) + "," + std::to_string(anchor->fYCoord) : std::string("-"));
  }
  return out;
}

class TFEAProbeParser : public TFEAParser {
public:
  TFEAProbeParser(TTokenList<TFEAToken>* aTokens, TCompilerOutput<TFEAToken>* aOutput,
                  std::vector<std::string>& aResults)
      : TFEAParser(aTokens, aOutput), fResults(aResults) {}

protected:
  void ParseStatement() override {
    // Keywords are known in any letter case: ANCHOR is the keyword anchor.
    if (!PivotIs(TFEATokenType::ttIdentifier) && !PivotIs(TFEATokenType::ttKeyword))
      return TFEAParser::ParseStatement();
    const std::string word(Pivot()->Text());
    if (word == "VALUE") {
      Advance();
      ProbeValue();
    } else if (word == "ANCHOR") {
      Advance();
      std::unique_ptr<TVarAnchorLayers> layers = NewAnchorLayers();
      ParseAnchor(*layers);
      fResults.push_back(DescribeFEAAnchor(*layers, DefaultMaster()));
    } else if (word == "CARET") {
      Advance();
      std::unique_ptr<TVarAnchorLayers> layers = NewAnchorLayers();
      ParseAnchorCoordinates(*layers, true);
      fResults.push_back(DescribeFEAAnchor(*layers, DefaultMaster()));
    } else if (word == "NAME") {
      Advance();
      TFEANameRecord record;
      ParseNameRecord(record);
      fResults.push_back(std::to_string(record.PlatformId) + " " + std::to_string(record.ScriptId) + " " +
                         std::to_string(record.LanguageId) + " " + record.Content);
      return;  // the name reader ends on the ";"
    } else if (word == "AXIS") {
      Advance();
      const TAxisValue value = ParseAxisValue();
      fResults.push_back(std::to_string(value.Value) + " " + std::to_string(static_cast<int>(value.UnitType)) + " " +
                         std::to_string(static_cast<int>(value.PositionSpecifier)));
    } else if (word == "METRIC") {
      std::string out;
      ParseMetricValue([&](TFontMaster& aMaster, int16_t aValue) {
        out += (out.empty() ? "" : " ") + FEAProbeMasterName(&aMaster, DefaultMaster()) + ":" + std::to_string(aValue);
      });
      fResults.push_back(out);
      return;  // the metric reader ends on the ";"
    } else if (word == "VARIATIONBODY") {
      fProvider->FeatureReset();
      fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
      Advance();
      ParseFeatureBody(true);
      fProvider->FeatureReset();
    } else {
      return TFEAParser::ParseStatement();
    }
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  }

  void ParseRule(TFEAToken* aStatement) override {
    if (aStatement->IsKeyword(TFEAKeyword::kwpos)) {
      Advance();
      Advance();
      ProbeValue();
      fWalker.NextExpectType(TFEATokenType::ttSemicolon);
      return;
    }
    if (!aStatement->IsKeyword(TFEAKeyword::kwsub)) {
      while (!PivotIs(TFEATokenType::ttSemicolon)) Advance();
      return;
    }
    if (!fActiveLookup.Available())
      PrepareLookup(fActiveLookup, std::make_unique<TGSUBSingleLookup>(fFeatureSet), aStatement);
    else if (!fActiveLookup.fLookupSub)
      StartSubtable(fActiveLookup, nullptr);
    auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*fActiveLookup.fLookupSub);
    TGSUBSimpleItem& item = *sub.AddItem();
    Advance();
    ParseGlyphSequence(item.Input(), false);
    if (Pivot()->IsKeyword(TFEAKeyword::kwby)) {
      Advance();
      ParseGlyphSequence(item.Output(), false);
    } else {
      if (!Pivot()->IsKeyword(TFEAKeyword::kwfrom)) Unexpected();
      Advance();
      TFEAElement alternates;
      TFEAElementOptions options;
      options.fDuplicates = true;
      if (ParseGlyphOrClass(options, alternates) && alternates.fClass)
        for (TGlyphContainer* glyph : alternates.fClass->fGlyphs)
          item.Output().Add(fFeatureSet->fGlyphClasses.ForceByGlyph(glyph));
      item.fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
      Advance();
    }
    fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
  }

private:
  void ProbeValue() {
    std::unique_ptr<TGPOSValueLayers> values = NewValueLayers();
    ParseValueRecord(*values);
    fResults.push_back(DescribeFEAValues(*values, DefaultMaster()));
  }
  std::vector<std::string>& fResults;
};

class TFEAProbeCompiler : public TFEACompiler {
public:
  using TFEACompiler::TFEACompiler;
  std::vector<std::string> fResults;

protected:
  std::unique_ptr<TAbstractOTLFParser<TFEAToken>> CreateParser() override {
    auto parser = std::make_unique<TFEAProbeParser>(&fTokens, &fOutput, fResults);
    parser->SetFEAPath(fFEAPath);
    parser->SetFontContainer(fFontContainer);
    parser->SetSourceSize(fInputSize);
    parser->SetFollowIncludes(false);
    return parser;
  }
};

// One compilation through the probe: the set (when it compiled), the
// probe's results and the messages, one a line.
struct TFEAProbeRun {
  std::unique_ptr<TOpenTypeFeatureSet> fSet;
  std::vector<std::string> fResults;
  std::string fMessages;
  int fErrors = 0;
  TCompileStatus fStatus = TCompileStatus::csInit;
};

inline TFEAProbeRun RunFEAProbe(TFontContainer& aFont, const std::string& aText,
                                TOTLFCompilerOptions aOptions = kDefaultOTLFCompilerOptions) {
  TFEAProbeRun run;
  TFEAProbeCompiler compiler(&aFont.GetFeatureSet());
  compiler.fFontContainer = &aFont;
  compiler.SetOptions(aOptions);
  compiler.Output().SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError) ++run.fErrors;
    if (l != TCompilerMessageLevel::cmlInfo) run.fMessages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  compiler.CompileFeatureSet(aText, run.fSet);
  run.fResults = compiler.fResults;
  run.fStatus = compiler.CompileStatus();
  return run;
}

}  // namespace vf::test
