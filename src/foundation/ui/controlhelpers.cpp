/*
 * Independent helpers for painting, tabs, scroll bars, path texts and dialog buttons; they share
 * no state. The scroll functions work on one convention: a range of positions, and a page that
 * must fit into it, so the last allowed position lies a page before the end. Path shortening drops
 * one folder at a time and measures again after each cut.
 */
#include "foundation/ui/controlhelpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace vf {

void DrawTextInRect(QPainter& aPainter, const QString& aText, int aFlags, const QRect& aRect) {
  aPainter.save();
  // Intersecting keeps a narrower clip the caller has set, and restore brings that clip back
  // afterwards.
  aPainter.setClipRect(aRect, Qt::IntersectClip);
  aPainter.drawText(aRect, aFlags, aText);
  aPainter.restore();
}

void SetAllTabsVisible(QTabWidget& aPageControl, bool aVisible) {
  // Hiding the current tab makes Qt move on to another page, so the index is remembered and set
  // again at the end. Without pages it is -1 and nothing is restored.
  const int current = aPageControl.currentIndex();
  for (int k = 0; k < aPageControl.count(); ++k) aPageControl.setTabVisible(k, aVisible);
  aPageControl.tabBar()->setVisible(aVisible);
  if (current >= 0) aPageControl.setCurrentIndex(current);
}

bool IsScreenPointInControl(const QWidget& aControl, const QPoint& aScreenPoint) {
  return aControl.rect().contains(aControl.mapFromGlobal(aScreenPoint));
}

int ClampScrollPosition(int aMin, int aMax, int aPageSize, int aPosition) {
  // With 0 .. 99 and a page of 10 the last position is 99 - 10 + 1 = 90. A page of 0 counts as 1
  // and gives 99; a page of 200 gives -100, which is raised to aMin.
  const int last = std::max(aMin, aMax - std::max(aPageSize, 1) + 1);
  return std::clamp(aPosition, aMin, last);
}

// The bar's maximum is already the last position a page fits.
int ClampScrollPosition(const QScrollBar& aBar, int aPosition) {
  return std::clamp(aPosition, aBar.minimum(), std::max(aBar.minimum(), aBar.maximum()));
}

void SetupScrollBar(QScrollBar& aBar, int aMin, int aMax, int aLargeChange, int aSmallChange, int aPageSize) {
  // Read before the range changes, because setRange would already move the value into the new
  // range.
  const int position = aBar.value();
  aMax = std::max(aMax, aMin);
  // The maximum was raised first, so the upper limit is at least 1 and the clamp is valid. A page
  // of 20 on 0 .. 9 becomes 10.
  aPageSize = std::clamp(aPageSize, 0, aMax - aMin + 1);
  aBar.setSingleStep(aSmallChange);
  aBar.setPageStep(aPageSize > 0 ? aPageSize : std::max(aLargeChange, aSmallChange));
  int newPosition;
  if (aMin == 0 && aMax == 1) {
    aBar.setRange(0, 0);
    aBar.setEnabled(false);
    newPosition = 0;
  } else {
    // Qt's maximum is the last start position, not the last line: 0 .. 99 with a page of 10
    // becomes 0 .. 90.
    aBar.setRange(aMin, std::max(aMin, aMax - std::max(aPageSize, 1) + 1));
    aBar.setEnabled(true);
    newPosition = ClampScrollPosition(aMin, aMax, aPageSize, position);
  }
  aBar.setValue(newPosition);
  aBar.update();
}

namespace {

// Drops the first folder of aDir (which ends with '/'): "/a/b/" becomes
// "/.../b/", ".../b/" becomes ".../", ".../" and "/" become empty.
std::string CutFirstFolder(std::string aDir) {
  // Without this case "/" would come back as "/" and the loop in ShortenPath would not end.
  if (aDir == "/") return {};
  const bool root = !aDir.empty() && aDir.front() == '/';
  if (root) aDir.erase(0, 1);
  // An earlier cut's marker is taken off first; otherwise it would count as the first folder and
  // the text would stop getting shorter.
  if (aDir.starts_with(".../")) aDir.erase(0, 4);
  const size_t slash = aDir.find('/');
  aDir = slash == std::string::npos ? std::string() : ".../" + aDir.substr(slash + 1);
  return root ? "/" + aDir : aDir;
}

}  // namespace

std::string ShortenPath(const std::function<int(const std::string&)>& aTextWidth, int aWidth,
                        const std::string& aPath) {
  const size_t slash = aPath.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : aPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
  std::string result = dir + name;
  while (!dir.empty() && aTextWidth(result) > aWidth) {
    // "/a/b/c.txt" goes through "/.../b/c.txt", "/.../c.txt" and ".../c.txt" to "c.txt", as far as
    // the width demands. The special case drops just the root slash, a step CutFirstFolder would
    // skip by returning "/".
    dir = dir == "/.../" ? ".../" : CutFirstFolder(dir);
    result = dir + name;
  }
  return result;
}

QString ShortenPath(const QFontMetrics& aMetrics, int aWidth, const QString& aPath) {
  const auto width = [&](const std::string& aText) {
    return aMetrics.horizontalAdvance(QString::fromStdString(aText));
  };
  return QString::fromStdString(ShortenPath(width, aWidth, aPath.toStdString()));
}

QPushButton* CreateDialogButton(QWidget* aParent, const QString& aCaption, const char* aName, bool aDefault) {
  auto* button = new QPushButton(aCaption, aParent);
  button->setObjectName(aName);
  button->setDefault(aDefault);
  return button;
}

QHBoxLayout* DialogButtonRow(std::initializer_list<QPushButton*> aButtons) {
  auto* row = new QHBoxLayout;
  // The stretch comes first and takes the spare width, which pushes the buttons to the right. The
  // row has no parent; the caller has to put it into a layout or widget.
  row->addStretch(1);
  for (QPushButton* button : aButtons) row->addWidget(button);
  return row;
}

}  // namespace vf
