// The "Masters and Layers" tool panel: the font's masters (overview) or the
// masters in which the selected glyph has an outline layer or anchors (glyph
// window), with each master's visible and locked flags, its colour and the
// interpolation issues of the glyph's layer there as letter codes. Clicking a
// row shows that master; the eye, lock and colour cells change the master's
// display flags without selecting the row. The toolbar re-interpolates, adds
// and deletes layers, makes layers compatible and switches the glyph
// editor's compatibility display.
#pragma once

#include <QIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/glyphedit/toolpanels.h"

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace vf {

class TBaseLayer;
class TFrameGlyph;
class TGlyphContainer;
class TGlyphLayerMaster;
class TTrueTypeFontManager;
class TVarTuple;
class TMastersTree;

// One row: a master, the glyph's layer in it (or none) and whether the glyph
// has anchors there.
struct TFontMasterEx {
  TFontMaster* FontMaster = nullptr;
  TGlyphLayerMaster* OutlineLayer = nullptr;
  bool HasAnchors = false;
};

class TFontMastersEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  TFontMasterEx& operator[](int aIndex) const { return *fItems[static_cast<size_t>(aIndex)]; }
  void Clear() { fItems.clear(); }
  // The first row of that master (or whose master's location is aTuple).
  bool FindByMaster(const TBaseLayer* aLayer, TFontMasterEx*& aRow) const;
  bool FindByTuple(const TVarTuple& aTuple, TFontMasterEx*& aRow) const;
  // That master's row, appended when missing.
  TFontMasterEx& ForceByMaster(TFontMaster* aMaster);
  void AddOutline(TGlyphLayerMaster& aOutlineLayer);
  void AddAnchor(TFontMaster* aMaster);

private:
  std::vector<std::unique_ptr<TFontMasterEx>> fItems;
};

// The letter codes of a layer's interpolation issues, in their fixed order
// ("O", "M", "F", "N", "T", then "D", "S", "C", "W", "A").
std::string CompatibilityIssueCodes(TInterpolationIssues aIssues, TInterpolationIssuesExtended aExtended);

class TFrameMasters : public TToolPanelFrame {
  Q_OBJECT
public:
  // The tree's columns.
  enum { kColumnVisible, kColumnName, kColumnIssues, kColumnLocked, kColumnColor, kColumnCount };

  explicit TFrameMasters(QWidget* aParent);
  ~TFrameMasters() override;
  void SetData(TActiveFormInfo& aInfo, TModelChanges aChanges);
  // The tree selection follows the shown layer or location; nothing is sent
  // back.
  void LayerChanged(const TBaseLayerInstance* aLayer);
  void TupleChanged(const TVarTuple& aTuple);
  // The master before or after the selected row (the first row when none is
  // selected), wrapping at the ends; null without rows.
  TFontMaster* LayerChange(TLayerChange aLayerChange);
  // The main window's form: 1 the next, 0 the previous.
  TFontMaster* LayerChange(int aDirection) {
    return LayerChange(aDirection ? TLayerChange::lcNext : TLayerChange::lcPrevious);
  }
  void GlyphSelectionChanged() { UpdateActions(); }
  void StyleChanged() override;
  void UpdateActions();

  // The toolbar's images by name, and the tree's eye, warning and lock
  // images by their index in the shared list.
  void SetImages(const std::function<QIcon(const std::string& aImageName)>& aByName,
                 const std::function<QIcon(int aImageIndex)>& aByIndex) override;

  // The images the eye and lock cells show.
  const QIcon& EyeImage() const { return fEyeImage; }
  const QIcon& LockImage() const { return fLockImage; }
  const TFontMastersEx& Rows() const { return fFontMastersEx; }
  QTreeWidget* Tree() const;
  // The row shown at tree position aNode, null outside the tree.
  TFontMasterEx* RowAt(int aNode) const;
  // The texts of a row's name and issues columns.
  std::string NameText(const TFontMasterEx& aRow) const;
  std::string IssuesText(const TFontMasterEx& aRow) const;
  // A press on the eye (column 0), lock (3) or colour (4) cell of tree
  // position aNode: the flag changes and true is returned (the tree then
  // neither selects nor focuses); false for any other cell.
  bool HandleCellPress(int aNode, int aColumn);

  // The shell's side: showing a master (the menus and panels follow), the
  // compatibility switches, a refresh of the active font, the repaint of
  // the font's windows, the "Add Layer" menu and the colour dialog (true on
  // OK; unset, the platform's dialog asks).
  std::function<void(TFontMaster& aMaster)> OnShowMaster;
  std::function<void(TCompatibilityOption aOption)> OnToggleCompatibility;
  std::function<void()> OnRefreshActiveFont;
  std::function<void()> OnRepaintGlyphWindows;
  std::function<void(QMenu& aMenu)> OnFillAddLayerMenu;
  std::function<bool(TAlphaColor& aColor)> OnPickColor;

  QAction *acMasterInterpolate, *acMasterAddLayer, *acMasterDeleteLayer, *acMasterEditAcrossLayers,
      *acMasterShowCompatibility, *acMasterCompOffset, *acMasterCompShowAllMasters, *acMasterCompShowIncompatible,
      *acMasterCompShowAllConnections, *acMasterMakeCompatible;

private:
  friend class TMastersTree;
  void RebuildRows();
  void SelectionChanged();
  void RunCommand(bool (TTrueTypeFontManager::*aCommand)());
  bool IsVariableFont() const;

  TFontMastersEx fFontMastersEx;
  TUpdateStatus fUpdateStatusVariationCoordinates = TUpdateStatus::usIdle;
  TActiveFormInfo* fActiveFormInfo = nullptr;
  TFrameGlyph* fFrameGlyph = nullptr;
  TTrueTypeFontManager* fFontManager = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  QIcon fEyeImage, fLockImage;
  QToolBar* tbMasters;
  QMenu* fAddLayerMenu;
  QMenu* fCompatibilityMenu;
  TMastersTree* vstMasters;
};

}  // namespace vf
