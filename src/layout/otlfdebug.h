// The shaping debug trace: while a glyph run is shaped every step is
// recorded in a tree that the lookup debugger shows. Per script segment a
// TOTLFDebugData node holds the script and language used, each feature,
// lookup and subtable applied, each context rule and rule match and each
// single, pair, mark or substitution action, with plain, info, hint,
// warning and error messages between them.
//
// Every node made for a run takes the run's next node number, so that the
// debugger can stop at a chosen node (the run's break point) and show which
// steps were processed, which is current and which were ignored. The
// segment's data node is numbered when the feature set starts the segment.
// Each glyph record keeps a non-owning list of the actions that touched it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

// Declarations are enough here, since the nodes hold only raw pointers to these types; the method
// bodies that look inside them are outside the header.
class TGlyphRun;
class TGlyphContainer;
class TOpenTypeFeature;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureVariation;
class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TAbstractFeatureSetObject;
class TContextRule;
class TGlyphClass;
class TGSUBSimpleItem;

// The order matters: TOTLFDebugInfo::DisplayName uses the value as an index into its prefix table,
// so a new type needs a prefix at the same position.
enum class TOTLFDebugMessageType : uint8_t { dmtPlain, dmtInfo, dmtHint, dmtWarning, dmtError };
// bpsNone is also the answer for a node that has no run.
enum class TBreakPointState : uint8_t { bpsNone, bpsProcessed, bpsAtBreakPoint, bpsIgnored };

// The image of OpenType icon n in the shared image list.
constexpr int cOpenTypeIconBase = 180;
// Shared by warnings and errors; the other message types report -1, as the base class does.
constexpr int cWarningIcon = 158;

// A node of the trace tree. Label and icon are worked out when asked for, so the objects a node
// points to have to exist for as long as the trace is displayed.
class TOTLFDebugBase : public TObjectEx {
public:
  // aNumbered: the node takes the run's next node number (when there is a run).
  TOTLFDebugBase(TGlyphRun* aRoot, TOTLFDebugBase* aParent, bool aNumbered = true);
  std::string ClassName() const override { return "TOTLFDebugBase"; }

  virtual std::string DisplayName() const = 0;
  // RemoveUnused and DropIfEmptyLast delete nodes on this answer, so a type that matters even
  // without children has to return false.
  virtual bool IsEmpty() const = 0;
  // Does nothing for leaves; containers override it to prune their children.
  virtual void RemoveUnused() {}
  virtual int GetIcon() const { return -1; }

  // The run decides from fInternalIndex at each call; the node stores no state of its own.
  TBreakPointState BreakPointState() const;
  // The glyph's name in the run's font ("" without either).
  std::string NameOf(const TGlyphContainer* aGlyph) const;

  // Not owned, and null is allowed: numbering, break point state and glyph names each have a path
  // without a run.
  TGlyphRun* fRoot;
  // Not owned. As a rule it is the node that holds this one, but a lookup stored under a rule
  // match points to the context rule instead. The root has none.
  TOTLFDebugBase* fParent;
  int32_t fInternalIndex = -1;
};

// A message leaf. It counts as content, so a message anywhere in the tree keeps the chain of
// containers above it from being pruned.
class TOTLFDebugInfo : public TOTLFDebugBase {
public:
  TOTLFDebugInfo(TGlyphRun* aRoot, TOTLFDebugBase* aParent, std::string aInfo, TOTLFDebugMessageType aType)
      : TOTLFDebugBase(aRoot, aParent), fInfo(std::move(aInfo)), fMessageType(aType) {}
  std::string DisplayName() const override;
  bool IsEmpty() const override { return false; }
  int GetIcon() const override;
  std::string fInfo;
  TOTLFDebugMessageType fMessageType;
};

// A node with children (owned).
class TOTLFDebugActions : public TOTLFDebugBase {
public:
  using TOTLFDebugBase::TOTLFDebugBase;
  bool IsEmpty() const override;
  // Erases nodes without telling holders of pointers to them, so it is meant for a finished trace.
  // Actions, messages and rule matches do not count as empty and survive it; features, lookups,
  // subtables and context rules may go, and the cursors of TOTLFDebugData would then dangle.
  void RemoveUnused() override;

