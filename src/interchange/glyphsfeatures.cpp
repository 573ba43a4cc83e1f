// The layout of a Glyphs source: its classes, prefixes and features put
// together as one FEA text, compiled and merged into the font, and its
// kerning as one pair-positioning lookup per writing direction.
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "featurecode/fea/featokens.h"
#include "featurecode/opentypecompilerthread.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/opentypetags.h"
#include "interchange/glyphsparser.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

bool GlyphsDisabled(const TGlyphsItems& aKeys) {
  TGlyphsItem* disabled = nullptr;
  return aKeys.Find("disabled", disabled) && disabled->Value() == "1";
}

const char* const kGlyphsPieceEnd = "\r\n\r\n";

}  // namespace

// --- feature code

void TGlyphsParser::ImportClasses(TGlyphsItem& aList) {
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    if (GlyphsDisabled(keys)) continue;
    std::string name = keys.ValueAsText("name");
    const std::string& code = keys.ValueAsText("code");
    if (name.empty() || name[0] != '@') name.insert(0, "@");
    fFeatureScript += SafeFormat("%s = [%s];", {name, code}) + kGlyphsPieceEnd;
  }
}

void TGlyphsParser::ImportFeaturePrefixes(TGlyphsItem& aList) {
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    if (GlyphsDisabled(keys)) continue;
    keys.Needed("name");
    const std::string& code = keys.ValueAsText("code");
    if (!code.empty()) fFeatureScript += code + kGlyphsPieceEnd;
  }
}

void TGlyphsParser::ImportFeatures(TGlyphsItem& aList) {
  for (const auto& entry : aList.Children()) {
    const TGlyphsItems& keys = entry->Children();
    if (GlyphsDisabled(keys)) continue;
    const std::string& code = keys.ValueAsText("code");
    const std::string tag = keys.ValueAsText(IsFormat2() ? "name" : "tag");
    std::string labels;
    TGlyphsItem* list = nullptr;
    if (keys.Find("labels", list)) {
      std::string lines;
      for (const auto& label : list->Children()) {
        const TGlyphsItems& parts = label->Children();
        const std::string& language = parts.ValueAsText("language");
        const std::string& value = parts.ValueAsText("value");
        if (language == "dflt") {
          lines += SafeFormat("name \"%s\";", {value}) + "\r\n";
        } else if (const int32_t lcid = GlyphsLangCodeToLcid(language); lcid > 0) {
          lines += SafeFormat("name 3 1 0x%.4x \"%s\";", {lcid, value}) + "\r\n";
        }
      }
      labels = "\r\n" + SafeFormat("  featureNames {\r\n%s\r\n  };", {lines}) + "\r\n";
    }
    fFeatureScript += SafeFormat("feature %s {%s\r\n%s\r\n} %s;", {tag, labels, code, tag}) + kGlyphsPieceEnd;
  }
}

