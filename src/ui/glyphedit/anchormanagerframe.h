// The "Anchors" tool panel: the anchors of the selected glyph at the active
// layer (a master or an interpolated location) in a four-column tree (name,
// type, X, Y). The tree selection and the glyph's anchor selection (which the
// glyph editor shows) follow each other; X and Y are edited in place on
// master layers; the toolbar adds, deletes and edits anchors, opens the
// font-wide anchor manager and switches the editor's anchor display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/glyphedit/toolpanels.h"

class QAction;
class QIcon;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace vf {

class TAnchorTree;
class TGlyphContainer;
class TVarAnchorSet;

// One row: an anchor of the glyph by its class, side and component.
struct TAnchorViewEntry {
  int32_t AnchorClassIndex = 0;
  bool Mark = false;
  int32_t ComponentIndex = 0;
};

using TAnchorView = std::vector<TAnchorViewEntry>;

// An in-place coordinate edit waiting to be applied.
struct TChangeAnchor {
  TGlyphContainer* Glyph = nullptr;
  TFontMaster* Master = nullptr;
  int32_t AnchorClassIndex = 0;
  bool Mark = false;
  int32_t ComponentIndex = 0;
  int32_t X = 0;
  int32_t Y = 0;
};

class TAnchorManagerFrame : public TToolPanelFrame {
  Q_OBJECT
public:
  enum { kColumnName, kColumnType, kColumnX, kColumnY, kColumnCount };

  explicit TAnchorManagerFrame(QWidget* aParent);
  ~TAnchorManagerFrame() override;
  // A selection-only change keeps the rows and only selects them anew.
  void SetData(TActiveFormInfo& aInfo, bool aSelectionChangeOnly);
  void StyleChanged() override;
  void UpdateActions();
  void EditAnchorOfFocusedNode();

  const TAnchorView& View() const { return fView; }
  QTreeWidget* Tree() const;
  // The texts of tree position aNode's cell, and its image index.
  std::string NodeText(int aNode, int aColumn) const;
  int NodeImageIndex(int aNode) const;
  // The cell of tree position aNode may be edited in place.
  bool CanEditNode(int aNode, int aColumn) const;
  // An in-place edit ended with aText: a changed integer is applied after
  // the tree finished editing (a queued call); true when one was queued.
  bool NodeEdited(int aNode, int aColumn, const std::string& aText);

  // The main window's "Anchors" and "Lock Anchors" items.
  std::function<void()> OnShowAnchors;
  std::function<void()> OnLockAnchors;

  QAction *acAddAnchor, *acDeleteAnchor, *acEdit, *acAnchorManager, *acAnchorsShow, *acAnchorsLock;

private:
  friend class TAnchorTree;
  void Rebuild(bool aSelectionOnly);
  void Clear();
  void TreeSelectionChanged();
  void ApplyChangeAnchor();
  // The glyph's anchor set and its anchor at the active layer for a row.
  TVarAnchorSet* EntrySet(const TAnchorViewEntry& aEntry) const;
  const TAnchorViewEntry* EntryAt(int aNode) const;
  // The row's anchor at the active base layer (computed there when needed);
  // false when it does not exist.
  struct TShownAnchor {
    int32_t X = 0, Y = 0;
    bool AutoAttached = false;
    bool Referenced = false;
    bool Interpolated = false;
  };
  bool EntryAnchor(const TAnchorViewEntry& aEntry, TShownAnchor& aAnchor) const;
  bool OnMasterLayer() const;
  TFontMaster* ActiveMaster() const;

  TActiveFormInfo* fActiveFormInfo = nullptr;
  int32_t fCurrentCounter = 0;
  TAnchorView fView;
  int32_t fAnchorUpdateCount = 0;
  TChangeAnchor fChangeAnchor;
  QToolBar* tbMain;
  QMenu* pmPopupmenu;
  TAnchorTree* vstAnchors;
};

}  // namespace vf
