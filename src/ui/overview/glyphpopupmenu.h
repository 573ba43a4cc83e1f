// The overview's glyph popup menu: the commands on the selected glyphs (they
// go through the overview's selection helper), the caption kind of the
// cells, and selecting all or none. Its items are enabled when it opens.
#pragma once

#include <QMenu>

#include <functional>

namespace vf {

class TFrameFont;

class TGlyphPopupMenu : public QMenu {
  Q_OBJECT
public:
  explicit TGlyphPopupMenu(TFrameFont& aFrame);

  // The item of that object name (miGlyphCut, miGlyphTag, ...), null for none.
  QAction* Item(const char* aName) const;
  // Enables, checks and names the items for the current selection.
  void UpdateItems();

private:
  QAction* Add(QMenu& aMenu, const char* aName, const QString& aCaption, std::function<void()> aClick);
  TFrameFont& fFrame;
  QMenu* fTagMenu = nullptr;
  QMenu* fCaptionMenu = nullptr;
};

}  // namespace vf
