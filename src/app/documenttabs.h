// The main window's tab bar of open font and glyph windows: tabs painted in
// the theme's three tab styles (active, inactive, under the mouse), and a
// frame in the glyph's tag colour around the tab of a glyph window whose glyph
// carries a tag.
#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace vf {

// The colours of the tabs: text, and the start and end of each style's
// gradient (0 the tabs not active, 1 the active tab, 2 the tab under the
// mouse).
struct TDocumentTabColours {
  QColor fFont;
  QColor fStart[3];
  QColor fStop[3];
};

// The end of a tab gradient that starts at aStart: 8 brighter for a dark
// start (luminance at most 128), 8 darker for a light one.
QColor DocumentTabGradientStop(const QColor& aStart);
// The tab colours of a theme's palette: text the button text; gradients
// starting at the button shadow (the palette's mid tone) for the tabs not
// active, the button face for the active tab and the button highlight for
// the tab under the mouse.
TDocumentTabColours DocumentTabColoursFromPalette(const QPalette& aPalette);

class TDocumentTabBar : public QTabBar {
  Q_OBJECT
public:
  explicit TDocumentTabBar(QWidget* aParent = nullptr);

  void SetColours(const TDocumentTabColours& aColours);
  const TDocumentTabColours& Colours() const { return fColours; }
  // The tag colour of tab aIndex, or an invalid colour for no frame.
  std::function<QColor(int aIndex)> fTabFrameColour;

protected:
  void paintEvent(QPaintEvent* aEvent) override;

private:
  TDocumentTabColours fColours;
  bool fHasColours = false;
};

class TDocumentTabs : public QTabWidget {
  Q_OBJECT
public:
  explicit TDocumentTabs(QWidget* aParent = nullptr);
  TDocumentTabBar* DocumentTabBar() const { return fTabBar; }

private:
  TDocumentTabBar* fTabBar;
};

}  // namespace vf
