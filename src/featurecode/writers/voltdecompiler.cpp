#include "featurecode/writers/voltdecompiler.h"

#include <algorithm>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "fontdata/opentypetags.h"
#include "foundation/format.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetlookupsub.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

std::string VoltInt(int aValue) { return std::to_string(aValue); }

std::string VoltTagChars(uint32_t aTag) { return TTag::FromMemoryOrder(aTag).ToString(); }

bool VoltIsContextKind(TLookupKind aKind) {
  return aKind == TLookupKind::lkContext || aKind == TLookupKind::lkChainingContext ||
         aKind == TLookupKind::lkContextPositioning || aKind == TLookupKind::lkChainedContextPositioning;
}

// How many input glyphs an entry of a lookup of this kind spans, where all
// its entries span alike; 0 where they may differ.
int VoltFixedInputCount(TLookupKind aKind) {
  switch (aKind) {
    case TLookupKind::lkSingleAdjustment:
    case TLookupKind::lkSingleSubstitution:
    case TLookupKind::lkMultipleSubstitution:
    case TLookupKind::lkAlternate: return 1;
    case TLookupKind::lkPairAdjustment: return 2;
    default: return 0;
  }
}

}  // namespace

TVOLTDecompiler::TVOLTDecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName,
                                 const std::string& aCopyright)
    : TAbstractOpenTypeDecompiler(aFeatureSet, aFontName, aCopyright) {
  SetIndentChar(' ');
  SetIndentSize(2);
}

TFontContainer* TVOLTDecompiler::Font() const { return fFeatureSet ? fFeatureSet->fFontContainer : nullptr; }

std::string TVOLTDecompiler::Quoted(const std::string& aName) {
  if (aName.find('"') != std::string::npos) fNameFault = true;
  return "\"" + aName + "\"";
}

template <class F>
bool TVOLTDecompiler::Guarded(const std::string& aWhat, F aWrite) {
  const size_t length = fOutput.size();
  const bool emptyLine = fPendingEmptyLine, endLine = fPendingEndLine;
  fNameFault = false;
  aWrite();
  if (!fNameFault) return true;
  fOutput.resize(length);
  fPendingEmptyLine = emptyLine;
  fPendingEndLine = endLine;
  fNameFault = false;
  WriteLine("Bummer; " + aWhat + " names a name with a double quote, which VOLT cannot hold");
  AddWarning(aWhat + " is left out of the VOLT text: it names a name with a double quote");
  return false;
}

std::string TVOLTDecompiler::Reference(const TGlyphClass* aClass) {
  if (!aClass) return {};
  if (aClass->IsSingleClass() && aClass->Count() > 0) return " GLYPH " + Quoted(aClass->Glyph(0)->GetGlyphName());
  return " GROUP " + Quoted(aClass->fName);
}

std::string TVOLTDecompiler::ValueText(const TGPOSValueLayers& aValues) const {
  const TFontContainer* font = Font();
  const TGPOSValueLayerMasterPrimary* layer =
      font && font->FontMasters().DefaultMaster() ? aValues.FindByLayer(font->FontMasters().DefaultMaster()) : nullptr;
  if (!layer && aValues.Count() > 0) layer = &aValues[0];
  TOTGPOSValue value;
  if (layer) value = layer->fValue;
  std::string text = " POS";
  if (value.fXAdvance != 0) text += " ADV " + VoltInt(value.fXAdvance);
  if (value.fYAdvance != 0) text += " Bummer; no support for YAdvance";
  if (value.fXPlacement != 0) text += " DX " + VoltInt(value.fXPlacement);
  if (value.fYPlacement != 0) text += " DY " + VoltInt(value.fYPlacement);
  return text + " END_POS";
}

std::string TVOLTDecompiler::LookupFlags(const TAbstractFeatureSetLookup& aLookup) const {
  const uint16_t flags = aLookup.Flags();
  std::string text = (flags & 2) ? " SKIP_BASE" : " PROCESS_BASE";
  if (flags & 8) {
    text += " SKIP_MARKS";
  } else {
    text += " PROCESS_MARKS";
    if (const TGlyphClass* filter = aLookup.FilterClass())
      text += " MARK_GLYPH_SET \"" + filter->fName + "\"";
    else
      text += " ALL";
  }
  text += " DIRECTION";
  text += (flags & 1) ? " RTL" : " LTR";
  if (aLookup.GetLookupKind() == TLookupKind::lkReverseChainingContext) text += " REVERSAL";
  return text;
}

