/*
 * Builds a tree that shows where a searched glyph or glyph class occurs in the feature set. The
 * root resolves its search text to a glyph or, failing that, to a class, and hands both down
 * through lookup and subtable groups until the subtables add item nodes to the group they receive.
 * Groups are created before it is known whether they will hold a hit, so the pruning step at the
 * end of a rebuild is what removes the fruitless branches. Item nodes store pointers rather than
 * text, and work out their display names from the model whenever they are asked.
 */
#include "layout/featuresetexplorer.h"

#include "foundation/colorhelpers.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "layout/layoutfont.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// The default master's value as the info text ("no change" without one).
std::string DefaultValueInfo(const TGPOSValueLayers& aLayers) {
  const TGPOSValueLayerMasterPrimary* layer = aLayers.DefaultMaster();
  return layer ? layer->fValue.ToInfoString() : TOTGPOSValue().ToInfoString();
}

// A null class becomes an empty string, so a display name keeps its separators even when an item
// has no class.
std::string ClassText(const TGlyphClass* aClass) { return aClass ? aClass->GetDisplayName() : std::string(); }

}  // namespace

// Leaves inherit a plain false from the base class, so a group counts as non-empty as soon as one
// leaf sits at some depth below it.
bool TOTLFExplorerGroup::IsEmpty() const {
  for (const auto& child : fItems)
    if (!child->IsEmpty()) return false;
  return true;
}

void TOTLFExplorerGroup::RemoveUnused() {
  // Counting down matters because erase shifts only the items behind the erased one, and those
  // have been visited. The test comes before the decrement: with 3 items the body sees 2, 1, 0,
  // and the unsigned index is never used after wrapping.
  for (size_t i = fItems.size(); i-- > 0;) {
    // The emptiness test looks through the whole branch, so a lookup group that holds nothing but
    // empty subtable groups goes in one step. Groups that stay can still contain empty children,
    // hence the recursion.
    if (fItems[i]->IsEmpty())
      fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(i));
    else
      fItems[i]->RemoveUnused();
  }
}

void TOTLFExplorerRoot::SetSearchString(const std::string& aValue) { fSearchString = Trim(aValue); }

void TOTLFExplorerRoot::Update() {
  // Old nodes go first, even for a blank search, which therefore leaves an empty tree without an
  // info node.
  Clear();
  if (fSearchString.empty() || !fFeatureSet) return;
  TGlyphContainer* glyph = nullptr;
  if (const ILayoutFont* font = fFeatureSet->fLayoutFont) font->GlyphByName(fSearchString, glyph);
  if (glyph) AddGroup<TOTLFExplorerClasses>()->Find(glyph);
  const TGlyphClass* glyphClass = nullptr;
  // A class is tried only when no glyph has the name, so at most one of the two pointers is set
  // from here on. The text is not empty at this point, so reading its first character is valid;
  // "@caps" looks up "caps".
  if (!glyph && fSearchString[0] == '@') glyphClass = fFeatureSet->fGlyphClasses.GetClassByName(fSearchString.substr(1));
  // This runs even with both pointers null; pruning then leaves nothing and the info node reports
  // that the text was not found.
  AddGroup<TOTLFExplorerLookups>()->Find(glyph, glyphClass);
  RemoveUnused();
  // This is reached with a glyph only if no listed class and no subtable mentions it, since a
  // single class node already keeps the tree from being empty.
  if (fItems.empty())
    AddNode<TOTLFExplorerInfo>(glyph        ? "Glyph not used"
                               : glyphClass ? "Glyph class not used"
                                            : "Search string not found");
}

void TOTLFExplorerClasses::Find(const TGlyphContainer* aGlyph) { fFeatureSet->fGlyphClasses.BuildExplorer(*this, aGlyph); }

void TOTLFExplorerLookups::Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) {
  fFeatureSet->fLookups.ForEach(
      [&](TAbstractFeatureSetLookup& aLookup) { AddGroup<TOTLFExplorerLookup>(&aLookup)->Find(aGlyph, aGlyphClass); });
}

void TOTLFExplorerLookup::Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) {
  fLookup->SubTables().ForEach([&](TAbstractFeatureSetLookupSub& aSub) {
    AddGroup<TOTLFExplorerLookupSub>(&aSub)->Find(aGlyph, aGlyphClass);
  });
}

