// The glyph list under the offscreen platform: cell sizes and zooming, the
// painted cells against FreeType's rendering of the same glyphs, captions,
// marks, grid lines and tag bars, samples for missing glyphs, hints, the
// selection bracket, result-set hand-over and dragging, and the read-only
// sample list with good and bad font files.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/garbagecollector.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "platform/fontfaces.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/glyphlistpainter.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf {
namespace {

QApplication& GlyphListApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "test_ui_overview";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

void LoadGlyphListReferenceData() {
  static const bool loaded = [] {
    RegisterLayoutServices();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    return true;
  }();
  (void)loaded;
}

const char* const kGlyphListDejaVu = "truetype/dejavu/DejaVuSans.ttf";
const char* const kGlyphListCantarell = "opentype/cantarell/Cantarell-Regular.otf";

std::unique_ptr<TResultSet> GlyphListAllGlyphs(TFontContainer& aFont) {
  auto set = std::make_unique<TResultSet>();
  TAllGlyphCategory category(nullptr, nullptr);
  category.Execute(*set, aFont);
  return set;
}

int GlyphListItemOfGlyph(const TGlyphListView& aList, int32_t aGlyphIndex) {
  for (int i = 0; i < aList.ItemCount(); ++i)
    if (aList.Row(i)->GlyphIndex() == aGlyphIndex) return i;
  return -1;
}

// One cell painted into an image one pixel larger on every side (the grid
// lines reach there), on the list's base colour.
QImage GlyphListCell(TGlyphListView& aList, int aItem, bool aFirstColumn) {
  const QSize cell = aList.CellSize();
  QImage image(cell + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
  image.fill(aList.palette().color(QPalette::Base));
  QPainter painter(&image);
  aList.Painter().ItemImageDraw(painter, QRect(1, 1, cell.width(), cell.height()), aItem, aFirstColumn);
  return image;
}

QPalette GlyphListDarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Dark, QColor(20, 20, 20));
  p.setColor(QPalette::Mid, QColor(80, 80, 80));
  p.setColor(QPalette::Highlight, QColor(38, 79, 120));
  p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  return p;
}

class GlyphList : public ::testing::Test {
protected:
  // Before any widget: the application and the drawing engine.
  struct TGlyphListAppGuard {
    TGlyphListAppGuard() {
      GlyphListApplication();
      InstallQtDrawing();
      LoadGlyphListReferenceData();
    }
  } fAppGuard;
  // DejaVu Sans in fFont, all its glyphs in fList.
  bool LoadDejaVu() {
    const std::string path = test::SystemFont(kGlyphListDejaVu);
    if (path.empty()) return false;
    TOpenTypeImporter(fFont).ImportFromFile(path);
    fList.AssignFont(&fFont);
    fList.SetResultSet(GlyphListAllGlyphs(fFont));
    return true;
  }
  TFontContainer fFont;
  TGlyphListView fList;
};

void SendGlyphListWheel(QWidget& aWidget, int aDelta, Qt::KeyboardModifiers aModifiers) {
  QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, aDelta), Qt::NoButton, aModifiers,
                    Qt::NoScrollPhase, false);
  auto* area = qobject_cast<QAbstractScrollArea*>(&aWidget);
  QApplication::sendEvent(area ? area->viewport() : &aWidget, &event);
}

bool SendGlyphListKey(QWidget& aWidget, int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier, const QString& aText = {}) {
  QKeyEvent event(QEvent::KeyPress, aKey, aModifiers, aText);
  QApplication::sendEvent(&aWidget, &event);
  return event.isAccepted();
}