  int Count() const { return static_cast<int>(fActions.size()); }
  // at() throws std::out_of_range for a bad index, including a negative one, which the cast turns
  // into a huge value.
  TOTLFDebugBase* Items(int aIndex) const { return fActions.at(static_cast<size_t>(aIndex)).get(); }
  // aInsert puts the message before the existing children. The returned node stays owned by this
  // one.
  TOTLFDebugInfo* StoreInformation(const std::string& aInfo, TOTLFDebugMessageType aType, bool aInsert = false);
  void StoreRootPlain(const std::string& aInfo) { StoreInformation(aInfo, TOTLFDebugMessageType::dmtPlain); }
  // Destroys the whole subtree; pointers kept elsewhere to its nodes are not reset.
  void Clear() { fActions.clear(); }
  // Every node of the subtree in display order (this node first).
  void Collect(std::vector<const TOTLFDebugBase*>& aNodes) const;
  // The subtree as indented text, one node a line (for the debugger's copy
  // and for tests).
  std::string ToText(int aIndent = 0) const;

  // Passes this node's run and the node itself as the first two arguments, so the constructor of T
  // must begin with those. The result is not an owning pointer, and it stays valid while more
  // children are added, because a growing vector moves the unique_ptrs and not the nodes.
  template <class T, class... TArgs>
  T* Add(TArgs&&... aArgs) {
    auto node = std::make_unique<T>(fRoot, this, std::forward<TArgs>(aArgs)...);
    T* result = node.get();
    fActions.push_back(std::move(node));
    return result;
  }
  void Append(std::unique_ptr<TOTLFDebugBase> aNode);

  // Owned, in display order. Destroying a node destroys everything below it.
  std::vector<std::unique_ptr<TOTLFDebugBase>> fActions;
};

class TOTLFDebugRoot : public TOTLFDebugActions {
public:
  // Without a parent and unnumbered, so its index stays -1 and it uses up no number of the run.
  explicit TOTLFDebugRoot(TGlyphRun* aRoot) : TOTLFDebugActions(aRoot, nullptr, false) {}
  std::string DisplayName() const override { return "Glyph Run"; }
};

// A container with a fixed label, which the segment uses for its message groups.
class TOTLFDebugGeneric : public TOTLFDebugActions {
public:
  TOTLFDebugGeneric(TGlyphRun* aRoot, TOTLFDebugBase* aParent, std::string aName)
      : TOTLFDebugActions(aRoot, aParent), fDisplayName(std::move(aName)) {}
  std::string DisplayName() const override { return fDisplayName; }
  std::string fDisplayName;
};

// Base of the leaf actions. An action is a recorded result, so it is not empty and protects its
// subtable, lookup and feature from pruning.
class TOTLFDebugActionBase : public TOTLFDebugBase {
public:
  using TOTLFDebugBase::TOTLFDebugBase;
  bool IsEmpty() const override { return false; }
};

// An action on one glyph. The glyph's name is looked up when the label is made, not when the
// action is stored.
class TOTLFDebugActionSingle : public TOTLFDebugActionBase {
public:
  TOTLFDebugActionSingle(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TAbstractFeatureSetObject* aItem,
                         TGlyphContainer* aGlyph, std::string aInfo, int aIndex)
      : TOTLFDebugActionBase(aRoot, aParent), fGPOSSingle(aItem), fGlyph(aGlyph), fInfo(std::move(aInfo)), fIndex(aIndex) {}
  std::string DisplayName() const override;
  const TAbstractFeatureSetObject* fGPOSSingle;
  TGlyphContainer* fGlyph;
  // The text after the arrow in the label.
  std::string fInfo;
  int fIndex;
};

// An action on two glyphs. Both positions are stored because OpenType lookup flags can skip glyphs
// in between, so the second is not bound to be at fIndex + 1.
class TOTLFDebugActionPair : public TOTLFDebugActionBase {
public:
  TOTLFDebugActionPair(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TAbstractFeatureSetObject* aItem,
                       TGlyphContainer* aFirst, TGlyphContainer* aSecond, std::string aInfo, int aIndex, int aNextIndex)
      : TOTLFDebugActionBase(aRoot, aParent), fGPOSPair(aItem), fGlyphFirst(aFirst), fGlyphSecond(aSecond),
        fInfo(std::move(aInfo)), fIndex(aIndex), fNextIndex(aNextIndex) {}
  std::string DisplayName() const override;
  const TAbstractFeatureSetObject* fGPOSPair;
  TGlyphContainer* fGlyphFirst;
  TGlyphContainer* fGlyphSecond;
  std::string fInfo;
  int fIndex, fNextIndex;
};