std::string TVOLTDecompiler::SubTableLookupName(TAbstractFeatureSetLookup& aLookup, int aIndex) const {
  std::string name = aLookup.Name();
  TFeatureSetLookupSubList& subTables = aLookup.SubTables();
  if (subTables.Count() > 1) {
    const std::string& own = subTables[aIndex]->fName;
    if (!own.empty() && own.find(name + "\\") != std::string::npos) name = own;
    else name += "\\" + VoltInt(aIndex + 1);
  }
  if (auto* pairs = dynamic_cast<TGPOSPairLookupSub*>(subTables[aIndex])) {
    pairs->DetermineFormat();
    name += pairs->fSaveFormat == TPairLookupSaveFormat::plsfClasses ? "_PPF2" : "_PPF1";
  }
  return name;
}

bool TVOLTDecompiler::CallsSameBody(const TContextRule& aPrevious, const TContextRule& aRule) {
  auto hasContext = [](const TContextRule& r) { return r.fBackTrack.Count() > 0 || r.fLookAhead.Count() > 0; };
  return aPrevious.fSubstTables.Count() == 1 && aRule.fSubstTables.Count() == 1 &&
         aPrevious.fSubstTables[0]->fSequence == 0 && aRule.fSubstTables[0]->fSequence == 0 &&
         aPrevious.fSubstTables[0]->fTable && aPrevious.fSubstTables[0]->fTable == aRule.fSubstTables[0]->fTable &&
         hasContext(aPrevious) && hasContext(aRule) && aPrevious.fInput.Matches(aRule.fInput);
}

const std::vector<TVOLTDecompiler::TRulePlan>& TVOLTDecompiler::PlanContextLookup(TAbstractFeatureSetLookup& aLookup) {
  if (const auto found = fPlans.find(&aLookup); found != fPlans.end()) return found->second;
  std::vector<TRulePlan>& plans = fPlans[&aLookup];
  fSubIndex = 0;
  TFeatureSetLookupSubList& subTables = aLookup.SubTables();
  const int count = subTables.Count();
  auto rulesOf = [&](int aIndex) {
    auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(subTables[aIndex]);
    return sub ? sub->fRules.Count() : 0;
  };
  const std::string& lookupName = aLookup.Name();
  const TContextRule* previous = nullptr;
  for (int s = 0; s < count; ++s) {
    auto* sub = dynamic_cast<TAbstractContextBaseLookupSub*>(subTables[s]);
    if (!sub) continue;
    for (int r = 0; r < sub->fRules.Count(); ++r) {
      const TContextRule& rule = *sub->fRules[r];
      TRulePlan plan;
      plan.fRule = &rule;
      if (previous && previous->fSubstTables.Count() == 0) {
        if (previous->fInput.Matches(rule.fInput)) plan.fContinues = true;
        else plan.fNonMatchingException = true;
      } else if (previous && CallsSameBody(*previous, rule)) {
        // One definition holds both contexts, so that they call one lookup.
        plan.fContinues = true;
      }
      previous = &rule;
      if (plan.fContinues) {
        plans.push_back(plan);
        continue;
      }
      const bool exception = rule.fSubstTables.Count() == 0;
      std::string name;
      if (exception ? (count == 1 && rulesOf(0) == 2) || (count == 2 && rulesOf(0) == 1 && rulesOf(1) == 1)
                    : count == 1 && rulesOf(0) == 1) {
        name = lookupName;
      } else {
        const std::string& own = sub->fName;
        size_t p = 0;
        for (size_t i = own.size() >= 2 ? own.size() - 1 : 0; i > 0; --i)
          if (own[i - 1] == '_') {
            p = i;
            break;
          }
        if (lookupName.size() < p && own.compare(0, lookupName.size(), lookupName) == 0 && p - 1 >= lookupName.size())
          name = own.substr(0, p - 1);
        else if (lookupName.size() >= p && own.compare(0, lookupName.size(), lookupName) == 0)
          name = own;
      }
      // Two VOLT lookups of one name would read back as a duplicate.
      while (name.empty() || fUsedLookupNames.count(name)) name = lookupName + "\\" + VoltInt(++fSubIndex);
      fUsedLookupNames.insert(name);
      plan.fName = name;
      plans.push_back(plan);
    }
  }
  return plans;
}

