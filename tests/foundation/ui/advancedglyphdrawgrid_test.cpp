// The draw grid with paint hooks: one paint runs the before hook, the cells
// and the after hook in that order, the cells paint over what the before hook
// left and the after hook over the cells; a focused cell anchors a Shift
// selection; one cell repaints alone. Set VF_GRAB_DRAW_GRID to a folder to
// keep the grid's pictures in the light and the dark palette.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/advancedglyphdrawgrid.h"
#include "foundation/ui/controlhelpers.h"
#include "uitest.h"

namespace vf {
namespace {

constexpr int kCols = 6, kRows = 3, kCell = 36;
const QColor kAccent(0xE0, 0x60, 0x10);

// A character grid as the add-characters dialog draws it: the before hook
// lays a window-coloured ground, each cell an inset tile with its letter, the
// after hook an accent frame around the focused cell.
class CharacterGrid : public testing::Test {
protected:
  void SetUp() override {
    fGrid.SetColCount(kCols);
    fGrid.SetRowCount(kRows);
    fGrid.SetDefaultColWidth(kCell);
    fGrid.SetDefaultRowHeight(kCell);
    fGrid.setShowGrid(false);
    fGrid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid.resize(kCols * kCell + 2 * fGrid.frameWidth(), kRows * kCell + 2 * fGrid.frameWidth());
    fGrid.SetOnBeforePaint([this](TAdvancedGlyphDrawGrid& aGrid, QPainter& aPainter) {
      fEvents.push_back("before");
      aPainter.fillRect(aGrid.viewport()->rect(), aGrid.palette().color(QPalette::Window));
    });
    fGrid.SetOnDrawCell([this](TAdvancedGlyphDrawGrid& aGrid, QPainter& aPainter, int aCol, int aRow,
                               const QRect& aRect, TAdvancedGlyphDrawGrid::TDrawCellState aState) {
      fEvents.push_back("cell");
      const QPalette& palette = aGrid.palette();
      aPainter.fillRect(aRect.adjusted(4, 4, -4, -4),
                        palette.color(aState.fSelected ? QPalette::Highlight : QPalette::Base));
      QFont font = aPainter.font();
      font.setPixelSize(18);
      aPainter.setFont(font);
      aPainter.setPen(palette.color(aState.fSelected ? QPalette::HighlightedText : QPalette::Text));
      DrawTextInRect(aPainter, QString(QChar(u'A' + aRow * kCols + aCol)), Qt::AlignCenter, aRect);
    });
    fGrid.SetOnAfterPaint([this](TAdvancedGlyphDrawGrid& aGrid, QPainter& aPainter) {
      fEvents.push_back("after");
      if (!aGrid.currentIndex().isValid()) return;
      aPainter.setPen(QPen(kAccent, 2));
      aPainter.drawRect(aGrid.visualRect(aGrid.currentIndex()).adjusted(1, 1, -1, -1));
    });
    fGrid.SetFlickerFree(true);
  }

  // The colour at a point of the viewport in a picture of the grid.
  static QColor At(const QImage& aShot, const TAdvancedGlyphDrawGrid& aGrid, QPoint aViewportPoint) {
    const QPoint p = aGrid.viewport()->mapTo(&aGrid, aViewportPoint) * aShot.devicePixelRatio();
    return aShot.pixelColor(p);
  }

  void Keep(const char* aName) {
    if (const char* folder = std::getenv("VF_GRAB_DRAW_GRID"))
      fGrid.grab().save(QString::fromStdString(std::string(folder) + "/" + aName + ".png"));
  }

  void Press(Qt::Key aKey, Qt::KeyboardModifiers aModifiers) {
    QKeyEvent press(QEvent::KeyPress, aKey, aModifiers);
    QApplication::sendEvent(&fGrid, &press);
  }

  std::set<std::pair<int, int>> Selected() const {
    std::set<std::pair<int, int>> cells;
    for (const QModelIndex& i : fGrid.selectionModel()->selectedIndexes()) cells.insert({i.column(), i.row()});
    return cells;
  }

