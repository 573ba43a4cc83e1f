// The overview's left pane: the category tree of one font with each
// category's name, count or progress, icon and (for tags) the tag colour.
// Focusing a category asks the overview to show it. The frame owns the
// category manager, keeps the branches the user collapsed in the settings
// (OverviewColCat: their display names, so the state belongs to one
// interface language), offers a popup for Unicode blocks, and accepts drops:
// font files, and glyphs from the overview's list onto export, tag and
// OpenType class categories.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QIcon;
class QMenu;
class QMimeData;
class QModelIndex;
class QTreeView;

namespace vf {

class TAbstractCategory;
class TCategoryManager;
class TCategoryTreeModel;
class TCategoryTreeView;
class TFontContainer;
class TGlyphContainer;
class TFontOverViewFrmSelectionHelper;
class TFrameCategory;

enum class TCategoryPopupAction : uint8_t { cpaAddCharacters, cpaCompleteCategory };

using TOnCategoryChange = std::function<void(TFrameCategory& aSender, TAbstractCategory& aNewCat)>;
using TOnCategoryPopupInit = std::function<void(TFrameCategory& aSender, TAbstractCategory& aCat,
                                                TCategoryPopupAction aPopupAction, bool& aEnabled)>;
using TOnCategoryPopupClick =
    std::function<void(TFrameCategory& aSender, TAbstractCategory& aCat, TCategoryPopupAction aPopupAction)>;

// What the frame needs of its overview window for glyph drops.
class ICategoryFrameOwner {
public:
  virtual ~ICategoryFrameOwner() = default;
  // The overview's glyph list is dragging its cells.
  virtual bool GlyphListDragging() const = 0;
  virtual TFontOverViewFrmSelectionHelper* CategorySelectionHelper() const = 0;
};

// The collapsed branches as stored: sorted, joined by "|"; a name holding a
// blank, a double quote or "|" is quoted with inner quotes doubled. Reading
// splits at "|" and at blanks outside quotes.
std::string CollapsedCategoriesText(const std::set<std::string>& aNames);
std::set<std::string> ReadCollapsedCategories(const std::string& aText);

class TFrameCategory : public QWidget {
  Q_OBJECT
public:
  // Below this right edge of a row the counts are not drawn.
  static constexpr int kProgressMinRight = 151;

  explicit TFrameCategory(QWidget* aOwner = nullptr);
  ~TFrameCategory() override;

  // Builds the tree from the catalogue.
  void Initialize();
  void RecalculateCategories(TFontContainer& aFontContainer, bool aFull);
  // The outline recalculation after only aGlyphs changed. When the focused
  // category stays shown it is selected again and returned, not executed
  // (the caller decides whether its glyphs changed); otherwise aBeforeShow
  // runs, the tree moves on as RecalculateCategories does, executing the
  // category it shows then, and nullptr is returned.
  TAbstractCategory* RecalculateCategoriesForChangedGlyphs(TFontContainer& aFontContainer,
                                                          const std::vector<TGlyphContainer*>& aGlyphs,
                                                          const std::function<void()>& aBeforeShow);
  TAbstractCategory* GetSelectedCategory() const;
  // The first top-level all-glyphs category.
  TAbstractCategory* GetGlyphsCategory() const;
  void ReinitDPIAwareness(int aCurrentPPI);
  void StyleChanged();

  TCategoryManager& CategoryManager() const { return *fCatMgr; }
  QTreeView& Tree() const;
  void SetOwnerFrame(ICategoryFrameOwner* aOwner) { fOwnerFrame = aOwner; }
  const std::set<std::string>& Collapsed() const { return fCollapsed; }

  // The tree row of a category (invalid for virtual ones); whether it shows.
  QModelIndex IndexOfCategory(const TAbstractCategory& aCategory) const;
  bool CategoryShown(const TAbstractCategory& aCategory) const;
  // The category under a point of the tree's viewport, null for none.
  TAbstractCategory* CategoryAt(const QPoint& aPos) const;
  // Focuses and selects the category's row (running the focus change).
  void FocusCategory(TAbstractCategory& aCategory);

  // Drops: whether the data may be dropped on aTarget (null: no row), and
  // the drop itself; true when it was used.
  bool AcceptsDrop(const QMimeData& aData, TAbstractCategory* aTarget) const;
  bool DropData(const QMimeData& aData, TAbstractCategory* aTarget);

  // The category icons by their index in the program's image list (159 +
  // the icon kind, 199 for none); the shell sets the provider.
  static void SetIconProvider(std::function<QIcon(int aIndex)> aProvider);
  static int IconIndexOf(const TAbstractCategory& aCategory);

  // The popup menu of the tree; its two actions in order.
  QMenu& CategoryPopup() const { return *fPopup; }

  TOnCategoryChange OnCatChange;
  TOnCategoryPopupInit OnCategoryPopupInit;
  TOnCategoryPopupClick OnCategoryPopupClick;
  // The dropped files (no sender).
  TDragFontFiles DragFontFiles;

private:
  friend class TCategoryTreeView;
  void BuildTreeView();
  void UpdateTreeVisibility();
  void StoreColCat();
  void FocusChanged(const QModelIndex& aCurrent);
  void CategoryRequest(TAbstractCategory& aCategory);
  void PopupAboutToShow();
  void PopupClicked(TCategoryPopupAction aAction);
  // The next, else the previous visible sibling, else the default node.
  QModelIndex ReplacementOf(const QModelIndex& aIndex) const;
  void SelectAndFocus(const QModelIndex& aIndex);
  // After a recalculation: the category that was focused when still shown,
  // else its replacement (the first one's without a focus), selected and
  // focused, which executes it.
  void ShowAfterRecalculation(const QModelIndex& aFocused);

  std::unique_ptr<TCategoryManager> fCatMgr;
  TCategoryTreeModel* fModel = nullptr;
  TCategoryTreeView* fTree = nullptr;
  QMenu* fPopup = nullptr;
  TAbstractCategory* fDefaultCategory = nullptr;
  std::set<std::string> fCollapsed;
  bool fSkipStoreColCat = true;
  ICategoryFrameOwner* fOwnerFrame = nullptr;
};

}  // namespace vf