std::vector<std::string> TVOLTDecompiler::VoltLookupNames(TAbstractFeatureSetLookup& aLookup) {
  std::vector<std::string> names;
  if (VoltIsContextKind(aLookup.GetLookupKind())) {
    for (const TRulePlan& plan : PlanContextLookup(aLookup))
      if (!plan.fContinues) names.push_back(plan.fName);
    return names;
  }
  for (int i = 0; i < aLookup.SubTables().Count(); ++i) names.push_back(SubTableLookupName(aLookup, i));
  return names;
}

// --- the document

void TVOLTDecompiler::WriteFeatureSet() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  fOrgClassNames.clear();
  for (int i = 0; i < classes.Count(); ++i) fOrgClassNames.push_back(classes[i]->fName);
  struct TRestore {
    TVOLTDecompiler& writer;
    ~TRestore() {
      TGlyphClassList& list = writer.fFeatureSet->fGlyphClasses;
      for (int i = 0; i < list.Count() && i < static_cast<int>(writer.fOrgClassNames.size()); ++i)
        list[i]->fName = writer.fOrgClassNames[static_cast<size_t>(i)];
    }
  } restore{*this};
  classes.ForceUniqueCI();
  // The VOLT names of all lookups, plain ones first, each once.
  fPlans.clear();
  fUsedLookupNames.clear();
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup& lookup = *fFeatureSet->fLookups[i];
    if (!VoltIsContextKind(lookup.GetLookupKind()))
      for (int s = 0; s < lookup.SubTables().Count(); ++s) fUsedLookupNames.insert(SubTableLookupName(lookup, s));
  }
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i)
    if (VoltIsContextKind(fFeatureSet->fLookups[i]->GetLookupKind())) PlanContextLookup(*fFeatureSet->fLookups[i]);
  // Which lookups name a name VOLT cannot hold: their definitions become
  // "Bummer; " lines, and the features leave them out.
  fFaultyLookups.clear();
  const std::string before = fOutput;
  const bool emptyLine = fPendingEmptyLine, endLine = fPendingEndLine;
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup& lookup = *fFeatureSet->fLookups[i];
    fNameFault = false;
    WriteLookup(lookup);
    if (fNameFault) fFaultyLookups.insert(&lookup);
  }
  fOutput = before;
  fPendingEmptyLine = emptyLine;
  fPendingEndLine = endLine;
  fNameFault = false;

  WriteGlyphs();
  WriteScripts();
  WriteGroups();
  WriteLookups();
  WriteAnchors();
  WriteLine("COMPILER_USEEXTENSIONLOOKUPS");
  WriteLine("END");
}

void TVOLTDecompiler::WriteGlyphs() {
  TFontContainer* font = Font();
  if (!font) return;
  for (int i = 0; i < font->GlyphCount(); ++i) {
    TGlyphContainer& glyph = *font->Items(i);
    Guarded("Glyph " + VoltInt(i), [&] {
      std::string line = "DEF_GLYPH " + Quoted(glyph.GetGlyphName()) + " ID " + VoltInt(i);
      const TCharacterSelection& codes = glyph.CodePoints();
      if (codes.Count() == 1) {
        line += " UNICODE " + VoltInt(static_cast<int>(codes[0]));
      } else if (codes.Count() > 1) {
        // VOLT's own form, "U+" and four or more hexadecimal digits each.
        line += " UNICODEVALUES \"";
        for (int c = 0; c < codes.Count(); ++c)
          line += (c ? "," : "") + Format("U+%.4X", {static_cast<uint32_t>(codes[c])});
        line += "\"";
      }
      switch (glyph.OTTypeUsed()) {
        case TGlyphOpenTypeType::gotBase: line += " TYPE BASE"; break;
        case TGlyphOpenTypeType::gotLigature:
          line += " TYPE LIGATURE";
          if (glyph.LigaCompCountUsed() > 1) line += " COMPONENTS " + VoltInt(glyph.LigaCompCountUsed());
          break;
        case TGlyphOpenTypeType::gotMark: line += " TYPE MARK"; break;
        case TGlyphOpenTypeType::gotComponent: line += " TYPE COMPONENT"; break;
        default: break;
      }
      WriteLine(line + " END_GLYPH");
    });
  }
  RequestEmptyLine();
}

