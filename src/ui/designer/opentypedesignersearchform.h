// TOpenTypeDesignerSearchForm: the designer's "OpenType Explorer", a tool
// window that shows where a glyph or a glyph class is used in the designer's
// copy of the feature set. The search text is a glyph name or "@" and a
// class name; the tree lists the classes holding the glyph and the lookups,
// subtables and items using it (the explorer tree of the layout model). The
// three toggles hide GSUB, GPOS or contextual lookups; focusing a node asks
// the designer to show its item. The window never edits the feature set;
// while hidden it does not rebuild and catches up when shown.
#pragma once

#include <functional>
#include <memory>

#include "foundation/ui/baseform.h"

class QAction;
class QComboBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vf {

class TOTLFExplorerBase;
class TOTLFExplorerRoot;
class TOpenTypeFeatureSet;
class TTrueTypeFontManager;

class TOpenTypeDesignerSearchForm : public TQSBaseForm {
  Q_OBJECT
public:
  // Both references outlive the window.
  TOpenTypeDesignerSearchForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet, TTrueTypeFontManager& aFontManager);
  ~TOpenTypeDesignerSearchForm() override;

  // Jump to the item of a focused node (set by the designer).
  std::function<void(const TOTLFExplorerBase* aNode)> fExplorerDataOnSelectItem;

  // Rebuilds the result while the window is visible.
  void UpdateExplorer();
  void FillExplorer();
  // The three toggles applied to the tree.
  void DoFilter();
  TOTLFExplorerRoot& Explorer() const { return *fOpenTypeExplorer; }
  static const TOTLFExplorerBase* ExplorerNodeOf(const QTreeWidgetItem* aItem);

  QToolBar* tbMain;
  QComboBox* edSearch;
  QAction* acFilterGSUB;
  QAction* acFilterGPOS;
  QAction* acFilterContext;
  QTreeWidget* vstExplorer;

protected:
  void showEvent(QShowEvent* aEvent) override;

private:
  void AddExplorerNode(const TOTLFExplorerBase* aNode, QTreeWidgetItem* aParent);

  TTrueTypeFontManager& fFontManager;
  TOpenTypeFeatureSet& fFeatureSet;
  std::unique_ptr<TOTLFExplorerRoot> fOpenTypeExplorer;
  bool fFilling = false;
  bool fJumping = false;
};

}  // namespace vf
