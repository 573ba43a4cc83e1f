/*
 * Builds the shaping trace as a tree of owned nodes and renders it as text. The segment node keeps
 * raw cursors to the feature, lookup, subtable and context rule stored last, and later calls add
 * under them, so calls must come in nesting order: feature, lookup, subtable, then actions or a
 * context rule. An open rule has its own lookup and subtable cursors, filled only after a rule
 * match, while enclosing rules wait on a stack. Empty nodes are dropped partly during recording
 * and partly by a pruning pass, which leaves the cursors alone and so belongs after recording.
 */
#include "layout/otlfdebug.h"

#include <algorithm>

#include "fontdata/opentypetags.h"
#include "font/glyphcontainer.h"
#include "foundation/format.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetlookupsub.h"
#include "layout/featurevariations.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/lookups/contextrule.h"
#include "layout/opentypefeature.h"

namespace vf {

// A node that stayed empty is dropped as soon as the next one of its kind
// begins: the trace would prune it before display anyway, and a run of text
// tries every subtable and rule at every glyph.
void DropIfEmptyLast(TOTLFDebugActions& aParent, TOTLFDebugBase* aNode) {
  // The pointer is compared with the last child before IsEmpty is called, so a null node or one
  // already followed by a sibling is left in place. pop_back destroys the node, so the caller has
  // to replace its own pointer right afterwards.
  if (aNode && !aParent.fActions.empty() && aParent.fActions.back().get() == aNode && aNode->IsEmpty())
    aParent.fActions.pop_back();
}

namespace {

// Falls back for a null object as well as for one whose display name is empty.
std::string NameOr(const TAbstractFeatureSetObject* aObject, const char* aFallback) {
  if (!aObject) return aFallback;
  const std::string name = aObject->DisplayName();
  return name.empty() ? aFallback : name;
}

}  // namespace

// --- TOTLFDebugBase

TOTLFDebugBase::TOTLFDebugBase(TGlyphRun* aRoot, TOTLFDebugBase* aParent, bool aNumbered)
    : fRoot(aRoot), fParent(aParent) {
  // Numbers are taken at construction, so they follow the order of recording, and a node dropped
  // later leaves a gap. Without a run, or with aNumbered false, the index stays -1.
  if (aNumbered && aRoot) fInternalIndex = aRoot->NextInternalIndex();
}

TBreakPointState TOTLFDebugBase::BreakPointState() const {
  return fRoot ? fRoot->BreakPointState(fInternalIndex) : TBreakPointState::bpsNone;
}

std::string TOTLFDebugBase::NameOf(const TGlyphContainer* aGlyph) const {
  if (!aGlyph) return "";
  // The font's name for the glyph wins; without a run or a font the glyph's own fName is the
  // fallback.
  if (fRoot && fRoot->Font()) return fRoot->Font()->GlyphName(aGlyph);
  return aGlyph->fName;
}

std::string TOTLFDebugInfo::DisplayName() const {
  // Indexed by the value of the message type, so the entries must keep the order of the enum:
  // dmtWarning is 3 and picks "Warning: ". Plain messages get no prefix.
  static const char* const prefixes[] = {"", "Info: ", "Hint: ", "Warning: ", "Error: "};
  return prefixes[static_cast<int>(fMessageType)] + fInfo;
}

int TOTLFDebugInfo::GetIcon() const {
  return fMessageType == TOTLFDebugMessageType::dmtWarning || fMessageType == TOTLFDebugMessageType::dmtError
             ? cWarningIcon
             : -1;
}

// --- TOTLFDebugActions

bool TOTLFDebugActions::IsEmpty() const {
  // all_of is true for no children, so a childless node is empty, and so is one that holds nothing
  // but empty nodes.
  return std::all_of(fActions.begin(), fActions.end(), [](const auto& aChild) { return aChild->IsEmpty(); });
}

void TOTLFDebugActions::RemoveUnused() {
  // Runs backwards so that erasing child i shifts only children already visited. With [empty,
  // kept, empty] it erases 2, descends into 1, then erases 0.
  for (size_t i = fActions.size(); i-- > 0;) {
    if (fActions[i]->IsEmpty())
      fActions.erase(fActions.begin() + static_cast<std::ptrdiff_t>(i));
    else
      fActions[i]->RemoveUnused();
  }
}

TOTLFDebugInfo* TOTLFDebugActions::StoreInformation(const std::string& aInfo, TOTLFDebugMessageType aType,
                                                    bool aInsert) {
  auto node = std::make_unique<TOTLFDebugInfo>(fRoot, this, aInfo, aType);
  TOTLFDebugInfo* result = node.get();
  // Inserting at the front changes the display order only: the node still took the latest number.
  if (aInsert)
    fActions.insert(fActions.begin(), std::move(node));
  else
    fActions.push_back(std::move(node));
  return result;
}

void TOTLFDebugActions::Append(std::unique_ptr<TOTLFDebugBase> aNode) {
  // The node keeps the run and number it was made with; only its parent changes. It must not be
  // null, as it is dereferenced here.
  aNode->fParent = this;
  fActions.push_back(std::move(aNode));
}

void TOTLFDebugActions::Collect(std::vector<const TOTLFDebugBase*>& aNodes) const {
  aNodes.push_back(this);
  for (const auto& child : fActions) {
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(child.get()))
      actions->Collect(aNodes);
    else
      aNodes.push_back(child.get());
  }
}

