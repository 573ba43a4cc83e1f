// Find first, last, next and previous and List for one overview: the item
// search walks the glyph list from the selection and selects the first item
// whose glyph the query includes; List shows every match in the tree's
// search category. A failed Find next (previous) offers to restart from the
// beginning (end).
//
// Also the process-wide special folders, each with a trailing slash, filled
// once at start-up from the desktop's standard locations.
#pragma once

#include <functional>
#include <string>

#include "foundation/objectex.h"
#include "ui/overview/searchquery.h"

class QWidget;

namespace vf {

class TAllGlyphCategory;
class TFontContainer;
class TFrameCategory;
class TGlyphListView;
class TFontOverViewFrmSearchHelper;

using TOnSearchQueryChanged = std::function<void(TFontOverViewFrmSearchHelper& aSender)>;

// What the search needs of its overview window.
struct TSearchOverview {
  TFrameCategory* fFrameCategory = nullptr;
  TGlyphListView* fListView = nullptr;
  TFontContainer* fFontContainer = nullptr;
};

class TFontOverViewFrmSearchHelper : public TObjectEx {
public:
  // The overview's tree must hold a search category; raises otherwise.
  explicit TFontOverViewFrmSearchHelper(const TSearchOverview& aOverview);
  std::string ClassName() const override { return "TFontOverViewFrmSearchHelper"; }

  void Find(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags, TSearchScope aScope,
            TSearchPerformAction aAction);

  const std::string& ActiveQuery() const { return fSearchCat->ActiveQuery(); }
  TSearchFlags ActiveFlags() const { return fSearchCat->ActiveFlags(); }
  TSearchFields ActiveFields() const { return fSearchCat->ActiveFields(); }
  TSearchCategory& SearchCategory() const { return *fSearchCat; }
  TOnSearchQueryChanged OnQueryChanged;

  // The restart question (Yes: true) and the not-found message; by default
  // message boxes over the list's window.
  std::function<bool(const std::string& aText)> fConfirm;
  std::function<void(const std::string& aText)> fInform;

private:
  // True when an item was found and selected.
  bool FindItem(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags, TSearchScope aScope,
                TSearchPerformAction aAction);

  TSearchOverview fFrame;
  TSearchCategory* fSearchCat = nullptr;
  TAllGlyphCategory* fAllGlyphsCat = nullptr;
};

// The special folders, each ending in "/".
struct TSpecialFolders {
  std::string fCommonAppData, fSystem, fDesktop, fDocuments, fProgramFiles, fDocuments2;
};
const TSpecialFolders& SpecialFolders();
// Fills them from the standard locations (the application object must exist).
void InitSpecialFolders();
void ClearSpecialFolders();

}  // namespace vf