TEST_F(GlyphList, CellSizeFollowsZoomAndZoomKeepsOrResetsIt) {
  ASSERT_EQ(fList.PPI(), 96) << "the offscreen platform answers 96 PPI";
  fList.SetCaptionsVisible(false);
  EXPECT_EQ(fList.CellSize(), QSize(84, 94));  // from 84.25 and 94.15
  struct TClamp {
    int Set, Expected;
  };
  for (const TClamp& c : {TClamp{5, 12}, TClamp{500, 128}, TClamp{48, 48}}) {
    fList.SetFontZoomFactor(c.Set);
    EXPECT_EQ(fList.FontZoomFactor(), c.Expected) << c.Set;
  }
  int zoomChanges = 0;
  fList.OnZoomChanged = [&](TGlyphListView&) { ++zoomChanges; };
  // Ctrl+wheel grows cells and glyphs together.
  SendGlyphListWheel(fList, 120, Qt::ControlModifier);
  EXPECT_EQ(fList.FontZoomFactor(), 49);
  EXPECT_GT(fList.CellSize().width(), 84);
  // Ctrl+Shift+wheel grows the glyph inside cells of the same size.
  const QSize cell = fList.CellSize();
  SendGlyphListWheel(fList, 120, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(fList.FontZoomFactor(), 50);
  EXPECT_DOUBLE_EQ(fList.GridZoomFactor(), 49.0 / 50.0);
  EXPECT_EQ(fList.CellSize(), cell);
  // A font zoom that needs a grid factor beyond 0.2 .. 5 changes nothing.
  fList.ApplyFontZoom(12);
  EXPECT_EQ(fList.FontZoomFactor(), 12);
  EXPECT_EQ(fList.CellSize(), cell);
  fList.SetGridZoomFactor(0.3);
  fList.ApplyFontZoom(128);
  EXPECT_EQ(fList.FontZoomFactor(), 12) << "a grid factor of 0.028 is refused";
  EXPECT_DOUBLE_EQ(fList.GridZoomFactor(), 0.3);
  zoomChanges = 0;
  EXPECT_TRUE(SendGlyphListKey(fList, Qt::Key_0, Qt::NoModifier, "0"));
  EXPECT_EQ(fList.FontZoomFactor(), 48);
  EXPECT_DOUBLE_EQ(fList.GridZoomFactor(), 1);
  EXPECT_EQ(fList.CellSize(), QSize(84, 94));
  EXPECT_EQ(zoomChanges, 1);
  // Plus and minus: with Shift through the font zoom, else through the grid.
  SendGlyphListKey(fList, Qt::Key_Plus, Qt::NoModifier, "+");
  EXPECT_EQ(fList.FontZoomFactor(), 49);
  SendGlyphListKey(fList, Qt::Key_Minus, Qt::NoModifier, "-");
  EXPECT_EQ(fList.FontZoomFactor(), 48);
  EXPECT_EQ(fList.CellSize(), QSize(84, 94));
}

TEST_F(GlyphList, RegroupingAndResortingShowAtOnce) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  TGlyphListViewSorter& sorter = fList.Sorter();
  const int items = fList.ItemCount();
  ASSERT_GT(items, 100);
  // Each change is laid out by itself: no category click, no Rebuild.
  sorter.SetGroupColumn(TGroupColumn::gcAdvanceWidth);
  ASSERT_GT(fList.GroupCount(), 5);
  EXPECT_EQ(fList.ItemCount(), items);
  const int groups = fList.GroupCount();
  const QRect lastGroup = fList.GroupHeaderRect(groups - 1);
  EXPECT_GT(lastGroup.top(), fList.GroupHeaderRect(0).top());
  for (int g = 0; g < groups; ++g) EXPECT_NE(fList.GroupCaption(g), "") << g;
  sorter.SetGroupColumn(TGroupColumn::gcNone);
  EXPECT_EQ(fList.GroupCount(), 1);
  // Sorting by name reorders the shown items at once, and back by index.
  const auto order = [this] {
    std::vector<int32_t> indexes;
    for (int i = 0; i < fList.ItemCount(); ++i) indexes.push_back(fList.Row(i)->GlyphIndex());
    return indexes;
  };
  const std::vector<int32_t> byIndex = order();
  sorter.SetSortColumn(TSortColumn::scGlyphName);
  EXPECT_NE(order(), byIndex);
  for (int i = 1; i < fList.ItemCount(); ++i)
    ASSERT_LE(QString::fromStdString(fList.Row(i - 1)->Name()).toUpper(),
              QString::fromStdString(fList.Row(i)->Name()).toUpper()) << i;
  sorter.SetSortColumn(TSortColumn::scGlyphIndex);
  EXPECT_EQ(order(), byIndex);
}