std::string TOTLFExplorerLookup::DisplayName() const { return fLookup->DisplayName(); }

int TOTLFExplorerLookup::GetIcon() const { return LookupTypeImageIndex(static_cast<int>(fLookup->GetLookupKind())); }

void TOTLFExplorerLookupSub::Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) {
  // The subtable fills this group itself, because only it knows the item type it stores and which
  // lists or classes to search.
  fLookupSub->BuildExplorer(*this, aGlyph, aGlyphClass);
}

std::string TOTLFExplorerLookupSub::DisplayName() const { return fLookupSub->DisplayName(); }

std::string TOTLFExplorerClass::DisplayName() const { return fGlyphClass->GetDisplayName(); }

std::string TOTLFExplorerGSUBSimple::DisplayName() const {
  return fGSUBSimple->Input().Description() + " -> " + fGSUBSimple->Output().Description();
}

std::string TOTLFExplorerGPOSSingle::DisplayName() const {
  return SafeFormat("%s - %s", {ClassText(fGPOSSingle->GlyphClass()), DefaultValueInfo(fGPOSSingle->Layers())});
}

std::string TOTLFExplorerGPOSPair::DisplayName() const {
  // Either class may be null and then shows as empty text, but both layer pointers are
  // dereferenced and have to be set.
  return SafeFormat("%s %s - %s %s", {ClassText(fGPOSPair->fClassFirst), ClassText(fGPOSPair->fClassSecond),
                                      DefaultValueInfo(*fGPOSPair->fLayersFirst),
                                      DefaultValueInfo(*fGPOSPair->fLayersSecond)});
}

std::string TOTLFExplorerContextRule::DisplayName() const {
  return SafeFormat("%s -> Backtrack: %s Input: %s Lookahead: %s",
                    {fContextRule->DisplayName(), fContextRule->fBackTrack.DescriptionRev(),
                     fContextRule->fInput.Description(), fContextRule->fLookAhead.Description()});
}

std::string TOTLFExplorerGPOSXXX::DisplayName() const {
  // The subtable fills one side per node, so a mark class reads "... - Name" and a base class
  // "Name - ...". With neither side set the name is empty.
  if (fGlyphClassSecond) return SafeFormat("... - %s", {fGlyphClassSecond->GetDisplayName()});
  if (fGlyphClassFirst) return SafeFormat("%s - ...", {fGlyphClassFirst->GetDisplayName()});
  return std::string();
}

// The explorer nodes that the class list and the subtable kinds contribute.

void TGlyphClassList::BuildExplorer(TOTLFExplorerGroup& aOTLFExplorerGroup, const TGlyphContainer* aGlyph) const {
  // Single classes are skipped because this group is meant for named classes.
  for (const auto& c : fItems)
    if (!c->IsSingleClass() && c->ContainsGlyph(aGlyph)) aOTLFExplorerGroup.AddNode<TOTLFExplorerClass>(c.get());
}

namespace {

// A node per use: one when the glyph lies in one of the lists, one more when
// the class is one of their members.
template <class Node, class Item>
void AddUses(TOTLFExplorerGroup& aGroup, const Item* aItem, const TGlyphContainer* aGlyph,
             const TGlyphClass* aGlyphClass, std::initializer_list<const TGlyphClassReferenceList*> aLists) {
  // The flags gather hits over all the lists before a node is added. A glyph in both the input and
  // the output of one substitution thus gives one node, not two.
  bool glyphUsed = false, classUsed = false;
  for (const TGlyphClassReferenceList* list : aLists) {
    glyphUsed = glyphUsed || (aGlyph && list->ContainsGlyph(aGlyph));
    classUsed = classUsed || (aGlyphClass && list->Contains(aGlyphClass));
  }
  if (glyphUsed) aGroup.AddNode<Node>(aItem);
  if (classUsed) aGroup.AddNode<Node>(aItem);
}

// The same for the one or two classes of a positioning item.
template <class Node, class Item>
void AddClassUses(TOTLFExplorerGroup& aGroup, const Item* aItem, const TGlyphContainer* aGlyph,
                  const TGlyphClass* aGlyphClass, std::initializer_list<const TGlyphClass*> aClasses) {
  bool glyphUsed = false, classUsed = false;
  for (const TGlyphClass* c : aClasses) {
    glyphUsed = glyphUsed || (aGlyph && c && c->ContainsGlyph(aGlyph));
    // Classes are compared by identity, not by content. The check for a null search class keeps an
    // item's missing class from matching a search that has no class.
    classUsed = classUsed || (aGlyphClass && c == aGlyphClass);
  }
  if (glyphUsed) aGroup.AddNode<Node>(aItem);
  if (classUsed) aGroup.AddNode<Node>(aItem);
}

}  // namespace

void TAbstractGSUBSimpleLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                                 const TGlyphClass* aGlyphClass) {
  // Searching both sides finds a glyph where it is replaced as well as where it is the result.
  for (const auto& item : fItems->Items())
    AddUses<TOTLFExplorerGSUBSimple>(aGroup, item.get(), aGlyph, aGlyphClass, {&item->Input(), &item->Output()});
}

void TGPOSSingleLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                         const TGlyphClass* aGlyphClass) {
  for (const auto& item : fItems->Items())
    AddClassUses<TOTLFExplorerGPOSSingle>(aGroup, item.get(), aGlyph, aGlyphClass, {item->GlyphClass()});
}

void TGPOSPairLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                       const TGlyphClass* aGlyphClass) {
  for (const auto& pair : fItems->Items())
    AddClassUses<TOTLFExplorerGPOSPair>(aGroup, pair.get(), aGlyph, aGlyphClass, {pair->fClassFirst, pair->fClassSecond});
}

void TAbstractContextBaseLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                                  const TGlyphClass* aGlyphClass) {
  for (const auto& rule : fRules.Items())
    AddUses<TOTLFExplorerContextRule>(aGroup, rule.get(), aGlyph, aGlyphClass,
                                      {&rule->fBackTrack, &rule->fInput, &rule->fLookAhead});
}

void TGSUBRevChainingContextLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                                     const TGlyphClass* aGlyphClass) {
  // The subtable has a single rule, which must exist, and contributes one node at most, however
  // many places match.
  const TContextRule& rule = *fRule;
  bool used = false;
  if (aGlyphClass) {
    used = rule.fBackTrack.Contains(aGlyphClass) || rule.fLookAhead.Contains(aGlyphClass);
  } else if (aGlyph) {
    used = rule.fBackTrack.ContainsGlyph(aGlyph) || rule.fLookAhead.ContainsGlyph(aGlyph);
    // For a glyph, the single substitution lookups named by the rule's records are searched too,
    // since the glyph may take part there without being in the backtrack or lookahead.
    for (const auto& record : rule.fSubstTables.Items()) {
      const auto* single = dynamic_cast<const TGSUBSingleLookup*>(record->fTable);
      // The cast gives null for lookups of another kind and for a null table, and both are passed
      // over. Once a use is known the remaining records are skipped.
      if (!single || used) continue;
      // The static cast relies on a single substitution lookup holding only subtables of its own
      // kind.
      for (int i = 0; i < single->SubTables().Count() && !used; ++i)
        used = static_cast<const TGSUBSingleLookupSub&>(*single->SubTables()[i]).IncludesGlyph(aGlyph);
    }
  }
  if (used) aGroup.AddNode<TOTLFExplorerContextRule>(&rule);
}

void TGPOSXXXLookupSub::BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph,
                                      const TGlyphClass* aGlyphClass) {
  // A node per base class that holds the glyph or is the class, then the
  // same for the mark classes.
  for (const bool bases : {true, false}) {
    const TGlyphClassReferenceList& list = bases ? *fBases : *fMarks;
    for (const TGlyphClass* c : list) {
      // Hits are counted per class and not per subtable: a glyph in two base classes and one mark
      // class gives three nodes, the two bases first.
      const int uses = (aGlyph && c->ContainsGlyph(aGlyph) ? 1 : 0) + (aGlyphClass && c == aGlyphClass ? 1 : 0);
      for (int k = 0; k < uses; ++k) {
        // Only the side being walked is filled, which is how DisplayName tells bases from marks.
        // In a search by class alone the glyph field stays null.
        auto* node = aGroup.AddNode<TOTLFExplorerGPOSXXX>();
        (bases ? node->fGlyphClassFirst : node->fGlyphClassSecond) = c;
        (bases ? node->fGlyphFirst : node->fGlyphSecond) = aGlyph;
      }
    }
  }
}

}  // namespace vf