void TVOLTDecompiler::WriteScripts() {
  RequestEmptyLine();
  auto writeLanguage = [&](const TOpenTypeFeatureLanguage& aLanguage, const std::string& aName,
                           const std::string& aTag) {
    WriteLine("DEF_LANGSYS NAME \"" + aName + "\" TAG \"" + aTag + "\"");
    for (TOpenTypeFeature* feature : aLanguage.fFeatures) {
      if (!feature) continue;
      const std::string name = feature->fName.empty() ? FeatureTagToName(feature->fTag) : feature->fName;
      Guarded("The feature " + VoltTagChars(feature->fTag), [&] {
        WriteLine("DEF_FEATURE NAME " + Quoted(name) + " TAG \"" + VoltTagChars(feature->fTag) + "\"");
        // A feature names each of its lookups once: VOLT refuses a second
        // reference, and a lookup applies once however often a feature names it.
        std::string references;
        std::set<std::string> named;
        for (TAbstractFeatureSetLookup* lookup : feature->fLookups) {
          if (!lookup || fFaultyLookups.count(lookup)) continue;
          for (const std::string& volt : VoltLookupNames(*lookup))
            if (named.insert(volt).second) references += " LOOKUP \"" + volt + "\"";
        }
        WriteLine(references);
        WriteLine("END_FEATURE");
      });
    }
    WriteLine("END_LANGSYS");
  };
  for (const auto& script : fFeatureSet->fScripts.Items()) {
    WriteLine("DEF_SCRIPT NAME \"" + ScriptTagToName(script->fTag) + "\" TAG \"" + VoltTagChars(script->fTag) + "\"");
    if (script->fDefaultLanguage) writeLanguage(*script->fDefaultLanguage, "Default", "dflt");
    for (const auto& language : script->fLanguages.Items())
      writeLanguage(*language, LanguageTagToName(language->fTag), VoltTagChars(language->fTag));
    WriteLine("END_SCRIPT");
  }
  RequestEmptyLine();
}

void TVOLTDecompiler::WriteGroups() {
  RequestEmptyLine();
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = 0; i < classes.Count(); ++i) {
    const TGlyphClass& glyphClass = *classes[i];
    if (glyphClass.IsSingleClass()) continue;
    Guarded("The group " + VoltInt(i + 1), [&] {
      WriteLine("DEF_GROUP " + Quoted(glyphClass.fName));
      std::string line = "  ENUM";
      for (const TGlyphContainer* glyph : glyphClass.fGlyphs) line += " GLYPH " + Quoted(glyph->GetGlyphName());
      WriteLine(line + " END_ENUM");
      WriteLine("END_GROUP");
    });
  }
  RequestEmptyLine();
}

void TVOLTDecompiler::WriteLookups() {
  TLookupList nested;
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) fFeatureSet->fLookups[i]->GetUsedLookups(nested, 2);
  for (int i = 0; i < fFeatureSet->fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup& lookup = *fFeatureSet->fLookups[i];
    if (!fFeatureSet->fFeatures.IncludesLookup(&lookup) && nested.Contains(&lookup)) continue;
    Guarded("The lookup " + VoltInt(i + 1), [&] { WriteLookup(lookup); });
  }
}

bool TVOLTDecompiler::WriteLookupDirect(TAbstractFeatureSetLookup& aLookup) {
  if (VoltIsContextKind(aLookup.GetLookupKind())) WriteContextLookup(aLookup);
  else WritePlainLookup(aLookup);
  return true;
}

void TVOLTDecompiler::BeginLookup(TAbstractFeatureSetLookup&) {}

void TVOLTDecompiler::WritePlainLookup(TAbstractFeatureSetLookup& aLookup) {
  const TLookupKind kind = aLookup.GetLookupKind();
  const bool reverse = kind == TLookupKind::lkReverseChainingContext;
  for (int i = 0; i < aLookup.SubTables().Count(); ++i) {
    WriteLine("DEF_LOOKUP " + Quoted(SubTableLookupName(aLookup, i)) + LookupFlags(aLookup));
    if (!reverse) WriteLine(aLookup.IsGPOS() ? "AS_POSITION" : "AS_SUBSTITUTION");
    WriteSubTableStatements(aLookup, i);
    if (!reverse) WriteLine(aLookup.IsGPOS() ? "END_POSITION" : "END_SUBSTITUTION");
  }
}