// An action on a base glyph and a mark, or on two marks. The glyph classes are kept beside the
// glyphs, but the label names only the glyphs.
class TOTLFDebugActionMark : public TOTLFDebugActionBase {
public:
  TOTLFDebugActionMark(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TGlyphClass* aBase, const TGlyphClass* aMark,
                       TGlyphContainer* aFirst, TGlyphContainer* aSecond, int aComponentIndex, std::string aInfo,
                       int aIndex, int aNextIndex)
      : TOTLFDebugActionBase(aRoot, aParent), fGroupFirst(aBase), fGroupSecond(aMark), fGlyphFirst(aFirst),
        fGlyphSecond(aSecond), fComponentIndex(aComponentIndex), fInfo(std::move(aInfo)), fIndex(aIndex),
        fNextIndex(aNextIndex) {}
  std::string DisplayName() const override;
  const TGlyphClass* fGroupFirst;
  const TGlyphClass* fGroupSecond;
  TGlyphContainer* fGlyphFirst;
  TGlyphContainer* fGlyphSecond;
  // Shown only when greater than 0; any other value leaves the component out of the label.
  int fComponentIndex;
  std::string fInfo;
  int fIndex, fNextIndex;
};

class TOTLFDebugActionSubstitution : public TOTLFDebugActionBase {
public:
  TOTLFDebugActionSubstitution(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TGSUBSimpleItem* aItem,
                               TGlyphContainer* aInput, TGlyphContainer* aOutput, std::string aInputText,
                               std::string aOutputText, int aIndex)
      : TOTLFDebugActionBase(aRoot, aParent), fGSUBSimpleItem(aItem), fGlyphInput(aInput), fGlyphOutput(aOutput),
        fInput(std::move(aInputText)), fOutput(std::move(aOutputText)), fIndex(aIndex) {}
  std::string DisplayName() const override;
  const TGSUBSimpleItem* fGSUBSimpleItem;
  TGlyphContainer* fGlyphInput;
  TGlyphContainer* fGlyphOutput;
  // The label is built from these texts and not from the glyph pointers, so it shows what was
  // passed in when the action was stored.
  std::string fInput, fOutput;
  int fIndex;
};

// The successful outcome of a context rule and the owner of the lookups stored after it. It counts
// as content even without children, so a rule that matched but changed nothing still shows and
// survives StoreEndContextRule.
class TOTLFDebugActionRuleMatch : public TOTLFDebugActions {
public:
  TOTLFDebugActionRuleMatch(TGlyphRun* aRoot, TOTLFDebugBase* aParent, std::string aInfo)
      : TOTLFDebugActions(aRoot, aParent), fInfo(std::move(aInfo)) {}
  std::string DisplayName() const override { return fInfo; }
  bool IsEmpty() const override { return false; }
  std::string fInfo;
};

// The full type comes after TOTLFDebugContextRule, because its inline methods create rule nodes
// and need that class complete; the types in between get by with this declaration.
class TOTLFDebugLookupSub;

// A lookup, stored under a feature or, within a context rule, under a rule match. Its children are
// the subtables.
class TOTLFDebugLookup : public TOTLFDebugActions {
public:
  TOTLFDebugLookup(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TAbstractFeatureSetLookup* aLookup, int aSequence)
      : TOTLFDebugActions(aRoot, aParent), fLookup(aLookup), fSequence(aSequence) {}
  std::string DisplayName() const override;
  int GetIcon() const override;
  TOTLFDebugLookupSub* StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub);
  const TAbstractFeatureSetLookup* fLookup;
  int fSequence;
};