  struct TApplication {
    TApplication() { test::EnsureApplication(); }
  } fApplication;  // before the grid
  TAdvancedGlyphDrawGrid fGrid;
  std::vector<std::string> fEvents;
};

TEST_F(CharacterGrid, HooksPaintBeforeAndAfterTheCells) {
  EXPECT_TRUE(fGrid.FlickerFree());
  EXPECT_FALSE(fGrid.DefaultDrawing());  // turned off with FlickerFree
  EXPECT_FALSE(fGrid.viewport()->autoFillBackground());
  fGrid.doFocusCell(2, 1);
  for (const auto& [name, palette] : {std::pair{"drawgrid_light", QPalette()}, {"drawgrid_dark", test::DarkPalette()}}) {
    fGrid.setPalette(palette);
    fEvents.clear();
    const QImage shot = fGrid.grab().toImage();
    ASSERT_EQ(fEvents.size(), size_t{kCols * kRows + 2}) << name;
    Keep(name);
    EXPECT_EQ(fEvents.front(), "before");
    EXPECT_EQ(fEvents.back(), "after");
    // The ground shows in the margin of a tile, the tile over the ground.
    EXPECT_EQ(At(shot, fGrid, QPoint(2 + 5 * kCell, 2)), palette.color(QPalette::Window)) << name;
    EXPECT_EQ(At(shot, fGrid, QPoint(6 + 5 * kCell, 6)), palette.color(QPalette::Base)) << name;
    // The focused cell is selected and framed by the after hook.
    EXPECT_EQ(At(shot, fGrid, QPoint(2 * kCell + 6, kCell + 6)), palette.color(QPalette::Highlight)) << name;
    EXPECT_EQ(At(shot, fGrid, QPoint(2 * kCell + 1, kCell + kCell / 2)), kAccent) << name;
  }
}

TEST_F(CharacterGrid, AFocusedCellAnchorsTheShiftSelection) {
  fGrid.show();
  fGrid.setFocus();
  fGrid.doFocusCell(2, 1);
  EXPECT_EQ(fGrid.Col(), 2);
  EXPECT_EQ(fGrid.Row(), 1);
  EXPECT_EQ(Selected(), (std::set<std::pair<int, int>>{{2, 1}}));
  Press(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<std::pair<int, int>>{{2, 1}, {3, 1}}));
  EXPECT_EQ(fGrid.Col(), 3);

  // Shift is still held: the focused cell starts a new selection anyway.
  fGrid.doFocusCell(0, 0);
  EXPECT_EQ(Selected(), (std::set<std::pair<int, int>>{{0, 0}}));
  Press(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}}));
  fGrid.doFocusCell(kCols, 0);  // no such cell: nothing changes
  EXPECT_EQ(fGrid.Col(), 0);
  EXPECT_EQ(fGrid.Row(), 1);
}

// Records the regions the viewport is asked to paint.
class TPaintRecorder : public QObject {
public:
  bool eventFilter(QObject*, QEvent* aEvent) override {
    if (aEvent->type() == QEvent::Paint) fRegions.push_back(static_cast<QPaintEvent*>(aEvent)->region());
    return false;
  }
  std::vector<QRegion> fRegions;
};

TEST_F(CharacterGrid, InvalidatingACellRepaintsThatCellAlone) {
  TPaintRecorder recorder;
  fGrid.viewport()->installEventFilter(&recorder);
  fGrid.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  recorder.fRegions.clear();
  fEvents.clear();
  fGrid.doInvalidateCell(4, 2);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_EQ(recorder.fRegions.size(), 1u);
  EXPECT_EQ(recorder.fRegions[0].boundingRect(), fGrid.visualRect(fGrid.model()->index(2, 4)));
  EXPECT_EQ(fEvents, (std::vector<std::string>{"before", "cell", "after"}));
}

}  // namespace
}  // namespace vf