TEST_F(GlyphList, CellsMatchFreeTypeRenderings) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  fList.SetCaptionsVisible(false);
  fList.resize(900, 600);
  // The group header carries the grouping's caption.
  ASSERT_EQ(fList.GroupCount(), 1);
  EXPECT_EQ(fList.GroupCaption(0), "Glyphs, " + std::to_string(fFont.Count()) + " items");
  const double unitsPerEm = fFont.GlobalMetrics().fUnitsPerEm;
  const QSize cell = fList.CellSize();
  const double scale = cell.height() * 0.65 / unitsPerEm;
  std::ifstream script(std::string(VF_SOURCE_DIR) + "/tests/platform/qt/freetype_render.py");
  const std::string code((std::istreambuf_iterator<char>(script)), {});
  const test::TScratch scratch("glyphlistcells");
  QImage sheet((cell.width() + 2) * 6, (cell.height() + 2) * 2, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  int column = 0;
  for (const char32_t c : {U'a', U'g', U'@', U'&', U'\u00E9', U'\u0416'}) {
    const int32_t gid = fFont.GlyphIndexByCodepoint(static_cast<int32_t>(c));
    const int item = GlyphListItemOfGlyph(fList, gid);
    ASSERT_GE(item, 0) << static_cast<uint32_t>(c);
    const QImage ours = GlyphListCell(fList, item, true);
    TGlyphContainer* glyph = fList.Row(item)->RowData().GlyphContainer();
    const TDoubleRect box = glyph->Layers().DefaultMaster()->BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
    const double x0 = 1 + cell.width() / 2 - scale * (box.Left + box.Right) / 2;
    const double y0 = 1 + std::nearbyint(cell.height() * 0.7);
    const std::string reference = scratch.fPath + "/ft.raw";
    QString text = QString::fromUcs4(&c, 1);
    const test::TProcessResult r = test::RunPython(
        code, {test::SystemFont(kGlyphListDejaVu), std::to_string(scale * unitsPerEm), std::to_string(ours.width()),
               std::to_string(ours.height()), std::to_string(x0), std::to_string(y0), reference, text.toStdString()});
    if (r.ExitCode != 0 && r.Errors.find("No module named 'freetype'") != std::string::npos)
      GTEST_SKIP() << "python3-freetype is not installed";
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    const std::vector<uint8_t> theirs = test::ReadFileBytes(reference);
    ASSERT_EQ(theirs.size(), static_cast<size_t>(ours.width() * ours.height()));
    int both = 0, either = 0;
    // Inside the grid lines: ink is what is darker than mid grey on the white cell.
    for (int y = 2; y < ours.height() - 2; ++y)
      for (int x = 2; x < ours.width() - 2; ++x) {
        const bool a = qGray(ours.pixel(x, y)) < 128;
        const bool b = theirs[static_cast<size_t>(y * ours.width() + x)] >= 128;
        both += a && b;
        either += a || b;
        const int t = 255 - theirs[static_cast<size_t>(y * ours.width() + x)];
        sheet.setPixel(column * (cell.width() + 2) + x, y, ours.pixel(x, y));
        sheet.setPixel(column * (cell.width() + 2) + x, cell.height() + 2 + y, qRgb(t, t, t));
      }
    ASSERT_GT(either, 100) << static_cast<uint32_t>(c);
    EXPECT_GE(static_cast<double>(both) / either, 0.95) << "U+" << std::hex << static_cast<uint32_t>(c);
    ++column;
  }
  sheet.save(QString::fromStdString(scratch.fPath + "/cells.png"));
}

// A painted screen draws its cells' glyphs side by side on the pool; each
// cell must come out as when drawn alone, light and dark, selected or not,
// composites, tags, notes and samples included.
TEST_F(GlyphList, CellsPaintedSideBySideMatchCellsDrawnAlone) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  fFont.Items(fFont.GlyphIndexByCodepoint('C'))->TagObject().SetTagColor(0xFFE07020);
  fFont.Items(fFont.GlyphIndexByCodepoint('D'))->fGlyphNote = "check the bowl";
  fList.SetSampleFont("Cantarell");
  fList.SetShowSamples(true);
  fFont.AddGlyph()->SetName("uni0041.missing");
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  fList.resize(900, 640);
  fList.show();
  if (fList.devicePixelRatioF() != 1) GTEST_SKIP() << "the cells alone are drawn at one pixel a pixel";
  for (const bool dark : {false, true}) {
    if (dark) fList.setPalette(GlyphListDarkPalette());
    fList.BeginUpdate();
    for (int i : {36, 37, 38}) fList.SetSelected(i, true);
    fList.EndUpdate();
    for (const int item : {0, 30, fList.ItemCount() - 1}) {
      fList.SetVerticalOffset(fList.GetItemRect(item).top());
      fList.Painter().InvalidateCells();
      const QImage screen = fList.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_GT(fList.Painter().CachedCells(), 8u);
      int compared = 0;
      for (int i = 0; i < fList.ItemCount(); ++i) {
        const QRect rect = fList.GetItemRect(i).translated(0, -fList.VerticalOffset());
        if (!QRect(QPoint(0, 0), screen.size()).contains(rect)) continue;
        // The cell alone where the screen has it (gradients follow the place).
        fList.Painter().InvalidateCells();
        QImage alone(screen.size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(fList.palette().color(QPalette::Base));
        {
          QPainter painter(&alone);
          fList.Painter().ItemImageDraw(painter, rect, i, rect.left() == 0);
        }
        // Inside the cell's own grid lines.
        for (int y = 1; y < rect.height() - 1; ++y)
          for (int x = 1; x < rect.width() - 1; ++x)
            ASSERT_EQ(screen.pixel(rect.left() + x, rect.top() + y), alone.pixel(rect.left() + x, rect.top() + y))
                << "item " << i << " at " << x << ", " << y << (dark ? " dark" : " light");
        ++compared;
      }
      EXPECT_GE(compared, 40);
    }
  }
}