void TVOLTDecompiler::WriteSubTableStatements(TAbstractFeatureSetLookup& aLookup, int aIndex) {
  TAbstractFeatureSetLookupSub& sub = *aLookup.SubTables()[aIndex];
  switch (aLookup.GetLookupKind()) {
    case TLookupKind::lkSingleAdjustment: WriteSinglePos(sub, aIndex); break;
    case TLookupKind::lkPairAdjustment: WritePairPos(sub, aIndex); break;
    case TLookupKind::lkMarkToBase:
    case TLookupKind::lkMarkToMark:
    case TLookupKind::lkMarkToLigature: WriteMarkPos(sub, aIndex); break;
    case TLookupKind::lkCursiveAttachment: WriteCursivePos(sub, aIndex); break;
    case TLookupKind::lkSingleSubstitution:
    case TLookupKind::lkMultipleSubstitution:
    case TLookupKind::lkLigature: WriteSimpleSubst(sub, aIndex); break;
    case TLookupKind::lkAlternate: WriteAlternateSubst(sub, aIndex); break;
    case TLookupKind::lkReverseChainingContext: WriteReverseSubst(sub, aIndex); break;
    default: break;
  }
}

void TVOLTDecompiler::WriteContextLines(const TContextRule& aRule, const char* aClause) {
  if (aRule.fBackTrack.Count() == 0 && aRule.fLookAhead.Count() == 0) return;
  WriteLine(aClause);
  for (int i = aRule.fBackTrack.Count() - 1; i >= 0; --i) WriteLine("LEFT" + Reference(aRule.fBackTrack[i]));
  for (int i = 0; i < aRule.fLookAhead.Count(); ++i) WriteLine("RIGHT" + Reference(aRule.fLookAhead[i]));
  WriteLine("END_CONTEXT");
}

void TVOLTDecompiler::WriteContextLookup(TAbstractFeatureSetLookup& aLookup) {
  const std::vector<TRulePlan>& plans = PlanContextLookup(aLookup);
  for (size_t p = 0; p < plans.size(); ++p) {
    const TRulePlan& plan = plans[p];
    const TContextRule& rule = *plan.fRule;
    if (plan.fNonMatchingException)
      WriteLine("Bummer; VOLT does not support non-matching exceptions within a contextual lookup");
    if (!plan.fContinues) WriteLine("DEF_LOOKUP " + Quoted(plan.fName) + LookupFlags(aLookup));
    const bool exception = rule.fSubstTables.Count() == 0;
    WriteContextLines(rule, exception ? "EXCEPT_CONTEXT" : "IN_CONTEXT");
    // A VOLT definition takes its input from its substitution or
    // positioning: exceptions with none after them leave it without one.
    if (exception && p + 1 == plans.size())
      WriteLine("Bummer; VOLT does not support contextual lookups that end in exceptions");
    if (exception) continue;
    // The body follows the last context of the definition.
    if (p + 1 < plans.size() && plans[p + 1].fContinues && plans[p + 1].fRule->fSubstTables.Count() > 0) continue;
    if (rule.fSubstTables.Count() > 1) {
      WriteLine("Bummer; VOLT does not support multiple substitution lookups within a contextual lookup");
      continue;
    }
    const TContextSubstTable& record = *rule.fSubstTables[0];
    TAbstractFeatureSetLookup* nested = record.fTable;
    if (record.fSequence != 0) {
      WriteLine("Bummer; VOLT does not support sequence > 0 within a contextual lookup");
    } else if (!nested) {
      WriteLine("Bummer; VOLT does not support empty lookups within a contextual lookup");
    } else if (VoltIsContextKind(nested->GetLookupKind()) ||
               nested->GetLookupKind() == TLookupKind::lkReverseChainingContext) {
      WriteLine("Bummer; VOLT does not support nested contextual lookups within a contextual lookup");
    } else if (nested->SubTables().Count() == 1 && nested->SubTables()[0]->Empty()) {
      WriteLine("Bummer; VOLT does not support empty lookups within a contextual lookup");
    } else if (nested->SubTables().Count() == 1 && VoltFixedInputCount(nested->GetLookupKind()) > 0 &&
               rule.fInput.Count() > VoltFixedInputCount(nested->GetLookupKind())) {
      // The definition's input is that of the lookup inside: the rule's
      // further input glyphs would be lost.
      WriteLine("Bummer; VOLT does not support a context input longer than the lookup within it");
    } else if (nested->SubTables().Count() == 1) {
      WriteLine(nested->IsGPOS() ? "AS_POSITION" : "AS_SUBSTITUTION");
      struct TAdmit {
        std::optional<std::unordered_set<const TGlyphContainer*>>& fField;
        ~TAdmit() { fField.reset(); }
      } admit{fAdmitted};
      if (rule.fInput.Count() > 0 && rule.fInput[0])
        fAdmitted.emplace(rule.fInput[0]->fGlyphs.begin(), rule.fInput[0]->fGlyphs.end());
      WriteSubTableStatements(*nested, 0);
      WriteLine(nested->IsGPOS() ? "END_POSITION" : "END_SUBSTITUTION");
    } else {
      WriteLine("Bummer; VOLT does not support lookups with multiple subtables within a contextual lookup");
    }
  }
}