// Indents by two spaces a level: with aIndent 0 this node starts at column 0, its children at 2
// and their children at 4. Leaves have no ToText, so their parent writes their line.
std::string TOTLFDebugActions::ToText(int aIndent) const {
  std::string text = std::string(static_cast<size_t>(aIndent) * 2, ' ') + DisplayName() + "\n";
  for (const auto& child : fActions) {
    if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(child.get()))
      text += actions->ToText(aIndent + 1);
    else
      text += std::string(static_cast<size_t>(aIndent + 1) * 2, ' ') + child->DisplayName() + "\n";
  }
  return text;
}

// --- actions

std::string TOTLFDebugActionSingle::DisplayName() const {
  return SafeFormat("Index %d : %s -> %s", {fIndex, NameOf(fGlyph), fInfo});
}

std::string TOTLFDebugActionPair::DisplayName() const {
  return SafeFormat("Index %d %d : %s %s -> %s", {fIndex, fNextIndex, NameOf(fGlyphFirst), NameOf(fGlyphSecond), fInfo});
}

std::string TOTLFDebugActionMark::DisplayName() const {
  // The component text brings its own trailing space, so the label is spaced evenly with or
  // without it: 1 gives "(ligComp 1) -> " and 0 gives just "-> ".
  const std::string component = fComponentIndex > 0 ? SafeFormat("(ligComp %d) ", {fComponentIndex}) : std::string();
  return SafeFormat("Index %d %d : %s %s %s-> %s",
                    {fIndex, fNextIndex, NameOf(fGlyphFirst), NameOf(fGlyphSecond), component, fInfo});
}

std::string TOTLFDebugActionSubstitution::DisplayName() const {
  return SafeFormat("Index %d : %s -> %s", {fIndex, fInput, fOutput});
}

// --- structure nodes

std::string TOTLFDebugLookup::DisplayName() const {
  std::string text = SafeFormat("%s (%s)", {NameOr(fLookup, "Lookup"), fLookup ? fLookup->LookupTypeDescription() : ""});
  // A negative sequence is left out of the label, while 0 is a real one and gives " (SequenceIndex
  // = 0)".
  if (fSequence >= 0) text += SafeFormat(" (SequenceIndex = %d)", {fSequence});
  return text;
}

int TOTLFDebugLookup::GetIcon() const {
  return fLookup ? OpenTypeIconImageIndex(static_cast<int8_t>(fLookup->GetLookupKind())) : -1;
}

TOTLFDebugLookupSub* TOTLFDebugLookup::StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub) {
  return Add<TOTLFDebugLookupSub>(aLookupSub);
}

std::string TOTLFDebugLookupSub::DisplayName() const { return NameOr(fLookupSub, "LookupSub"); }

std::string TOTLFDebugContextRule::DisplayName() const {
  if (fFromReverseChainingContextualSingleSubstitutionSubtable) return "Rule";
  return NameOr(fContextRule, "Rule");
}

TOTLFDebugLookup* TOTLFDebugContextRule::StoreLookup(const TAbstractFeatureSetLookup* aLookup, int aSequence) {
  // Lookups hang under a match, so before the first StoreRuleMatch nothing is stored.
  if (!fLastRuleMatch) return nullptr;
  fLastLookup = fLastRuleMatch->Add<TOTLFDebugLookup>(aLookup, aSequence);
  // Add made the rule match the parent, and the match stays the owner; the link is turned to the
  // rule itself. For these lookups fParent is therefore not the node whose fActions holds them.
  fLastLookup->fParent = this;
  // The old subtable belongs to the previous lookup; if it were kept, StoreLookupSub could return
  // a node under the wrong lookup.
  fLastLookupSub = nullptr;
  return fLastLookup;
}