// One context rule, with its own cursors so that the lookups it triggers leave those of the
// segment alone. The levels below it are match, lookup and subtable, and that subtable can hold
// another rule.
class TOTLFDebugContextRule : public TOTLFDebugActions {
public:
  TOTLFDebugContextRule(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TContextRule* aRule, bool aReverse)
      : TOTLFDebugActions(aRoot, aParent), fFromReverseChainingContextualSingleSubstitutionSubtable(aReverse),
        fContextRule(aRule) {}
  std::string DisplayName() const override;
  // Only after a rule match: the new lookup goes under it.
  TOTLFDebugLookup* StoreLookup(const TAbstractFeatureSetLookup* aLookup, int aSequence);
  // Gives the existing node for a repeat of the current subtable, and null when the rule has no
  // open lookup to put a new one under.
  TOTLFDebugLookupSub* StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub);
  TOTLFDebugActionRuleMatch* StoreRuleMatch(const std::string& aInfo);
  // When set, the label is the fixed word "Rule" and fContextRule is not consulted.
  bool fFromReverseChainingContextualSingleSubstitutionSubtable;
  const TContextRule* fContextRule;
  // These three point into this node's own subtree and own nothing. StoreLookupDone clears the
  // lookup and the subtable but keeps the match, so further lookups can still go under it.
  TOTLFDebugLookup* fLastLookup = nullptr;
  TOTLFDebugLookupSub* fLastLookupSub = nullptr;
  TOTLFDebugActionRuleMatch* fLastRuleMatch = nullptr;
};

// Holds the actions of one subtable and the context rules tried in it. Such a node is often
// short-lived: if nothing was recorded in it, it is dropped when the next subtable of the same
// lookup begins.
class TOTLFDebugLookupSub : public TOTLFDebugActions {
public:
  TOTLFDebugLookupSub(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TAbstractFeatureSetLookupSub* aLookupSub)
      : TOTLFDebugActions(aRoot, aParent), fLookupSub(aLookupSub) {}
  std::string DisplayName() const override;
  TOTLFDebugContextRule* StoreBeginContextRule(const TContextRule* aRule) {
    return Add<TOTLFDebugContextRule>(aRule, false);
  }
  TOTLFDebugContextRule* StoreBeginContextRuleRev(const TContextRule* aRule) {
    return Add<TOTLFDebugContextRule>(aRule, true);
  }
  const TAbstractFeatureSetLookupSub* fLookupSub;
};

// The constructor stores tag warnings as children, so a feature with an unknown or deprecated tag
// is not empty even when none of its lookups did anything.
class TOTLFDebugFeature : public TOTLFDebugActions {
public:
  TOTLFDebugFeature(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TOpenTypeFeature* aSource,
                    const TOpenTypeFeature* aTarget);
  std::string DisplayName() const override;
  int GetIcon() const override { return cOpenTypeIconBase + 2; }
  TOTLFDebugLookup* StoreLookup(const TAbstractFeatureSetLookup* aLookup, int aSequence) {
    return Add<TOTLFDebugLookup>(aLookup, aSequence);
  }
  // Setting a feature checks its tag against the feature table.
  void SetSourceFeature(const TOpenTypeFeature* aFeature);
  void SetTargetFeature(const TOpenTypeFeature* aFeature);
  const TOpenTypeFeature* fSourceFeature = nullptr;
  const TOpenTypeFeature* fTargetFeature = nullptr;

private:
  void CheckTag(const TOpenTypeFeature* aFeature);
};

// Says explicitly that it is not empty: as a container without children it would otherwise be
// pruned, and its variation with it.
class TOTLFDebugVariationSubstitution : public TOTLFDebugActions {
public:
  TOTLFDebugVariationSubstitution(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TOpenTypeFeature* aFrom,
                                  const TOpenTypeFeature* aTo)
      : TOTLFDebugActions(aRoot, aParent), fFeatureFrom(aFrom), fFeatureTo(aTo) {}
  std::string DisplayName() const override;
  bool IsEmpty() const override { return false; }
  const TOpenTypeFeature* fFeatureFrom;
  const TOpenTypeFeature* fFeatureTo;
};