// --- statements

void TVOLTDecompiler::WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSSingleLookupSub*>(&aSubTable);
  if (!sub) return;
  WriteLine("ADJUST_SINGLE");
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGPOSSingle& item = *sub->Items()[i];
    WriteLine(Reference(item.fGlyphClass) + " BY" + ValueText(*item.fLayers));
  }
  WriteLine("END_ADJUST");
}

void TVOLTDecompiler::WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSPairLookupSub*>(&aSubTable);
  if (!sub) return;
  // Classes of equal glyphs are listed once.
  std::vector<const TGlyphClass*> firsts, seconds;
  auto position = [](std::vector<const TGlyphClass*>& aList, const TGlyphClass* aClass) {
    for (size_t i = 0; i < aList.size(); ++i)
      if (aList[i] == aClass || (aList[i] && aClass && aList[i]->fGlyphs == aClass->fGlyphs))
        return static_cast<int>(i) + 1;
    aList.push_back(aClass);
    return static_cast<int>(aList.size());
  };
  std::vector<std::pair<int, int>> positions;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGPOSPair& pair = *sub->Items()[i];
    positions.emplace_back(position(firsts, pair.fClassFirst), position(seconds, pair.fClassSecond));
  }
  WriteLine("ADJUST_PAIR");
  std::string line;
  for (const TGlyphClass* c : firsts) line += " FIRST" + Reference(c);
  WriteLine(line);
  line.clear();
  for (const TGlyphClass* c : seconds) line += " SECOND" + Reference(c);
  WriteLine(line);
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGPOSPair& pair = *sub->Items()[i];
    WriteLine(" " + VoltInt(positions[static_cast<size_t>(i)].first) + " " + VoltInt(positions[static_cast<size_t>(i)].second) +
              " BY" + ValueText(*pair.fLayersFirst) + ValueText(*pair.fLayersSecond));
  }
  WriteLine("END_ADJUST");
}

void TVOLTDecompiler::WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSXXXLookupSub*>(&aSubTable);
  if (!sub) return;
  WriteLine("ATTACH_CURSIVE");
  for (TGlyphClass* exit : *sub->fBases) WriteLine("EXIT" + Reference(exit));
  for (TGlyphClass* entry : *sub->fMarks) WriteLine("ENTER" + Reference(entry));
  WriteLine("END_ATTACH");
}

void TVOLTDecompiler::WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGPOSMarkToXXXLookupSub*>(&aSubTable);
  if (!sub) return;
  std::string line = "ATTACH";
  for (TGlyphClass* base : *sub->fBases) line += Reference(base);
  WriteLine(line);
  line = "TO";
  TMarkBaseSetAnchorPairList& pairs = *sub->fPairs;
  for (int p = 0; p < pairs.Count(); ++p) {
    if (!pairs[p]->fMarkClass || !pairs[p]->fAnchorClass) continue;
    line += Reference(pairs[p]->fMarkClass) + " AT ANCHOR " + Quoted(pairs[p]->fAnchorClass->fName);
  }
  WriteLine(line);
  WriteLine("END_ATTACH");
}