TOTLFDebugLookupSub* TOTLFDebugContextRule::StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub) {
  // A repeat of the current subtable reuses its node. The test must come before the drop below,
  // which could destroy that node while it is still empty.
  if (fLastLookupSub && fLastLookupSub->fLookupSub == aLookupSub) return fLastLookupSub;
  if (!fLastLookup) return nullptr;
  DropIfEmptyLast(*fLastLookup, fLastLookupSub);
  fLastLookupSub = fLastLookup->StoreLookupSub(aLookupSub);
  return fLastLookupSub;
}

TOTLFDebugActionRuleMatch* TOTLFDebugContextRule::StoreRuleMatch(const std::string& aInfo) {
  // Lookups stored from now on go under this match. fLastLookup keeps its value until the next
  // StoreLookup or StoreLookupDone.
  fLastRuleMatch = Add<TOTLFDebugActionRuleMatch>(aInfo);
  return fLastRuleMatch;
}

TOTLFDebugFeature::TOTLFDebugFeature(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TOpenTypeFeature* aSource,
                                     const TOpenTypeFeature* aTarget)
    : TOTLFDebugActions(aRoot, aParent) {
  // The source goes first because SetTargetFeature compares with it.
  SetSourceFeature(aSource);
  SetTargetFeature(aTarget);
}

std::string TOTLFDebugFeature::DisplayName() const {
  // The source is shown only when there is no target.
  const TOpenTypeFeature* shown = fTargetFeature ? fTargetFeature : fSourceFeature;
  return NameOr(shown, "Feature");
}

void TOTLFDebugFeature::CheckTag(const TOpenTypeFeature* aFeature) {
  if (!aFeature) return;
  const std::string tag = FeatureTagToTrimmedString(aFeature->fTag);
  if (!IsKnownFeatureTag(aFeature->fTag))
    StoreInformation(SafeFormat("Feature with tag %s is unknown", {tag}), TOTLFDebugMessageType::dmtWarning);
  else if (IsDeprecatedFeatureTag(aFeature->fTag))
    StoreInformation(SafeFormat("Feature with tag %s is deprecated", {tag}), TOTLFDebugMessageType::dmtWarning);
}

void TOTLFDebugFeature::SetSourceFeature(const TOpenTypeFeature* aFeature) {
  fSourceFeature = aFeature;
  CheckTag(aFeature);
}

void TOTLFDebugFeature::SetTargetFeature(const TOpenTypeFeature* aFeature) {
  fTargetFeature = aFeature;
  // When both are the same feature its tag was already checked, and a second check would repeat
  // the warning.
  if (aFeature != fSourceFeature) CheckTag(aFeature);
}

std::string TOTLFDebugVariation::DisplayName() const {
  if (!fVariation) return "Variation";
  return NameOr(fVariation, "Variation") + " " + fVariation->fConditions.GetDisplayName();
}

std::string TOTLFDebugVariationSubstitution::DisplayName() const {
  return NameOr(fFeatureFrom, "Feature") + " -> " + NameOr(fFeatureTo, "Feature");
}

// --- TOTLFDebugData

std::string TOTLFDebugData::DisplayName() const {
  std::string text = SafeFormat("Cluster: %s - ", {ScriptTagToName(fClusterScript)});
  if (!fScript || !fLanguage) return text + "no OpenType layout features available.";
  return text + "using features from " + fScript->DisplayName() + " " + fLanguage->DisplayName();
}

void TOTLFDebugData::Start() {
  // The segment node is built unnumbered and gets its number here, so children recorded before
  // this call carry earlier numbers than their parent.
  if (fRoot) fInternalIndex = fRoot->NextInternalIndex();
}

TOTLFDebugActions* TOTLFDebugData::CurrentNode() {
  // An open rule hides the outer lookup and subtable, even before it has a lookup of its own.
  // Variations are not considered: with no rule open, a message right after StoreVariation lands
  // on the segment.
  if (fLastContextRule) {
    if (fLastContextRule->fLastLookupSub) return fLastContextRule->fLastLookupSub;
    if (fLastContextRule->fLastLookup) return fLastContextRule->fLastLookup;
    return fLastContextRule;
  }
  if (fLastLookupSub) return fLastLookupSub;
  if (fLastLookup) return fLastLookup;
  if (fLastFeature) return fLastFeature;
  return this;
}