bool TGlyphsParser::CompileFeatureScript() {
  if (fFeatureScript.empty()) return true;
  TFontContainer& font = Font();
  std::string folder = fPath;
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  std::unique_ptr<TOpenTypeFeatureSet> compiled;
  bool cancelled = false;
  {
    auto compiler = TThreadEx::New<TOpenTypeCompilerThread>(&font.GetFeatureSet(), &font);
    compiler->fCompilerAction = TCompilerAction::caCompileScript;
    compiler->fCompilerType = TOpenTypeCompilerType::octFEA;
    compiler->fFEAPath = folder;
    compiler->fScript = fFeatureScript;
    compiler->fIgnoreUnknownGlyphs = true;
    // The messages go on as this source's, their places in the feature code
    // in the text.
    compiler->fOnMessage = [this](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                  int32_t aCol) {
      const std::string text =
          "Feature code" + (aLine > 0 ? SafeFormat(" (%d: %d)", {aLine, aCol}) : std::string()) + ": " + aMessage;
      switch (aLevel) {
        case TCompilerMessageLevel::cmlError:
          fFeatureErrors.push_back(text);
          fOutput->AddError(nullptr, text);
          break;
        case TCompilerMessageLevel::cmlWarning: fOutput->AddWarning(nullptr, text); break;
        case TCompilerMessageLevel::cmlHint: fOutput->AddHint(nullptr, text); break;
        default: break;
      }
    };
    compiler->SetOnProgress([this, &compiler](TProgressThreadEx*, const std::string&, int) {
      // Cancel reaches the compilation through the import's own check.
      try {
        CheckAbort();
      } catch (...) {
        compiler->Abort();
      }
    });
    compiler->ExecuteDirect();
    if (compiler->CompilerStatus() == TCompileStatus::csSucceeded) compiled = compiler->TakeFeatureSetOutput();
    else if (compiler->FinishedState() == TProgressThreadState::tfError && fFeatureErrors.empty())
      fFeatureErrors.push_back("Feature code: " + compiler->FinishedText());
    cancelled = compiler->CompilerStatus() == TCompileStatus::csCancelled;
    compiler.reset();  // closes the font's update bracket
  }
  if (cancelled) CheckAbort();
  if (compiled) {
    ApplyStagedFeatureSet(font, std::move(compiled));
    return true;
  }
  fOutput->AddWarning(nullptr, std::string("The feature code does not compile and is left out"));
  return false;
}

// --- kerning