// A painted screen draws every cell's grid lines at once after the cells and
// the focus mark last: the screen is the same, pixel for pixel and grid
// lines and focus mark included, as its cells painted whole one after the
// other on the list's base, also at an offset that cuts the top row.
TEST_F(GlyphList, GridLinesDrawnAtOnceMatchCellsPaintedOneByOne) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  fFont.Items(fFont.GlyphIndexByCodepoint('D'))->fGlyphNote = "check the bowl";
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  fList.resize(900, 640);
  fList.show();
  if (fList.devicePixelRatioF() != 1) GTEST_SKIP() << "the cells alone are drawn at one pixel a pixel";
  fList.setFocus();
  fList.BeginUpdate();
  for (int i : {31, 32, 40}) fList.SetSelected(i, true);
  fList.SetFocusedItem(32);
  fList.EndUpdate();
  for (const int offset : {fList.GetItemRect(30).top(), fList.GetItemRect(30).top() + 7}) {
    fList.SetVerticalOffset(offset);
    fList.Painter().InvalidateCells();
    const QImage screen = fList.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    fList.Painter().InvalidateCells();
    QImage oneByOne(screen.size(), QImage::Format_ARGB32_Premultiplied);
    oneByOne.fill(fList.palette().color(QPalette::Base));
    QRect cells;
    bool focusShown = false;
    {
      QPainter painter(&oneByOne);
      for (int i = 0; i < fList.ItemCount(); ++i) {
        const QRect rect = fList.GetItemRect(i).translated(0, -fList.VerticalOffset());
        if (!rect.adjusted(-1, -1, 1, 1).intersects(QRect(QPoint(0, 0), screen.size()))) continue;
        fList.Painter().ItemImageDraw(painter, rect, i, rect.left() == 0);
        cells |= rect.adjusted(0, 0, 0, 1);
        focusShown = focusShown || i == 32;
      }
    }
    ASSERT_TRUE(focusShown);
    cells &= QRect(QPoint(0, 0), screen.size());
    ASSERT_GT(cells.height(), 300);
    for (int y = cells.top(); y <= cells.bottom(); ++y)
      for (int x = cells.left(); x <= cells.right(); ++x)
        ASSERT_EQ(screen.pixel(x, y), oneByOne.pixel(x, y)) << "at " << x << ", " << y << " offset " << offset;
  }
}

// An outline change repaints the changed glyph's cell (and the neighbours
// its grid lines touch), not the screen; what shows is what a full repaint
// shows.
TEST_F(GlyphList, OutlineChangeRepaintsOnlyItsCells) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  fList.resize(900, 640);
  fList.show();
  QApplication::processEvents();
  const int item = GlyphListItemOfGlyph(fList, fFont.GlyphIndexByCodepoint('B'));
  ASSERT_TRUE(fList.IsItemInView(item, false));
  TGlyphContainer* glyph = fList.Row(item)->RowData().GlyphContainer();
  ASSERT_EQ(glyph->Layers().DefaultMaster()->Outline().GlyphType(), TGlyphType::gtSimple);
  const QImage before = fList.viewport()->grab().toImage();
  const uint64_t painted = fList.Painter().PaintedCells();
  glyph->Layers().DefaultMaster()->Outline().MoveOutline(40, 0);
  fList.RepaintGlyphs({glyph});
  QApplication::processEvents();
  const uint64_t repainted = fList.Painter().PaintedCells() - painted;
  EXPECT_GE(repainted, 1u);
  EXPECT_LE(repainted, 9u) << "the changed cell and its neighbours, no more";
  const QImage shown = fList.viewport()->grab().toImage();
  fList.Painter().InvalidateCells();
  EXPECT_EQ(shown, fList.viewport()->grab().toImage());
  const QRect cell = fList.GetItemRect(item).translated(0, -fList.VerticalOffset());
  EXPECT_NE(shown.copy(cell), before.copy(cell));
}

// After a paint that scrolled, the next screen that way is drawn while the
// list is idle: scrolling there shows what a paint from scratch shows, and
// an outline change or another font drops what was drawn ahead.
TEST_F(GlyphList, NextScreenDrawnAheadShowsWhatAFullPaintShows) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  fList.resize(900, 640);
  fList.show();
  QApplication::processEvents();
  const int page = fList.verticalScrollBar()->pageStep();
  ASSERT_GT(fList.verticalScrollBar()->maximum(), 3 * page);
  // Scrolled and painted there, and the next screen drawn ahead since.
  const auto scroll = [&](int aOffset) {
    fList.SetVerticalOffset(aOffset);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };
  const auto shown = [&] { return fList.viewport()->grab().toImage(); };
  const auto fresh = [&] {
    fList.Painter().InvalidateCells();
    return fList.viewport()->grab().toImage();
  };
  scroll(page);
  ASSERT_TRUE(fList.Painter().HasPrefetch());
  scroll(2 * page);
  EXPECT_EQ(shown(), fresh());

  // A glyph of the screen drawn ahead changes: nothing drawn before shows.
  scroll(page);
  scroll(2 * page);
  ASSERT_TRUE(fList.Painter().HasPrefetch());
  int item = 0;
  const auto simple = [&](int aItem) {
    TGlyphContainer* g = fList.Row(aItem)->RowData().GlyphContainer();
    return g && g->Layers().DefaultMaster()->Outline().HasOutlines() &&
           !g->Layers().DefaultMaster()->Outline().Elements().HasComponents();
  };
  while (item < fList.ItemCount() && (fList.GetItemRect(item).top() < 3 * page + 100 || !simple(item))) ++item;
  ASSERT_LT(item, fList.ItemCount());
  ASSERT_LT(fList.GetItemRect(item).top(), 4 * page - 100);
  TGlyphContainer* glyph = fList.Row(item)->RowData().GlyphContainer();
  glyph->Layers().DefaultMaster()->Outline().MoveOutline(60, 0);
  fList.RepaintGlyphs({glyph});
  EXPECT_FALSE(fList.Painter().HasPrefetch());
  scroll(3 * page);
  EXPECT_EQ(shown(), fresh());

  // Another font: nothing of the old one shows.
  scroll(2 * page);
  ASSERT_TRUE(fList.Painter().HasPrefetch());
  TFontContainer other;
  const std::string cantarell = test::SystemFont(kGlyphListCantarell);
  ASSERT_FALSE(cantarell.empty());
  TOpenTypeImporter(other).ImportFromFile(cantarell);
  fList.AssignFont(&other);
  EXPECT_FALSE(fList.Painter().HasPrefetch());
  fList.SetResultSet(GlyphListAllGlyphs(other));
  scroll(0);
  EXPECT_EQ(shown(), fresh());
  fList.AssignFont(&fFont);
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
}