TOTLFDebugLookupSub* TOTLFDebugData::CurrentLookupSub() const {
  // With a rule open this can be null although an outer subtable exists: there is no fallback to
  // the outer one.
  return fLastContextRule ? fLastContextRule->fLastLookupSub : fLastLookupSub;
}

void TOTLFDebugData::Message(const std::string& aInfo, TOTLFDebugMessageType aType) {
  CurrentNode()->StoreInformation(aInfo, aType);
}

TOTLFDebugGeneric* TOTLFDebugData::Group(TOTLFDebugGeneric*& aGroup, const char* aName) {
  // aGroup refers to the member itself, so the node is made at first use and found again later. It
  // hangs directly under the segment wherever the cursors stand.
  if (!aGroup) aGroup = Add<TOTLFDebugGeneric>(aName);
  return aGroup;
}

void TOTLFDebugData::StoreScriptLanguage(const TOpenTypeFeatureScript* aScript,
                                         const TOpenTypeFeatureLanguage* aLanguage, uint32_t aClusterScript) {
  fScript = aScript;
  fLanguage = aLanguage;
  fClusterScript = aClusterScript;
  if (aScript && !IsKnownScriptTag(aScript->fTag))
    StoreInformation(SafeFormat("Script with tag %s is unknown", {ScriptTagToTrimmedString(aScript->fTag)}),
                     TOTLFDebugMessageType::dmtWarning);
  // OpenType's default language system has no tag of its own, so only other languages are checked.
  if (aLanguage && !aLanguage->IsDefault() && !IsKnownLanguageTag(aLanguage->fTag))
    StoreInformation(SafeFormat("Language with tag %s is unknown", {LanguageTagToTrimmedString(aLanguage->fTag)}),
                     TOTLFDebugMessageType::dmtWarning);
}

void TOTLFDebugData::StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget) {
  if (fLastFeature && fLastFeature->fSourceFeature == aSource && fLastFeature->fTargetFeature == aTarget) return;
  fLastFeature = Add<TOTLFDebugFeature>(aSource, aTarget);
  // If these cursors stayed set, a lookup with the same pointer and sequence would count as
  // already stored, and its actions would be filed under the previous feature.
  fLastLookup = nullptr;
  fLastLookupSub = nullptr;
}

void TOTLFDebugData::StoreLookup(const TAbstractFeatureSetLookup* aLookup, int aSequence) {
  if (fLastContextRule) {
    // The rule files the lookup under its match, and the segment's own cursors stay as they are
    // for when the rule ends.
    fLastContextRule->StoreLookup(aLookup, aSequence);
    return;
  }
  if (fLastLookup && fLastLookup->fLookup == aLookup && fLastLookup->fSequence == aSequence) return;
  if (!fLastFeature) return;
  fLastLookup = fLastFeature->StoreLookup(aLookup, aSequence);
  fLastLookupSub = nullptr;
}

void TOTLFDebugData::StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub) {
  if (fLastContextRule) {
    fLastContextRule->StoreLookupSub(aLookupSub);
    return;
  }
  if (fLastLookupSub && fLastLookupSub->fLookupSub == aLookupSub) return;
  if (!fLastLookup) return;
  DropIfEmptyLast(*fLastLookup, fLastLookupSub);
  fLastLookupSub = fLastLookup->StoreLookupSub(aLookupSub);
}

void TOTLFDebugData::StoreLookupDone() {
  // Closes only the innermost level: the nested lookup inside a rule, otherwise the feature's
  // lookup. The same lookup stored again afterwards gets a new node, as there is no cursor left to
  // compare with.
  if (fLastContextRule) {
    fLastContextRule->fLastLookup = nullptr;
    fLastContextRule->fLastLookupSub = nullptr;
    return;
  }
  fLastLookup = nullptr;
  fLastLookupSub = nullptr;
}

void TOTLFDebugData::StoreBeginContextRule(const TContextRule* aRule, bool aReverse) {
  TOTLFDebugLookupSub* sub = CurrentLookupSub();
  if (!sub) return;
  // The enclosing rule keeps its lookup and subtable cursors while it waits, so recording resumes
  // there once the nested rule ends.
  if (fLastContextRule) fStack.push_back(fLastContextRule);
  fLastContextRule = aReverse ? sub->StoreBeginContextRuleRev(aRule) : sub->StoreBeginContextRule(aRule);
}

