// The feature-set explorer: a tree of where one glyph or one glyph class is
// used in the layout model, for the designer's search window.
//
// TOTLFExplorerRoot::Update builds it from the search text (a glyph name, or
// "@" and a class name): a "Glyph Classes" group with the named classes that
// hold the glyph, and a "Lookups" group with a group per lookup and per
// subtable, under which each subtable kind adds one item node per item that
// uses the glyph or the class (TAbstractFeatureSetLookupSub::BuildExplorer).
// Branches that end in no leaf are pruned; an empty result gets one info node.
//
// Nodes point into the feature set and own nothing there: rebuild or clear
// the tree before the feature set changes what they point at.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TFontContainer;
class TOpenTypeFeatureSet;
class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TGlyphClass;
class TGlyphContainer;
class TGSUBSimpleItem;
class TGPOSSingle;
class TGPOSPair;
class TContextRule;

class TOTLFExplorerBase : public TObjectEx {
public:
  explicit TOTLFExplorerBase(TOTLFExplorerBase* aParent) : fParent(aParent) {}

  TOTLFExplorerBase* fParent;  // not owned
  TOTLFExplorerBase* Parent() const { return fParent; }

  virtual std::string DisplayName() const = 0;
  virtual bool IsEmpty() const { return false; }
  virtual void RemoveUnused() {}
  // The image index of the node's icon; -1 for none.
  virtual int GetIcon() const { return -1; }
};

using TOTLFExplorerBases = std::vector<std::unique_ptr<TOTLFExplorerBase>>;

class TOTLFExplorerGroup : public TOTLFExplorerBase {
public:
  TOTLFExplorerGroup(TFontContainer* aFontContainer, TOpenTypeFeatureSet* aFeatureSet, TOTLFExplorerBase* aParent)
      : TOTLFExplorerBase(aParent), fFontContainer(aFontContainer), fFeatureSet(aFeatureSet) {}

  TOTLFExplorerBases fItems;
  TFontContainer* fFontContainer;     // not owned
  TOpenTypeFeatureSet* fFeatureSet;  // not owned

  const TOTLFExplorerBases& Items() const { return fItems; }
  int Count() const { return static_cast<int>(fItems.size()); }
  TOTLFExplorerBase* operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)).get(); }
  void Clear() { fItems.clear(); }

  // A new leaf or item node under this group.
  template <class Node, class... Args>
  Node* AddNode(Args&&... aArgs) {
    auto node = std::make_unique<Node>(std::forward<Args>(aArgs)..., this);
    Node* result = node.get();
    fItems.push_back(std::move(node));
    return result;
  }
  // A new group node under this group, seeing the same font and feature set.
  template <class Group, class... Args>
  Group* AddGroup(Args&&... aArgs) {
    auto group = std::make_unique<Group>(fFontContainer, fFeatureSet, std::forward<Args>(aArgs)..., this);
    Group* result = group.get();
    fItems.push_back(std::move(group));
    return result;
  }

  // Empty when every child is empty (also without children).
  bool IsEmpty() const override;
  // Deletes the empty children, last to first, and prunes the others.
  void RemoveUnused() override;
};

// An item node: the designer jumps to the item it points at.
class TOTLFExplorerAction : public TOTLFExplorerBase {
public:
  using TOTLFExplorerBase::TOTLFExplorerBase;
};

class TOTLFExplorerRoot : public TOTLFExplorerGroup {
public:
  using TOTLFExplorerGroup::TOTLFExplorerGroup;
  TOTLFExplorerRoot(TFontContainer* aFontContainer, TOpenTypeFeatureSet* aFeatureSet)
      : TOTLFExplorerGroup(aFontContainer, aFeatureSet, nullptr) {}

  std::string fSearchString;
  const std::string& SearchString() const { return fSearchString; }
  // Stored without surrounding blanks.
  void SetSearchString(const std::string& aValue);

  // The tree rebuilt for the search string.
  void Update();
  std::string DisplayName() const override { return "Root"; }
};

class TOTLFExplorerClasses : public TOTLFExplorerGroup {
public:
  using TOTLFExplorerGroup::TOTLFExplorerGroup;
  // One class node per named class that holds the glyph.
  void Find(const TGlyphContainer* aGlyph);
  std::string DisplayName() const override { return "Glyph Classes"; }
};

