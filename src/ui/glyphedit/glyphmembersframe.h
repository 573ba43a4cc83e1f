// The glyph members panel: the colour layers of the selected glyph, the
// top-most first, in a glyph list. Selecting items selects the colour layers
// in the glyph (and so in the glyph editor); the toolbar and the popup menu
// add, delete and reorder members through the font controller.
#pragma once

#include <memory>

#include "ui/glyphedit/toolpanels.h"
#include "ui/overview/glyphlistview.h"

class QAction;
class QMenu;
class QToolBar;

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TResultSet;
enum class TOpenContours : uint8_t;

// The rows of a glyph's colour layers, from the last (top-most) to the first.
class TGlyphMemberCategory {
public:
  void Execute(TResultSet& aResultSet, TFontContainer* aFontContainer, TGlyphContainer* aGlyph);
  TGlyphContainer* fGlyph = nullptr;
};

class TGlyphMemberListView : public TGlyphListView {
  Q_OBJECT
public:
  explicit TGlyphMemberListView(QWidget* aParent = nullptr);
  void NoFont();
  void SetGlyph(TFontContainer* aFontContainer, TOpenContours aOpenContours, TGlyphContainer* aGlyph);
  void SelectFromGlyph();
  void SyncSelectionToGlyph();
  TGlyphContainer* Glyph() const { return fGlyph; }

private:
  TGlyphContainer* fGlyph = nullptr;
  TGlyphMemberCategory fCategory;
  bool fSelectionUpdating = false;
};

class TFrameGlyphMembers : public TToolPanelFrame {
  Q_OBJECT
public:
  explicit TFrameGlyphMembers(QWidget* aParent);
  void SetData(TActiveFormInfo& aInfo);
  void StyleChanged() override;
  void UpdateButtons();
  TGlyphMemberListView& ListView() const { return *fListView; }

  QAction *acAddMember, *acDeleteMember, *acMoveUp, *acMoveDown;

private:
  QToolBar* tbMain;
  QMenu* pmPopupMenu;
  TGlyphMemberListView* fListView;
  TActiveFormInfo* fActiveFormInfo = nullptr;
  TGlyphContainer* fGlyph = nullptr;
};

}  // namespace vf