TEST_F(GlyphList, CaptionsMarksGridLinesAndTagBars) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const int item = GlyphListItemOfGlyph(fList, fFont.GlyphIndexByCodepoint('A'));
  TGlyphContainer* glyph = fList.Row(item)->RowData().GlyphContainer();
  using O = TGlyphExportOption;
  struct TMarks {
    TGlyphExportOptions Options;
    const char* Caption;
  };
  for (const TMarks& m : {TMarks{{O::eoDesktop, O::eoWeb}, "(w) (d) A"}, TMarks{{O::eoAll, O::eoWeb, O::eoNone}, "A"},
                          TMarks{{O::eoNone, O::eoWeb, O::eoDesktop}, "(x) (w) (d) A"}, TMarks{{O::eoDesktop}, "(d) A"}}) {
    glyph->SetExportOptions(m.Options);
    EXPECT_EQ(fList.Painter().CaptionText(item), m.Caption);
  }
  glyph->SetExportOptions({O::eoAll});
  auto provider = fList.Painter().fOnGetText;
  fList.Painter().fOnGetText = nullptr;
  EXPECT_EQ(fList.Painter().CaptionText(item), "<empty>");
  fList.Painter().fOnGetText = provider;

  // Caption kinds.
  struct TCaption {
    TGlyphCaptionType Type;
    const char* Text;
  };
  for (const TCaption& c : {TCaption{TGlyphCaptionType::gctGlyphName, "A"}, TCaption{TGlyphCaptionType::gctCharacter, "A"},
                            TCaption{TGlyphCaptionType::gctUnicodeName, "Latin capital letter A"}}) {
    fList.SetCaptionType(c.Type);
    EXPECT_EQ(fList.GetItemCaption(item), c.Text);
  }
  fList.SetCaptionType(TGlyphCaptionType::gctGlyphIndex);
  EXPECT_EQ(fList.GetItemCaption(item), "#" + std::to_string(glyph->GlyphIndex()));

  // An undefined character's caption is red, selected or not.
  fFont.AddCharacter(0x0378, glyph->GlyphIndex());
  auto characters = std::make_unique<TResultSet>();
  TRow::Create(*characters, fFont.CharacterByCodepoint(0x0378));
  TRow::Create(*characters, fFont.CharacterByCodepoint('B'));
  fList.SetResultSet(std::move(characters));
  const int ch = fList.Painter().CaptionHeight();
  for (bool selected : {false, true}) {
    fList.SetSelected(0, selected);
    const QImage red = GlyphListCell(fList, 0, true);
    EXPECT_EQ(QColor(red.pixel(fList.CellSize().width() / 2, ch)), QColor(221, 102, 88)) << selected;
    const QImage plain = GlyphListCell(fList, 1, true);
    EXPECT_NE(QColor(plain.pixel(fList.CellSize().width() / 2, ch)), QColor(221, 102, 88));
  }

  // The left grid line only in the first column.
  const QColor grid(153, 153, 153);
  const int middle = fList.CellSize().height() / 2;
  EXPECT_EQ(QColor(GlyphListCell(fList, 1, true).pixel(1, middle)), grid);
  EXPECT_NE(QColor(GlyphListCell(fList, 1, false).pixel(1, middle)), grid);
  EXPECT_EQ(QColor(GlyphListCell(fList, 1, false).pixel(fList.CellSize().width(), middle)), grid);

  // The tag bar stays CaptionHeight + 1 below the top with captions hidden.
  TGlyphContainer* b = fList.Row(1)->RowData().GlyphContainer();
  b->TagObject().SetTagColor(0xFF2080C0);
  fList.SetCaptionsVisible(false);
  const QImage tagged = GlyphListCell(fList, 1, true);
  const int x = fList.CellSize().width() / 2;
  EXPECT_EQ(QColor(tagged.pixel(x, 1 + ch + 2)), QColor(0x20, 0x80, 0xC0));
  EXPECT_NE(QColor(tagged.pixel(x, 1 + ch)), QColor(0x20, 0x80, 0xC0));
  EXPECT_NE(QColor(tagged.pixel(x, 1 + ch + 4)).blue(), 0xC0);
}