// Holds the feature replacements of one variation. Without any it counts as empty and is pruned.
class TOTLFDebugVariation : public TOTLFDebugActions {
public:
  TOTLFDebugVariation(TGlyphRun* aRoot, TOTLFDebugBase* aParent, const TOpenTypeFeatureVariation* aVariation)
      : TOTLFDebugActions(aRoot, aParent), fVariation(aVariation) {}
  std::string DisplayName() const override;
  TOTLFDebugVariationSubstitution* StoreSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo) {
    return Add<TOTLFDebugVariationSubstitution>(aFrom, aTo);
  }
  const TOpenTypeFeatureVariation* fVariation;
};

// The trace of one script segment; the entry point of the feature set and of
// the segment's own shaping steps.
class TOTLFDebugData : public TOTLFDebugActions {
public:
  TOTLFDebugData(TGlyphRun* aRoot, TOTLFDebugBase* aParent) : TOTLFDebugActions(aRoot, aParent, false) {}
  std::string DisplayName() const override;
  int GetIcon() const override { return cOpenTypeIconBase + 1; }

  // Numbers the node (the feature set begins the segment).
  void Start();
  // Where messages go: the innermost open node, or the segment itself when nothing is open, so the
  // result is not null.
  TOTLFDebugActions* CurrentNode();
  // Where actions and new context rules go; null when no subtable is open.
  TOTLFDebugLookupSub* CurrentLookupSub() const;

  // Either pointer may be null; the label then says that no layout features are available.
  void StoreScriptLanguage(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                           uint32_t aClusterScript);
  // Keeps the current node when the same pair is stored again. Outside a rule, StoreLookup records
  // nothing unless a feature is open.
  void StoreFeature(const TOpenTypeFeature* aSource, const TOpenTypeFeature* aTarget);
  void StoreLookup(const TAbstractFeatureSetLookup* aLookup, int aSequence);
  void StoreLookupSub(const TAbstractFeatureSetLookupSub* aLookupSub);
  void StoreLookupDone();
  // Each begin is to be paired with one StoreEndContextRule, innermost rule first, because the
  // open rule takes over lookups, matches and messages until it ends.
  void StoreBeginContextRule(const TContextRule* aRule, bool aReverse);
  void StoreEndContextRule();
  void StoreRuleMatch(const std::string& aInfo);
  void StoreVariation(const TOpenTypeFeatureVariation* aVariation);
  // Records nothing before the first StoreVariation. Storing features in between does not close
  // the variation.
  void StoreVariationSubstitution(const TOpenTypeFeature* aFrom, const TOpenTypeFeature* aTo);
  TOTLFDebugActionSingle* StoreSingle(const TAbstractFeatureSetObject* aItem, TGlyphContainer* aGlyph,
                                      const std::string& aInfo, int aIndex);
  TOTLFDebugActionPair* StorePair(const TAbstractFeatureSetObject* aItem, TGlyphContainer* aFirst,
                                  TGlyphContainer* aSecond, const std::string& aInfo, int aIndex, int aNextIndex);
  TOTLFDebugActionMark* StoreMark(const TGlyphClass* aBase, const TGlyphClass* aMark, TGlyphContainer* aFirst,
                                  TGlyphContainer* aSecond, int aComponentIndex, const std::string& aInfo, int aIndex,
                                  int aNextIndex);
  TOTLFDebugActionSubstitution* StoreSubstitution(const TGSUBSimpleItem* aItem, TGlyphContainer* aInput,
                                                  TGlyphContainer* aOutput, const std::string& aInputText,
                                                  const std::string& aOutputText, int aIndex);
  void StoreNormalization(const std::string& aInfo) { Group(fNormalization, "Normalization")->StoreRootPlain(aInfo); }
  void StoreInvalidCombiningMarks(const std::string& aInfo) {
    Group(fInvalidCombiningMarks, "Invalid mark combinations")->StoreRootPlain(aInfo);
  }
  void StoreCharacterLevelMirroring(const std::string& aInfo) {
    Group(fCharacterLevelMirroring, "Character Level Mirroring")->StoreRootPlain(aInfo);
  }
  // Goes to the deepest open node, so an error raised while a subtable is applied appears under
  // that subtable and also keeps it from being dropped.
  void StoreError(const std::string& aInfo) { Message(aInfo, TOTLFDebugMessageType::dmtError); }
  void StoreWarning(const std::string& aInfo) { Message(aInfo, TOTLFDebugMessageType::dmtWarning); }
  void StoreInfo(const std::string& aInfo) { Message(aInfo, TOTLFDebugMessageType::dmtInfo); }
  void StorePlain(const std::string& aInfo) { Message(aInfo, TOTLFDebugMessageType::dmtPlain); }
  uint32_t GetLastFeatureTag() const;

