/*
 * Stores the fonts a scan reports, trimming some of their names and dropping repeated faces, and
 * backs a warning collector that discards its messages. The list owns its items, so a reference
 * from Add or GetGeneralFontInfo ends when that item is erased.
 */
#include "fontdata/fontinfo.h"

#include "foundation/textconv.h"

namespace vf {

std::string TGeneralFontInfoItem::TrimBlanks(std::string_view aValue) { return Trim(aValue); }

TGeneralFontInfoItem& TGeneralFontInfoList::GetGeneralFontInfo(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return *fItems[static_cast<size_t>(aIndex)];
}

TGeneralFontInfoItem& TGeneralFontInfoList::Add() {
  fItems.push_back(std::make_unique<TGeneralFontInfoItem>());
  return *fItems.back();
}

void TGeneralFontInfoList::RemoveFNTDuplicates() {
  // For an empty list, size() - 1 below would wrap round to a huge index.
  if (fItems.size() < 2) return;
  // Going backwards keeps the positions still to be visited in place: for faces A, B, A, position
  // 2 matches 0 and goes, leaving A, B.
  for (size_t index = fItems.size() - 1; index >= 1; --index) {
    const TGeneralFontInfoItem& item = *fItems[index];
    for (size_t earlier = 0; earlier < index; ++earlier) {
      const TGeneralFontInfoItem& e = *fItems[earlier];
      if (e.FontFamilyName() == item.FontFamilyName() && e.Weight == item.Weight && e.Italic == item.Italic) {
        // This destroys the object item refers to, so the inner loop has to stop here.
        fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(index));
        break;
      }
    }
  }
}

namespace {
const std::vector<std::string>& EmptyWarnings() {
  static const std::vector<std::string> warnings;
  return warnings;
}
}  // namespace

void TWarningCollector::Add(const std::string&) {}

void TWarningCollector::AddFmt(std::string_view aMsg, const TFormatArgs& aArgs) { Add(SafeFormat(aMsg, aArgs)); }

void TWarningCollector::Clear() {}

const std::vector<std::string>& TWarningCollector::Warnings() { return EmptyWarnings(); }

}  // namespace vf