namespace {

// How many of aClass's glyphs aAdmitted holds: 0 none, 1 some, 2 all (also
// when nothing restricts).
int AdmittedPart(const std::optional<std::unordered_set<const TGlyphContainer*>>& aAdmitted,
                 const TGlyphClass* aClass) {
  if (!aAdmitted || !aClass) return 2;
  int held = 0;
  for (const TGlyphContainer* glyph : aClass->fGlyphs)
    if (aAdmitted->count(glyph)) ++held;
  return held == 0 ? 0 : held == aClass->Count() ? 2 : 1;
}

}  // namespace

bool TVOLTDecompiler::WriteAdmittedSingles(const TGSUBSimpleItem& aItem, TLookupKind aKind) {
  if (aKind != TLookupKind::lkSingleSubstitution || aItem.Input().Count() != 1 || aItem.Output().Count() != 1)
    return false;
  const TGlyphClass* input = aItem.Input()[0];
  const TGlyphClass* output = aItem.Output()[0];
  if (!input || !output || (output->Count() != 1 && output->Count() != input->Count())) return false;
  for (int g = 0; g < input->Count(); ++g) {
    if (!fAdmitted->count(input->fGlyphs[static_cast<size_t>(g)])) continue;
    const TGlyphContainer* to = output->fGlyphs[static_cast<size_t>(output->Count() == 1 ? 0 : g)];
    WriteLine("SUB GLYPH " + Quoted(input->fGlyphs[static_cast<size_t>(g)]->GetGlyphName()));
    WriteLine("WITH GLYPH " + Quoted(to->GetGlyphName()));
    WriteLine("END_SUB");
  }
  return true;
}

void TVOLTDecompiler::WriteSimpleSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  const TLookupKind kind = sub->fParent ? sub->fParent->GetLookupKind() : TLookupKind::lkSingleSubstitution;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    if (item.Input().Count() == 0 || item.Output().Count() == 0) continue;
    const int admitted = AdmittedPart(fAdmitted, item.Input()[0]);
    if (admitted == 0 || (admitted == 1 && WriteAdmittedSingles(item, kind))) continue;
    std::string line = "SUB";
    for (TGlyphClass* input : item.Input()) line += Reference(input);
    WriteLine(line);
    line = "WITH";
    for (TGlyphClass* output : item.Output()) line += Reference(output);
    WriteLine(line);
    WriteLine("END_SUB");
  }
}

void TVOLTDecompiler::WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(&aSubTable);
  if (!sub) return;
  for (int i = 0; i < sub->Items().Count(); ++i) {
    const TGSUBSimpleItem& item = *sub->Items()[i];
    if (item.Input().Count() == 0 || item.Output().Count() == 0) continue;
    if (AdmittedPart(fAdmitted, item.Input()[0]) == 0) continue;
    std::string input = "SUB";
    for (TGlyphClass* c : item.Input()) input += Reference(c);
    for (TGlyphClass* output : item.Output()) {
      WriteLine(input);
      WriteLine("WITH" + Reference(output));
      WriteLine("END_SUB");
    }
  }
}

void TVOLTDecompiler::WriteContextPos(TAbstractFeatureSetLookupSub&, int) {}
void TVOLTDecompiler::WriteContextSubst(TAbstractFeatureSetLookupSub&, int) {}

void TVOLTDecompiler::WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int) {
  auto* sub = dynamic_cast<TGSUBRevChainingContextLookupSub*>(&aSubTable);
  if (!sub) return;
  const TContextRule& rule = sub->Rule();
  WriteContextLines(rule, "IN_CONTEXT");
  WriteLine("AS_SUBSTITUTION");
  for (int r = 0; r < rule.fSubstTables.Count(); ++r) {
    TAbstractFeatureSetLookup* lookup = rule.fSubstTables[r]->fTable;
    if (!lookup || lookup->GetLookupKind() != TLookupKind::lkSingleSubstitution) {
      WriteLine("Reverse chaining context substitution requires a single substitution lookup");
      return;
    }
    for (int s = 0; s < lookup->SubTables().Count(); ++s) WriteSimpleSubst(*lookup->SubTables()[s], s);
  }
  WriteLine("END_SUBSTITUTION");
}