  const TOpenTypeFeatureScript* fScript = nullptr;
  const TOpenTypeFeatureLanguage* fLanguage = nullptr;
  uint32_t fClusterScript = 0;
  // Cursors into the owned tree, not owners. Code that removes a node while recording must reset
  // or replace the cursor that points to it, and moving one cursor clears those below it.
  TOTLFDebugFeature* fLastFeature = nullptr;
  TOTLFDebugLookup* fLastLookup = nullptr;
  TOTLFDebugLookupSub* fLastLookupSub = nullptr;
  TOTLFDebugContextRule* fLastContextRule = nullptr;  // the open rule
  TOTLFDebugVariation* fLastVariation = nullptr;
  // The groups stay null until their first message, so a segment without such messages shows no
  // heading for them.
  TOTLFDebugGeneric* fNormalization = nullptr;
  TOTLFDebugGeneric* fInvalidCombiningMarks = nullptr;
  TOTLFDebugGeneric* fCharacterLevelMirroring = nullptr;
  // The rules around the open one, innermost at the back. With rule C inside B inside A, the stack
  // is [A, B] and fLastContextRule is C.
  std::vector<TOTLFDebugContextRule*> fStack;

private:
  TOTLFDebugGeneric* Group(TOTLFDebugGeneric*& aGroup, const char* aName);
  void Message(const std::string& aInfo, TOTLFDebugMessageType aType);
};

// Drops aNode when it is aParent's last child and empty.
void DropIfEmptyLast(TOTLFDebugActions& aParent, TOTLFDebugBase* aNode);

// The debug actions that touched a glyph (not owned). Most glyph records
// never get one (the trace is off): an empty list is one null pointer.
class TOTLFDebugActionList {
public:
  using TList = std::vector<TOTLFDebugBase*>;
  TOTLFDebugActionList() = default;
  // Copies the pointers and not the actions, so both lists name the same nodes. An empty source
  // leaves fList null, so copying an untouched glyph record allocates nothing.
  TOTLFDebugActionList(const TOTLFDebugActionList& aOther)
      : fList(aOther.empty() ? nullptr : std::make_unique<TList>(*aOther.fList)) {}
  TOTLFDebugActionList(TOTLFDebugActionList&&) noexcept = default;
  TOTLFDebugActionList& operator=(const TOTLFDebugActionList& aOther) {
    // The new vector is complete before the old one is released; the self test only saves a
    // needless copy.
    if (this != &aOther) fList = aOther.empty() ? nullptr : std::make_unique<TList>(*aOther.fList);
    return *this;
  }
  TOTLFDebugActionList& operator=(TOTLFDebugActionList&&) noexcept = default;

  bool empty() const { return !fList || fList->empty(); }
  size_t size() const { return fList ? fList->size() : 0; }
  // Needs a non-empty list, and operator[] a valid index: neither checks for a missing vector.
  TOTLFDebugBase* back() const { return fList->back(); }
  TOTLFDebugBase* operator[](size_t aIndex) const { return (*fList)[aIndex]; }
  // Without a vector both begin and end are null, which loops and algorithms take as an empty
  // range.
  TOTLFDebugBase* const* begin() const { return fList ? fList->data() : nullptr; }
  TOTLFDebugBase* const* end() const { return fList ? fList->data() + fList->size() : nullptr; }
  // The vector is made with the first action. Entries must not be null, since Involve dereferences
  // them, while the action recorders of TOTLFDebugData return null on failure.
  void push_back(TOTLFDebugBase* aAction) {
    if (!fList) fList = std::make_unique<TList>();
    fList->push_back(aAction);
  }
  // Releases the vector as well and so returns to the single null pointer; the actions themselves
  // stay with the tree.
  void clear() { fList.reset(); }
  bool Involve(const TOTLFDebugBase* aNode) const;

private:
  std::unique_ptr<TList> fList;
};

}  // namespace vf
