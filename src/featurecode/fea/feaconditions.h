// The named condition sets of FEA text: each a list of conditions over the
// font's variation axes, a range of user-space values per axis, that a
// variation block names to say where its replacement feature applies.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vf {

class TVariationAxis;

struct TCondition {
  TVariationAxis* fAxis = nullptr;  // the font's; not owned
  double fMin = 0, fMax = 0;
};

class TConditionSet {
public:
  explicit TConditionSet(std::string aName) : fName(std::move(aName)) {}
  const std::string& Name() const { return fName; }
  TCondition& Add(TVariationAxis* aAxis, double aMin, double aMax) {
    fConditions.push_back(std::make_unique<TCondition>(TCondition{aAxis, aMin, aMax}));
    return *fConditions.back();
  }
  int Count() const { return static_cast<int>(fConditions.size()); }
  const TCondition& operator[](int aIndex) const { return *fConditions.at(static_cast<size_t>(aIndex)); }

private:
  std::string fName;
  std::vector<std::unique_ptr<TCondition>> fConditions;
};

// The sets in declaration order.
class TConditionSets {
public:
  TConditionSet& Add(const std::string& aName) {
    fItems.push_back(std::make_unique<TConditionSet>(aName));
    return *fItems.back();
  }
  // Exactly that name, letter case included; nullptr when none.
  TConditionSet* FindByName(const std::string& aName) const {
    for (const auto& item : fItems)
      if (item->Name() == aName) return item.get();
    return nullptr;
  }
  int Count() const { return static_cast<int>(fItems.size()); }

private:
  std::vector<std::unique_ptr<TConditionSet>> fItems;
};

}  // namespace vf