// --- anchors

void TVOLTDecompiler::WriteAnchors() {
  TFontContainer* font = Font();
  if (!font) return;
  TGlyphAnchors& anchors = *FeatureSetAnchors();
  // In glyph order, each glyph's sets by anchor class (cursive first, a base
  // before its mark), as the store sorts them, but without reordering it:
  // writing leaves the feature set as it was.
  std::map<const TAnchorClass*, int> classOrder;
  for (int i = 0; i < anchors.AnchorClasses().Count(); ++i) classOrder.emplace(&anchors.AnchorClasses()[i], i);
  auto orderOf = [&](const TVarAnchorSet& aSet) {
    const TAnchorClass* anchorClass = aSet.AnchorClass();
    const auto found = classOrder.find(anchorClass);
    return std::pair{anchorClass->fIsCursive ? -1 : found == classOrder.end() ? -2 : found->second, aSet.Mark()};
  };
  std::vector<TAnchorContainer*> containers;
  for (int32_t i = 0; i < anchors.Count(); ++i) containers.push_back(&anchors[i]);
  std::stable_sort(containers.begin(), containers.end(), [](const TAnchorContainer* a, const TAnchorContainer* b) {
    return a->Glyph()->GetGlyphIndex() < b->Glyph()->GetGlyphIndex();
  });
  const TFontMaster* defaultMaster = font->FontMasters().DefaultMaster();
  for (TAnchorContainer* containerPtr : containers) {
    TAnchorContainer& container = *containerPtr;
    const int index = container.Glyph()->GetGlyphIndex();
    if (!font->ValidGlyphId(index)) continue;
    const std::string glyphName = font->Items(index)->GetGlyphName();
    std::vector<const TVarAnchorSet*> sets;
    for (int32_t k = 0; k < container.Sets().Count(); ++k) sets.push_back(&container.Sets()[k]);
    std::stable_sort(sets.begin(), sets.end(),
                     [&](const TVarAnchorSet* a, const TVarAnchorSet* b) { return orderOf(*a) < orderOf(*b); });
    for (const TVarAnchorSet* setPtr : sets) {
      const TVarAnchorSet& set = *setPtr;
      const TVarAnchorLayers& layers = set.Layers();
      const TVarAnchorLayerPrimary* layer = defaultMaster ? layers.FindByMaster(defaultMaster) : nullptr;
      if (!layer && layers.Count() > 0) layer = &layers[0];
      if (!layer) continue;
      std::string name;
      switch (set.AnchorType()) {
        case TAnchorType::atEntry: name = "entry"; break;
        case TAnchorType::atExit: name = "exit"; break;
        case TAnchorType::atBase: name = set.AnchorClass()->fName; break;
        case TAnchorType::atMark: name = "MARK_" + set.AnchorClass()->fName; break;
      }
      const TOTGPOSAnchorList& list = layer->Anchors();
      for (int a = 0; a < list.Count(); ++a) {
        // VOLT has no empty anchor: one left out reads back empty, where a
        // position without offsets would read back as an anchor at 0, 0.
        const TOTGPOSAnchor* anchor = list.FindAnchor(a);
        if (!anchor || !anchor->Exists()) continue;
        Guarded("An anchor of glyph " + VoltInt(index), [&] {
          std::string line = "DEF_ANCHOR " + Quoted(name) + " ON " + VoltInt(index) + " GLYPH " + glyphName +
                             " COMPONENT " + VoltInt(a + 1) + " AT POS";
          if (glyphName.find('"') != std::string::npos) fNameFault = true;
          // Ligature carets are positions along the advance, as the VOLT
          // reader takes them back.
          const bool caret = set.AnchorType() == TAnchorType::atBase && set.AnchorClass()->fName == "caret";
          if (anchor->fXCoord != 0) line += (caret ? " ADV " : " DX ") + VoltInt(anchor->fXCoord);
          if (anchor->fYCoord != 0 && !caret) line += " DY " + VoltInt(anchor->fYCoord);
          WriteLine(line + " END_POS END_ANCHOR");
        });
      }
    }
  }
}

}  // namespace vf