TEST(GlyphListPainter, OutlineLineStandsOutFromTheBackground) {
  struct TContrast {
    TAlphaColor Background, Line;
  };
  for (const TContrast& c : {TContrast{0xFF000000u, 0xFFFFFFFFu}, TContrast{0xFF1E1E1Eu, 0xFFFFFFFFu},
                             TContrast{0xFF264F78u, 0xFFFFFFFFu}, TContrast{0xFFFFFFFFu, 0xFF000000u},
                             TContrast{0xFFD1E6FCu, 0xFF000000u}, TContrast{0x00000000u, 0xFF000000u}})
    EXPECT_EQ(TGlyphListViewPainter::ContrastLineColor(c.Background), c.Line) << std::hex << c.Background;
}

TEST_F(GlyphList, MissingGlyphsShowTheSampleFontsCharacter) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  std::string file;
  int face = 0;
  if (!FindInstalledFontFace("Cantarell", false, false, file, face)) GTEST_SKIP() << "Cantarell is not installed";
  fList.SetSampleFont("Cantarell");
  ASSERT_TRUE(fList.Painter().HasSampleFace());
  fList.SetShowSamples(true);
  fList.SetCaptionsVisible(false);
  struct TSample {
    const char* Name;
    bool Drawn;
  };
  // A glyph named after a character shows it (U+4E00 is not in Cantarell: "?"),
  // one that names none shows nothing.
  auto set = std::make_unique<TResultSet>();
  const std::vector<TSample> cases = {{"uni0041.missing", true}, {"uni4E00", true}, {"nothing.at.all", false}};
  for (const TSample& c : cases) {
    TGlyphContainer* g = fFont.AddGlyph();
    g->SetName(c.Name);
    TRow::Create(*set, g);
  }
  fList.SetResultSet(std::move(set));
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    fList.SetShowSamples(false);
    const QImage without = GlyphListCell(fList, i, true);
    fList.SetShowSamples(true);
    const uint64_t before = fList.Painter().DrawnSamples();
    const QImage cell = GlyphListCell(fList, i, true);
    EXPECT_EQ(fList.Painter().DrawnSamples() - before, cases[i].Drawn ? 1u : 0u) << cases[i].Name;
    // The sample is light grey ink where the cell had none.
    int inked = 0;
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x)
        if (cell.pixel(x, y) != without.pixel(x, y)) {
          ++inked;
          EXPECT_GE(qGray(cell.pixel(x, y)), 200) << cases[i].Name;
        }
    EXPECT_EQ(inked > 20, cases[i].Drawn) << cases[i].Name;
  }
  // An unknown family draws no samples.
  fList.SetSampleFont("No Such Family Anywhere");
  EXPECT_FALSE(fList.Painter().HasSampleFace());
  const uint64_t before = fList.Painter().DrawnSamples();
  GlyphListCell(fList, 0, true);
  EXPECT_EQ(fList.Painter().DrawnSamples(), before);
}

