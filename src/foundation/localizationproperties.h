// What collecting found on one user-interface component: its texts, list
// entries and size, for the translator tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/translationfiles.h"

namespace vf {

struct TLocalizationProperties {
  TItemPropertyTypes fFound;
  uint32_t fWidth = 0;  // at 96 dots per inch
  uint32_t fHeight = 0;
  std::string fText;
  std::string fTextPrompt;
  std::string fHint;
  std::vector<std::string> fItems;
  std::vector<std::string> fColumns;

  // Record a text unless it is empty, "▾" or "..." (no text worth translating).
  void AddText(const std::string& aText);
  void AddTextPrompt(const std::string& aText);
  void AddHint(const std::string& aText);
  void AddItem(const std::string& aText);
  void AddColumn(const std::string& aText);
  void AddItems(const std::vector<std::string>& aItems);
  // Records the size divided by the component's scale factor, rounded.
  void AddSize(int aHeight, int aWidth, double aScaleFactor);
  void AddWordWrap() { fFound.Include(TItemPropertyType::WordWrap); }
  bool Has(TItemPropertyType aType) const { return fFound.Contains(aType); }
};

}  // namespace vf