void TGlyphsParser::ImportKerning(TGlyphsItem& aKerning, bool aRightToLeft) {
  TFontContainer& font = Font();
  TOpenTypeFeatureSet& features = font.GetFeatureSet();
  TGlyphClassList& classes = features.GlyphClasses();
  auto* lookup = features.AddLookup<TGPOSPairLookup>();
  lookup->SetName(aRightToLeft ? "Kerning2" : "Kerning1");
  if (aRightToLeft) lookup->SetFlags(1);
  auto* glyphPairs = static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
  glyphPairs->SetName("Subtable 1");
  glyphPairs->fPairPosFormat1 = true;
  auto* classPairs = static_cast<TGPOSPairLookupSub*>(lookup->AddSubTable());
  classPairs->SetName("Subtable 2");
  // A side: "@" and a class name, or a glyph name; nullptr when unknown.
  std::map<std::string, TGlyphClass*> sides;
  const auto resolve = [&](const std::string& aSide) -> TGlyphClass* {
    const auto known = sides.find(aSide);
    if (known != sides.end()) return known->second;
    TGlyphClass* side = nullptr;
    if (!aSide.empty() && aSide[0] == '@') {
      side = classes.GetClassByName(aSide.substr(1));
    } else if (TGlyphContainer* glyph = GlyphNamed(aSide)) {
      side = classes.ForceByGlyph(glyph);
    }
    sides.emplace(aSide, side);
    return side;
  };
  std::map<std::tuple<TGPOSPairLookupSub*, TGlyphClass*, TGlyphClass*>, TGPOSPair*> pairs;
  // What each master states, by the sides' texts, and where each pair came
  // from, so that a master that leaves a pair out gets what its own kerning
  // gives for it.
  std::map<TFontMaster*, std::map<std::pair<std::string, std::string>, int16_t>> stated;
  struct TSource {
    TGPOSPair* Pair;
    std::string Left, Right;
  };
  std::vector<TSource> sources;
  const auto isGroup = [](const std::string& aSide, const TGlyphClass& aClass) {
    return aSide.size() > 1 && aSide[0] == '@' && aClass.Name().rfind("MMK_", 0) == 0;
  };
  for (const auto& masterEntry : aKerning.Children()) {
    TFontMaster* master = nullptr;
    if (!font.FontMasters().FindByID(masterEntry->Key(), master)) continue;
    for (const auto& leftEntry : masterEntry->Children()) {
      TGlyphClass* left = resolve(leftEntry->Key());
      if (!left) continue;
      for (const auto& rightEntry : leftEntry->Children()) {
        TGlyphClass* right = resolve(rightEntry->Key());
        if (!right) continue;
        const double rounded = std::nearbyint(rightEntry->ValueAsFloat());
        if (!(rounded >= std::numeric_limits<int16_t>::min() && rounded <= std::numeric_limits<int16_t>::max()))
          throw EConvertError(SafeFormat("%sKerning value out of range (-32768..32767): %s %s %s",
                                         {rightEntry->Debug(), leftEntry->Key(), rightEntry->Key(),
                                          ShortTokenText(rightEntry->Value())}));
        TGPOSPairLookupSub* subtable =
            isGroup(leftEntry->Key(), *left) && isGroup(rightEntry->Key(), *right) ? classPairs : glyphPairs;
        TGPOSPair*& pair = pairs[{subtable, left, right}];
        if (!pair) {
          pair = subtable->AddPair(left, right);
          sources.push_back({pair, leftEntry->Key(), rightEntry->Key()});
        }
        stated[master].emplace(std::make_pair(leftEntry->Key(), rightEntry->Key()), static_cast<int16_t>(rounded));
        TOTGPOSValue& value = pair->fLayersFirst->ForceMaster(master, false).fValue;
        value.fXAdvance = static_cast<int16_t>(rounded);
        if (aRightToLeft) value.fXPlacement = static_cast<int16_t>(rounded);
        pair->fLayersSecond->ForceMaster(master, false);
      }
    }
  }
  // A glyph's pair falls back to its groups' pairs, as the master's kerning
  // is read glyph first: glyph-glyph, glyph-group, group-glyph, group-group.
  const auto group = [&](const std::string& aSide, bool aLeft) -> std::string {
    if (aSide.empty() || aSide[0] == '@') return {};
    const auto found = fKerningGroups.find(aSide);
    if (found == fKerningGroups.end()) return {};
    const std::string& name = aLeft ? found->second.first : found->second.second;
    return name.empty() ? std::string() : (aLeft ? "@MMK_L_" : "@MMK_R_") + name;
  };
  const auto fallback = [&](TFontMaster* aMaster, const std::string& aLeft, const std::string& aRight) -> int16_t {
    const auto table = stated.find(aMaster);
    if (table == stated.end()) return 0;
    const std::string leftGroup = group(aLeft, true), rightGroup = group(aRight, false);
    const std::pair<std::string, std::string> tries[] = {
        {aLeft, rightGroup}, {leftGroup, aRight}, {leftGroup, rightGroup}};
    for (const auto& key : tries) {
      if (key.first.empty() || key.second.empty()) continue;
      const auto found = table->second.find(key);
      if (found != table->second.end()) return found->second;
    }
    return 0;
  };
  TFontMasters& masters = font.FontMasters();
  for (const TSource& source : sources)
    for (int m = 0; m < masters.Count(); ++m) {
      TFontMaster* master = &masters[m];
      if (master->ID().empty() || source.Pair->fLayersFirst->FindByLayer(master)) continue;
      const int16_t value = fallback(master, source.Left, source.Right);
      TOTGPOSValue& record = source.Pair->fLayersFirst->ForceMaster(master, false).fValue;
      record.fXAdvance = value;
      if (aRightToLeft) record.fXPlacement = value;
      source.Pair->fLayersSecond->ForceMaster(master, false);
    }
  lookup->RemoveEmptySubTables();
  if (lookup->SubTables().Count() == 0) {
    features.DeleteLookup(lookup);
    return;
  }
  const uint32_t kern = OTTag("kern");
  const int direction = aRightToLeft ? 1 : 0;
  bool reached = false;
  for (const auto& script : features.fScripts.Items())
    if (ScriptFitsDirection(script->fTag, direction)) reached = true;
  // Without a script of its direction the kerning serves the default script.
  if (reached)
    features.AddLookupToFeature(kern, lookup, direction);
  else
    features.AddLookupToFeature(OTTag("DFLT"), kern, lookup, false);
}

}  // namespace vf