TEST_F(GlyphList, HintsSelectionBracketResultSetsAndDragData) {
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // An unmapped glyph: no code-point line, no additional line.
  TGlyphContainer* unmapped = fFont.AddGlyph();
  unmapped->SetName("ornament.x");
  TRowGlyphData data(unmapped);
  TGlyphListHintTexts hint = fList.PrepareHintTexts(data);
  EXPECT_EQ(hint.fCodepoints, "");
  EXPECT_EQ(hint.fAdditionalInfo, "");
  EXPECT_EQ(hint.fGlyphIndexInfo, "Index: " + std::to_string(unmapped->GlyphIndex()));
  // Many code points: the line stops at 512 characters.
  for (int32_t cp = 0xE000; cp < 0xE000 + 400; cp += 2) fFont.AddCharacter(cp, unmapped->GlyphIndex());
  hint = fList.PrepareHintTexts(data);
  EXPECT_EQ(hint.fCodepoints.size(), 512u);
  EXPECT_EQ(hint.fCodepoints.rfind("Code-point(s): ", 0), 0u);
  TRowGlyphData a(fFont.Items(fFont.GlyphIndexByCodepoint('A')));
  hint = fList.PrepareHintTexts(a);
  EXPECT_EQ(hint.fCharacterDescription, "Latin capital letter A");
  EXPECT_EQ(hint.fUnicodeBlockName, "Basic Latin");
  EXPECT_FALSE(hint.fAdditionalInfo.empty());

  // Three selection changes in one bracket notify once, after it.
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  int notified = 0;
  fList.OnSelectionChanged = [&](TGlyphListView&) { ++notified; };
  fList.BeginUpdate();
  fList.SetSelected(1, true);
  fList.SetSelected(2, true);
  fList.SetSelected(3, true);
  EXPECT_EQ(notified, 0);
  fList.EndUpdate();
  EXPECT_EQ(notified, 1);

  // Dragged cells carry their glyphs.
  const std::unique_ptr<QMimeData> mime = fList.SelectionMimeData();
  ASSERT_TRUE(mime->hasFormat(TGlyphListView::kGlyphMimeType));
  const QByteArray bytes = mime->data(TGlyphListView::kGlyphMimeType);
  ASSERT_GE(bytes.size(), 4);
  EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 3);
  EXPECT_GT(bytes.size(), 3 * 8);
  EXPECT_EQ(mime->text().split(' ').size(), 3);

  // Painting screen after screen keeps a bounded number of cell images.
  fList.resize(900, 600);
  QImage frame(900, 600, QImage::Format_ARGB32_Premultiplied);
  size_t most = 0;
  for (int offset = 0; offset < std::min(fList.verticalScrollBar()->maximum(), 15 * 600); offset += 600) {
    fList.SetVerticalOffset(offset);
    fList.viewport()->render(&frame);
    most = std::max(most, fList.Painter().CachedCells());
  }
  EXPECT_GT(most, 50u);
  EXPECT_LE(most, 2u * std::max<size_t>(128, (600 / fList.CellSize().height() + 2) * fList.ColumnCount()));
  // A repaint of the same screen draws no glyph again.
  const uint64_t painted = fList.Painter().PaintedCells();
  const size_t cached = fList.Painter().CachedCells();
  fList.viewport()->render(&frame);
  EXPECT_GT(fList.Painter().PaintedCells(), painted);
  EXPECT_EQ(fList.Painter().CachedCells(), cached);
  fList.Invalidate();
  EXPECT_EQ(fList.Painter().CachedCells(), 0u);

  // The replaced result set goes to the garbage collector.
  TGarbageCollector::Instance().SetActive(true);
  const uint64_t handed = TGarbageCollector::Instance().Total();
  TResultSet* old = fList.ResultSet();
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  EXPECT_NE(fList.ResultSet(), old);
  EXPECT_EQ(TGarbageCollector::Instance().Total(), handed + 1);
  EXPECT_EQ(fList.SelectedCount(), 0);
}