void TOTLFDebugData::StoreEndContextRule() {
  // A rule node always hangs under a subtable node.
  if (fLastContextRule && fLastContextRule->fParent)
    DropIfEmptyLast(*static_cast<TOTLFDebugActions*>(fLastContextRule->fParent), fLastContextRule);
  // The drop above may have destroyed the rule, so fLastContextRule is overwritten on both paths
  // without being read again.
  if (fStack.empty()) {
    fLastContextRule = nullptr;
    return;
  }
  fLastContextRule = fStack.back();
  fStack.pop_back();
}

void TOTLFDebugData::StoreRuleMatch(const std::string& aInfo) {
  if (fLastContextRule)
    fLastContextRule->StoreRuleMatch(aInfo);
  else
    StoreError("Failed to store substitution");
}

void TOTLFDebugData::StoreVariation(const TOpenTypeFeatureVariation* aVariation) {
  fLastVariation = Add<TOTLFDebugVariation>(aVariation);
  // With the cursors cleared, even the same feature pair gets a new node after a variation, and
  // outside a rule no lookup is stored until the next StoreFeature.
  fLastFeature = nullptr;
  fLastLookup = nullptr;
  fLastLookupSub = nullptr;
}

void TOTLFDebugData::StoreVariationSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo) {
  if (fLastVariation) fLastVariation->StoreSubstitution(aFrom, aTo);
}

TOTLFDebugActionSingle* TOTLFDebugData::StoreSingle(const TAbstractFeatureSetObject* aItem, TGlyphContainer* aGlyph,
                                                    const std::string& aInfo, int aIndex) {
  TOTLFDebugLookupSub* sub = CurrentLookupSub();
  // Without a subtable the failure itself is recorded as an error at the current node and null is
  // returned, so callers must test the result. The pair, mark and substitution recorders work the
  // same way.
  if (!sub) {
    StoreError("Failed to store single");
    return nullptr;
  }
  return sub->Add<TOTLFDebugActionSingle>(aItem, aGlyph, aInfo, aIndex);
}

TOTLFDebugActionPair* TOTLFDebugData::StorePair(const TAbstractFeatureSetObject* aItem, TGlyphContainer* aFirst,
                                                TGlyphContainer* aSecond, const std::string& aInfo, int aIndex,
                                                int aNextIndex) {
  TOTLFDebugLookupSub* sub = CurrentLookupSub();
  if (!sub) {
    StoreError("Failed to store pair");
    return nullptr;
  }
  return sub->Add<TOTLFDebugActionPair>(aItem, aFirst, aSecond, aInfo, aIndex, aNextIndex);
}

TOTLFDebugActionMark* TOTLFDebugData::StoreMark(const TGlyphClass* aBase, const TGlyphClass* aMark,
                                                TGlyphContainer* aFirst, TGlyphContainer* aSecond, int aComponentIndex,
                                                const std::string& aInfo, int aIndex, int aNextIndex) {
  TOTLFDebugLookupSub* sub = CurrentLookupSub();
  if (!sub) {
    StoreError("Failed to store mark");
    return nullptr;
  }
  return sub->Add<TOTLFDebugActionMark>(aBase, aMark, aFirst, aSecond, aComponentIndex, aInfo, aIndex, aNextIndex);
}

TOTLFDebugActionSubstitution* TOTLFDebugData::StoreSubstitution(const TGSUBSimpleItem* aItem, TGlyphContainer* aInput,
                                                                TGlyphContainer* aOutput, const std::string& aInputText,
                                                                const std::string& aOutputText, int aIndex) {
  TOTLFDebugLookupSub* sub = CurrentLookupSub();
  if (!sub) {
    StoreError("Failed to store substitution");
    return nullptr;
  }
  return sub->Add<TOTLFDebugActionSubstitution>(aItem, aInput, aOutput, aInputText, aOutputText, aIndex);
}

uint32_t TOTLFDebugData::GetLastFeatureTag() const {
  // Reads the source feature, although the label prefers the target. 0 means that no feature is
  // open or that it has no source.
  return fLastFeature && fLastFeature->fSourceFeature ? fLastFeature->fSourceFeature->fTag : 0;
}

bool TOTLFDebugActionList::Involve(const TOTLFDebugBase* aNode) const {
  // Nodes are compared by number and not by address, so both sides must be numbered and come from
  // the same run: unnumbered nodes all share -1.
  return aNode && std::any_of(begin(), end(), [&](const TOTLFDebugBase* a) { return a->fInternalIndex == aNode->fInternalIndex; });
}

}  // namespace vf
