/*
 * Stores what was found on a component and marks each kind in fFound, so Has can tell a property
 * that was never recorded from one whose value is empty or zero.
 */
#include "foundation/localizationproperties.h"

#include <algorithm>

#include "foundation/rounding.h"

namespace vf {

namespace {

bool WorthTranslating(const std::string& aText) {
  return !aText.empty() && aText != "\xE2\x96\xBE" && aText != "...";
}

}  // namespace

void TLocalizationProperties::AddText(const std::string& aText) {
  if (!WorthTranslating(aText)) return;
  fText = aText;
  fFound.Include(TItemPropertyType::Text);
}

void TLocalizationProperties::AddTextPrompt(const std::string& aText) {
  if (!WorthTranslating(aText)) return;
  fTextPrompt = aText;
  fFound.Include(TItemPropertyType::TextPrompt);
}

void TLocalizationProperties::AddHint(const std::string& aText) {
  if (!WorthTranslating(aText)) return;
  fHint = aText;
  fFound.Include(TItemPropertyType::Hint);
}

// Entries are not filtered as texts are, so an empty one keeps its position in the list.
void TLocalizationProperties::AddItem(const std::string& aText) {
  fItems.push_back(aText);
  fFound.Include(TItemPropertyType::Items);
}

void TLocalizationProperties::AddColumn(const std::string& aText) {
  fColumns.push_back(aText);
  fFound.Include(TItemPropertyType::Columns);
}

// Replaces the list, including entries added by AddItem before.
void TLocalizationProperties::AddItems(const std::vector<std::string>& aItems) {
  fItems = aItems;
  fFound.Include(TItemPropertyType::Items);
}

void TLocalizationProperties::AddSize(int aHeight, int aWidth, double aScaleFactor) {
  // Written as a negation so that NaN, like zero and negatives, falls back to 1.
  if (!(aScaleFactor > 0)) aScaleFactor = 1;
  // A width of 150 at scale 1.5 is stored as 100; negatives become 0 before the unsigned cast
  // could wrap them.
  fWidth = static_cast<uint32_t>(std::max<int64_t>(0, Round(aWidth / aScaleFactor)));
  fHeight = static_cast<uint32_t>(std::max<int64_t>(0, Round(aHeight / aScaleFactor)));
  fFound.Include(TItemPropertyType::Size);
}

}  // namespace vf