TEST_F(GlyphList, SampleListShowsAFontReadOnlyAndRefusesBadFiles) {
  const std::string cantarell = test::SystemFont(kGlyphListCantarell);
  if (cantarell.empty()) GTEST_SKIP() << "fonts-cantarell is not installed";
  TSampleGlyphListView samples;
  samples.resize(600, 400);
  samples.LoadTrueTypeFontFromFile(cantarell);
  std::string error;
  const std::unique_ptr<TFreeTypeFace> peer = TFreeTypeFace::Open(cantarell, 0, error);
  ASSERT_TRUE(peer) << error;
  EXPECT_EQ(samples.ItemCount(), peer->GlyphCount());
  EXPECT_EQ(samples.SelectedCount(), 1);
  EXPECT_FALSE(samples.CaptionsVisible());
  EXPECT_EQ(samples.GroupHeaderHeight(), 0);
  // Zoom keys and Ctrl+wheel change nothing, yet the keys are swallowed.
  const QSize cell = samples.CellSize();
  for (int key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0}) EXPECT_TRUE(SendGlyphListKey(samples, key)) << key;
  SendGlyphListWheel(samples, 120, Qt::ControlModifier);
  EXPECT_EQ(samples.FontZoomFactor(), 48);
  EXPECT_EQ(samples.CellSize(), cell);
  // Single selection: Ctrl+click does not add.
  samples.resize(600, 400);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(cell.width() + 5, 5), QPointF(cell.width() + 5, 5),
                    Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(samples.viewport(), &press);
  EXPECT_EQ(samples.SelectedCount(), 1);

  // Bad files: a clear error, an empty list, the open font untouched.
  TFontContainer open;
  const std::string dejavu = test::SystemFont(kGlyphListDejaVu);
  if (!dejavu.empty()) TOpenTypeImporter(open).ImportFromFile(dejavu);
  const int openCount = open.Count();
  const std::vector<uint8_t> good = test::ReadFileBytes(cantarell);
  const test::TScratch scratch("samplelist");
  struct TBad {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  std::vector<uint8_t> corrupt = good;
  for (size_t i = 12; i < std::min<size_t>(corrupt.size(), 400); ++i) corrupt[i] = static_cast<uint8_t>(i * 7);
  for (const TBad& bad : {TBad{"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 300)},
                          TBad{"corrupt", corrupt}, TBad{"empty", {}}}) {
    samples.LoadTrueTypeFontFromFile(cantarell);
    const std::string path = scratch.fPath + "/" + bad.Name + ".otf";
    test::WriteFileBytes(path, bad.Bytes);
    const std::string message = test::ExceptionMessage([&] { samples.LoadTrueTypeFontFromFile(path); });
    EXPECT_FALSE(message.empty()) << bad.Name;
    EXPECT_EQ(samples.ItemCount(), 0) << bad.Name;
    EXPECT_EQ(samples.ResultSet(), nullptr) << bad.Name;
    EXPECT_EQ(open.Count(), openCount);
  }
  EXPECT_FALSE(test::ExceptionMessage([&] { samples.LoadTrueTypeFontFromFile(scratch.fPath + "/none.otf"); }).empty());
}

// Grabs of a DejaVu Sans list, light and dark, at the process's scale factor,
// into $VF_GRAB_DIR for a look.
TEST_F(GlyphList, GrabsForALook) {
  const char* dir = std::getenv("VF_GRAB_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "set VF_GRAB_DIR to grab the list";
  if (!LoadDejaVu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  const std::string suffix = scale && *scale ? std::string("-scale") + scale : std::string();
  fFont.Items(fFont.GlyphIndexByCodepoint('C'))->TagObject().SetTagColor(0xFFE07020);
  fFont.Items(fFont.GlyphIndexByCodepoint('D'))->fGlyphNote = "check the bowl";
  fFont.Items(fFont.GlyphIndexByCodepoint('E'))->SetExportOptions({TGlyphExportOption::eoWeb});
  fList.SetSampleFont("Cantarell");
  fList.SetShowSamples(true);
  TGlyphContainer* missing = fFont.AddGlyph();
  missing->SetName("uni0041.missing");
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  fList.resize(900, 640);
  fList.show();
  for (const char* look : {"light", "dark"}) {
    if (std::string(look) == "dark") fList.setPalette(GlyphListDarkPalette());
    fList.setFocus();
    fList.BeginUpdate();
    fList.ClearSelection();
    for (int i : {36, 37, 38}) fList.SetSelected(i, true);
    fList.SetFocusedItem(37);
    fList.EndUpdate();
    fList.SetVerticalOffset(0);
    fList.viewport()->grab().save(QString::fromStdString(std::string(dir) + "/glyphlist-top-" + look + suffix + ".png"));
    fList.SetVerticalOffset(fList.GetItemRect(30).top() - 60);
    fList.viewport()->grab().save(QString::fromStdString(std::string(dir) + "/glyphlist-" + look + suffix + ".png"));
    fList.SetVerticalOffset(fList.GetItemRect(fList.ItemCount() - 1).top());
    fList.viewport()->grab().save(QString::fromStdString(std::string(dir) + "/glyphlist-end-" + look + suffix + ".png"));
  }
}

// Grabs of the list over a big CJK font at screen size, light and dark, at
// the process's scale factor, at the top, after paging down and back up, and
// at positions reached by jumps (one not on a cell boundary), into
// $VF_GRAB_DIR for a look and for comparing builds; only when
// VF_GRAB_BIG_FONT names the font file (it takes a few seconds to read).
TEST_F(GlyphList, GrabsOfABigFontForALook) {
  const char* dir = std::getenv("VF_GRAB_DIR");
  const char* big = std::getenv("VF_GRAB_BIG_FONT");
  if (!dir || !*dir || !big || !*big) GTEST_SKIP() << "set VF_GRAB_DIR and VF_GRAB_BIG_FONT to grab the list";
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  const std::string suffix = scale && *scale ? std::string("-scale") + scale : std::string();
  TOpenTypeImporter(fFont).ImportFromFile(big, 0);
  fList.AssignFont(&fFont);
  fList.SetResultSet(GlyphListAllGlyphs(fFont));
  fList.resize(1920, 1080);
  fList.show();
  QScrollBar& bar = *fList.verticalScrollBar();
  // The event loop runs before each grab, so that screens drawn ahead
  // while idle are what the grabs show.
  const auto grab = [&](const std::string& aName) {
    fList.viewport()->grab().save(QString::fromStdString(std::string(dir) + "/bigfont-" + aName + suffix + ".png"));
    QApplication::processEvents();
  };
  for (const char* look : {"light", "dark"}) {
    if (std::string(look) == "dark") fList.setPalette(GlyphListDarkPalette());
    fList.setFocus();
    fList.BeginUpdate();
    fList.ClearSelection();
    for (int i : {3, 4, 5, 300}) fList.SetSelected(i, true);
    fList.SetFocusedItem(4);
    fList.EndUpdate();
    bar.setValue(0);
    grab(std::string("top-") + look);
    for (int page = 1; page <= 3; ++page) {
      bar.setValue(bar.value() + bar.pageStep());
      grab(std::string("page") + std::to_string(page) + "-" + look);
    }
    bar.setValue(bar.value() - bar.pageStep());
    grab(std::string("back2-") + look);
    for (const int offset : {12345, bar.maximum() / 2, bar.maximum()}) {
      bar.setValue(offset);
      grab("at" + std::to_string(offset) + "-" + look);
    }
    bar.setValue(12345 + bar.singleStep());
    grab(std::string("step-") + look);
  }
}

}  // namespace
}  // namespace vf