class TOTLFExplorerLookups : public TOTLFExplorerGroup {
public:
  using TOTLFExplorerGroup::TOTLFExplorerGroup;
  // A lookup group per lookup; either argument may be nil.
  void Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass);
  std::string DisplayName() const override { return "Lookups"; }
};

class TOTLFExplorerLookup : public TOTLFExplorerGroup {
public:
  TOTLFExplorerLookup(TFontContainer* aFontContainer, TOpenTypeFeatureSet* aFeatureSet,
                      TAbstractFeatureSetLookup* aLookup, TOTLFExplorerBase* aParent)
      : TOTLFExplorerGroup(aFontContainer, aFeatureSet, aParent), fLookup(aLookup) {}

  TAbstractFeatureSetLookup* fLookup;  // not owned
  // A subtable group per subtable, filled by the subtable.
  void Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass);
  std::string DisplayName() const override;
  int GetIcon() const override;
};

class TOTLFExplorerLookupSub : public TOTLFExplorerGroup {
public:
  TOTLFExplorerLookupSub(TFontContainer* aFontContainer, TOpenTypeFeatureSet* aFeatureSet,
                         TAbstractFeatureSetLookupSub* aLookupSub, TOTLFExplorerBase* aParent)
      : TOTLFExplorerGroup(aFontContainer, aFeatureSet, aParent), fLookupSub(aLookupSub) {}

  TAbstractFeatureSetLookupSub* fLookupSub;  // not owned
  void Find(const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass);
  std::string DisplayName() const override;
};

class TOTLFExplorerClass : public TOTLFExplorerBase {
public:
  TOTLFExplorerClass(const TGlyphClass* aGlyphClass, TOTLFExplorerBase* aParent)
      : TOTLFExplorerBase(aParent), fGlyphClass(aGlyphClass) {}
  const TGlyphClass* fGlyphClass;  // not owned
  std::string DisplayName() const override;
};

class TOTLFExplorerInfo : public TOTLFExplorerBase {
public:
  TOTLFExplorerInfo(std::string aInfo, TOTLFExplorerBase* aParent)
      : TOTLFExplorerBase(aParent), fInfo(std::move(aInfo)) {}
  std::string fInfo;
  std::string DisplayName() const override { return "Info: " + fInfo; }
};

class TOTLFExplorerGSUBSimple : public TOTLFExplorerAction {
public:
  TOTLFExplorerGSUBSimple(const TGSUBSimpleItem* aItem, TOTLFExplorerBase* aParent)
      : TOTLFExplorerAction(aParent), fGSUBSimple(aItem) {}
  const TGSUBSimpleItem* fGSUBSimple;  // not owned
  std::string DisplayName() const override;
};

class TOTLFExplorerGPOSSingle : public TOTLFExplorerAction {
public:
  TOTLFExplorerGPOSSingle(const TGPOSSingle* aItem, TOTLFExplorerBase* aParent)
      : TOTLFExplorerAction(aParent), fGPOSSingle(aItem) {}
  const TGPOSSingle* fGPOSSingle;  // not owned
  std::string DisplayName() const override;
};

class TOTLFExplorerGPOSPair : public TOTLFExplorerAction {
public:
  TOTLFExplorerGPOSPair(const TGPOSPair* aItem, TOTLFExplorerBase* aParent)
      : TOTLFExplorerAction(aParent), fGPOSPair(aItem) {}
  const TGPOSPair* fGPOSPair;  // not owned
  std::string DisplayName() const override;
};

class TOTLFExplorerContextRule : public TOTLFExplorerAction {
public:
  TOTLFExplorerContextRule(const TContextRule* aRule, TOTLFExplorerBase* aParent)
      : TOTLFExplorerAction(aParent), fContextRule(aRule) {}
  const TContextRule* fContextRule;  // not owned
  std::string DisplayName() const override;
};

// An item of a mark or cursive attachment: a first (base) and a second
// (mark) side, each a class and the glyph searched for.
class TOTLFExplorerGPOSXXX : public TOTLFExplorerAction {
public:
  using TOTLFExplorerAction::TOTLFExplorerAction;
  const TGlyphClass* fGlyphClassFirst = nullptr;
  const TGlyphContainer* fGlyphFirst = nullptr;
  const TGlyphClass* fGlyphClassSecond = nullptr;
  const TGlyphContainer* fGlyphSecond = nullptr;
  std::string DisplayName() const override;
};

}  // namespace vf
