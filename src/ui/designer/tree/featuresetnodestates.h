// The remembered states of the Scripts and Features views of the feature-set
// tree: which nodes were collapsed (Scripts) or expanded (Features), and which
// node had the focus. Entries refer to feature-set items by identity; the
// items outlive a rebuild of the tree, so an entry finds its node again, and
// an entry whose item was deleted matches nothing.
#pragma once

#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;

class TNodeStateListEntry : public TObjectEx {
public:
  TNodeStateListEntry() = default;
  TNodeStateListEntry(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature,
                      TAbstractFeatureSetLookup* aLookup)
      : fScript(aScript), fLanguage(aLanguage), fFeature(aFeature), fLookup(aLookup) {}
  TOpenTypeFeatureScript* fScript = nullptr;
  TOpenTypeFeatureLanguage* fLanguage = nullptr;
  TOpenTypeFeature* fFeature = nullptr;
  TAbstractFeatureSetLookup* fLookup = nullptr;
};

class TNodeStateList {
public:
  TNodeStateList() : fFocus(std::make_unique<TNodeStateListEntry>()) {}

  // Appends an entry (lookup empty); duplicates are not checked.
  void Add(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature);
  // Some entry has all three references (the lookup is not compared).
  bool Exists(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
              const TOpenTypeFeature* aFeature) const;
  bool IsFocused(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                 const TOpenTypeFeature* aFeature, const TAbstractFeatureSetLookup* aLookup) const;
  void SetFocused(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature,
                  TAbstractFeatureSetLookup* aLookup);
  // Removes the entries; the focus stays.
  void Clear() {
    fItems.clear();
    fIndex.clear();
  }
  int Count() const { return static_cast<int>(fItems.size()); }
  const TNodeStateListEntry& Focus() const { return *fFocus; }

private:
  std::vector<std::unique_ptr<TNodeStateListEntry>> fItems;
  // The entries' three references, so that a rebuild looks each node up at
  // once.
  std::set<std::tuple<const void*, const void*, const void*>> fIndex;
  std::unique_ptr<TNodeStateListEntry> fFocus;
};

}  // namespace vf
