// The category tree frame under the offscreen platform: DejaVu Sans's tree
// with names and counts (names only when narrow), the collapsed branches kept
// in the settings, the replacement of a focused category that vanished, and
// drops of glyphs and files.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QUrl>

#include <set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "overviewharness.h"
#include "project/selectedglyphlist.h"
#include "ui/overview/categorycatalogue.h"

namespace vf {
namespace {

// Runs the category frame inside an overview harness and checks what it draws, stores, selects and
// accepts as a drop. Most tests open DejaVu Sans; the one on focus builds a small font so that it
// controls which glyphs are mapped. Tests look categories up by name, turn them into tree indexes
// or focus them through the frame, and read the outcome from the harness's list and its record of
// executed categories. The collapsed branches live in an application-wide setting, so each test
// that opens an overview clears it first.
const char* const kCategoryTreeDejaVu = "truetype/dejavu/DejaVuSans.ttf";

// Pixels of the rectangle that differ clearly from aBackground.
int CategoryTreeInk(const QImage& aImage, const QRect& aLogical, QColor aBackground) {
  // The rectangle comes in logical pixels but the image is read in device pixels: at a ratio of 2,
  // a left edge of 10 becomes column 20.
  const qreal ratio = aImage.devicePixelRatio();
  const QRect aRect(QPoint(qRound(aLogical.left() * ratio), qRound(aLogical.top() * ratio)),
                    QSize(qRound(aLogical.width() * ratio), qRound(aLogical.height() * ratio)));
  int ink = 0;
  // The bounds are clamped to the image, so a rectangle that reaches past it counts only the part
  // inside.
  for (int y = std::max(0, aRect.top()); y <= aRect.bottom() && y < aImage.height(); ++y)
    for (int x = std::max(0, aRect.left()); x <= aRect.right() && x < aImage.width(); ++x) {
      const QColor c = aImage.pixelColor(x, y);
      // The three channel differences are summed: 40 in each makes 120 and does not count, 41 in
      // one of them makes 121 and does. Faint edges of smoothed text thus stay out.
      if (std::abs(c.red() - aBackground.red()) + std::abs(c.green() - aBackground.green()) +
              std::abs(c.blue() - aBackground.blue()) > 120)
        ++ink;
    }
  return ink;
}

// Grabbing renders the viewport anew, so each call is also a fresh paint of the rows; the icon
// test relies on that.
QImage CategoryTreeImage(TFrameCategory& aFrame) { return aFrame.Tree().viewport()->grab().toImage(); }

TEST(CategoryTree, CollapsedNamesAreQuotedWhereNeededAndReadBack) {
  const std::set<std::string> names{"Characters", "Latin Extended-A", "Say \"hi\"", "a|b", "Glyphs"};
  const std::string text = CollapsedCategoriesText(names);
  // The set yields its names in byte order, capitals before small letters, which puts "a|b" last.
  // A name with a blank, a quote or a bar is quoted, and a quote inside it is doubled.
  EXPECT_EQ(text, "Characters|Glyphs|\"Latin Extended-A\"|\"Say \"\"hi\"\"\"|\"a|b\"");
  EXPECT_EQ(ReadCollapsedCategories(text), names);
  // Blanks outside quotes separate, as the stored form was always read.
  EXPECT_EQ(ReadCollapsedCategories("Basic Latin|Glyphs"), (std::set<std::string>{"Basic", "Latin", "Glyphs"}));
  EXPECT_TRUE(ReadCollapsedCategories("").empty());
  // A missing closing quote ends the name at the end of the text instead of losing it.
  EXPECT_EQ(ReadCollapsedCategories("\"unterminated"), (std::set<std::string>{"unterminated"}));
}

TEST(CategoryTree, DejaVuShowsNamesWithCountsAndOnlyNamesWhenNarrow) {
  AppSettings().OverviewColCat = "";
  test::TOverviewHarness overview;
  const std::string font = test::SystemFont(kCategoryTreeDejaVu);
  ASSERT_FALSE(font.empty());
  overview.Open(font);
  TFrameCategory& frame = *overview.fFrame;
  // With nothing focused the first visible top-level category is shown.
  TAbstractCategory* glyphs = frame.GetGlyphsCategory();
  ASSERT_NE(glyphs, nullptr);
  EXPECT_EQ(frame.GetSelectedCategory(), glyphs);
  ASSERT_FALSE(overview.fExecuted.empty());
  EXPECT_EQ(overview.fExecuted.back(), glyphs);
  EXPECT_EQ(overview.fList->ItemCount(), overview.Font().Count());
  EXPECT_EQ(glyphs->DisplayProgress(), std::to_string(overview.Font().Count()));
  // The search category waits for a query; the unused .notdef-less glyphs
  // of DejaVu leave "Unused" visible.
  EXPECT_FALSE(frame.CategoryShown(*overview.CategoryNamed("Search \"\" \u200E ()")));
  EXPECT_TRUE(frame.CategoryShown(*overview.CategoryNamed("Characters")));
  EXPECT_TRUE(frame.CategoryShown(*overview.CategoryNamed("Basic Latin")));

  ASSERT_NE(overview.CategoryNamed(".1"), nullptr);
  // The drawing checks below need a row that has a count; here it is the single digit 5.
  ASSERT_EQ(overview.CategoryNamed(".1")->DisplayProgress(), "5");
  // One width on each side of the 151 pixels below which no count is drawn.
  for (const int width : {300, 140}) {
    frame.resize(width, 640);
    frame.show();
    QApplication::processEvents();
    const QImage image = CategoryTreeImage(frame);
    test::GrabOverviewImage(image, "categorytree-" + std::to_string(width));
    // A row whose name is short: its count alone reaches the right edge.
    const QRect row = frame.Tree().visualRect(frame.IndexOfCategory(*overview.CategoryNamed(".1")));
    ASSERT_TRUE(row.isValid());
    // Sampled in the row's top line near its right edge, away from name and count, so the
    // comparison follows whatever background the row was painted with.
    const QColor background = image.pixelColor(qRound((row.right() - 1) * image.devicePixelRatio()),
                                               qRound(row.top() * image.devicePixelRatio()));
    // The count sits right-aligned, 2 pixels (plus the cell's 3) from the edge.
    const QRect right(row.right() - 30, row.top(), 24, row.height());
    if (width == 300)
      EXPECT_GT(CategoryTreeInk(image, right, background), 10) << "no count drawn";
    else
      EXPECT_EQ(CategoryTreeInk(image, right, background), 0) << "a count drawn below 151 pixels";
  }
  // Dark look.
  QPalette dark;
  // The dark palette has no expectation of its own; its image is only handed to GrabOverviewImage.
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  frame.resize(300, 640);
  frame.Tree().setPalette(dark);
  QApplication::processEvents();
  test::GrabOverviewImage(CategoryTreeImage(frame), "categorytree-dark");
}

TEST(CategoryTree, CollapsingCharactersIsStoredAndTheNextTreeOpensCollapsed) {
  AppSettings().OverviewColCat = "";
  const std::string font = test::SystemFont(kCategoryTreeDejaVu);
  ASSERT_FALSE(font.empty());
  {
    // This overview is destroyed at the end of the block, so the second one can learn of the
    // collapsed branch only through the settings.
    test::TOverviewHarness overview;
    overview.Open(font);
    TAbstractCategory* characters = overview.CategoryNamed("Characters");
    ASSERT_NE(characters, nullptr);
    const QModelIndex index = overview.fFrame->IndexOfCategory(*characters);
    ASSERT_TRUE(overview.fFrame->Tree().isExpanded(index));
    EXPECT_EQ(AppSettings().OverviewColCat, "");
    overview.fFrame->Tree().collapse(index);
    // The name has no blank, quote or bar, so the stored text equals the display name without
    // quoting.
    EXPECT_EQ(AppSettings().OverviewColCat, characters->DisplayName());
  }
  test::TOverviewHarness overview;
  overview.Open(font);
  QTreeView& tree = overview.fFrame->Tree();
  EXPECT_FALSE(tree.isExpanded(overview.fFrame->IndexOfCategory(*overview.CategoryNamed("Characters"))));
  EXPECT_TRUE(tree.isExpanded(overview.fFrame->IndexOfCategory(*overview.CategoryNamed("Glyphs"))));
  // Building the tree stores nothing; expanding again clears the entry.
  EXPECT_EQ(AppSettings().OverviewColCat, "Characters");
  tree.expand(overview.fFrame->IndexOfCategory(*overview.CategoryNamed("Characters")));
  EXPECT_EQ(AppSettings().OverviewColCat, "");
}

TEST(CategoryTree, AFocusedCategoryThatVanishesGivesWayToItsNextVisibleSibling) {
  AppSettings().OverviewColCat = "";
  test::TOverviewHarness overview;
  TFontContainer& font = overview.Font();
  font.Init(false, 8);
  // Every glyph but the first mapped, except the new "b".
  for (int i = 1; i < font.Count(); ++i) font.AddCharacter(0xE000 + i, i);
  font.AddGlyph()->SetName("a");
  // The glyph just added has the last index, Count() - 1; 0x61 is the letter "a".
  font.AddCharacter(0x61, font.Count() - 1);
  TGlyphContainer* b = font.AddGlyph();
  b->SetName("b");
  overview.Show();
  TAbstractCategory* unused = overview.CategoryNamed("Unused");
  TAbstractCategory* unmapped = overview.CategoryNamed("Unmapped");
  ASSERT_TRUE(unused && unmapped);
  // Only "b" is expected here, although glyph 0 was given no character either.
  ASSERT_EQ(unused->Count(), 1);
  overview.fFrame->FocusCategory(*unused);
  EXPECT_EQ(overview.fExecuted.back(), unused);
  ASSERT_EQ(overview.fList->ItemCount(), 1);

  // Mapping "b" takes the last glyph out of "Unused", which must then hide while it still has the
  // focus.
  font.AddCharacter(0x62, b->GlyphIndex());
  // Cleared so that the size of 1 below proves the replacement was executed exactly once.
  overview.fExecuted.clear();
  overview.fFrame->RecalculateCategories(font, true);
  EXPECT_FALSE(overview.fFrame->CategoryShown(*unused));
  EXPECT_EQ(overview.fFrame->GetSelectedCategory(), unmapped);
  ASSERT_EQ(overview.fExecuted.size(), 1u);
  EXPECT_EQ(overview.fExecuted.back(), unmapped);
  // A category that stays visible is executed again by a recalculation.
  overview.fExecuted.clear();
  overview.fFrame->RecalculateCategories(font, false);
  ASSERT_EQ(overview.fExecuted.size(), 1u);
  EXPECT_EQ(overview.fExecuted.back(), unmapped);
}

// Records the icons the rows hand to the style.
class TCategoryTreeIconRecorder final : public QProxyStyle {
public:
  void drawControl(ControlElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                   const QWidget* aWidget) const override {
    if (aElement == CE_ItemViewItem)
      if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(aOption)) {
        // The flag is counted even when the icon is null, so a row that merely reserves room for
        // an icon is included; keys are taken from real icons only.
        if (item->features & QStyleOptionViewItem::HasDecoration) ++fDecoratedRows;
        if (!item->icon.isNull()) fIconKeys.insert(item->icon.cacheKey());
      }
    QProxyStyle::drawControl(aElement, aOption, aPainter, aWidget);
  }
  // Both members are mutable because drawControl is const in QStyle and has to record while
  // painting.
  mutable std::set<qint64> fIconKeys;
  mutable int fDecoratedRows = 0;
};

// Every new icon painted stays in the application-wide pixmap cache after
// the overview is gone, so painting the same rows again hands over no new
// icons; the tag rows keep their icon's room for their mark.
TEST(CategoryTree, RepaintingTheTreeHandsTheStyleNoNewIcons) {
  AppSettings().OverviewColCat = "";
  test::TOverviewHarness overview;
  const std::string font = test::SystemFont(kCategoryTreeDejaVu);
  ASSERT_FALSE(font.empty());
  overview.Open(font);
  TFrameCategory& frame = *overview.fFrame;
  TAbstractCategory* tags = overview.CategoryNamed("Tags");
  ASSERT_NE(tags, nullptr);
  ASSERT_GT(tags->SubCategories().Count(), 1);
  auto* recorder = new TCategoryTreeIconRecorder;
  // QWidget::setStyle does not take ownership, so the frame is made the parent that deletes the
  // style.
  recorder->setParent(&frame);
  frame.Tree().setStyle(recorder);
  // The great height brings many rows into the viewport, as rows outside it are not painted.
  frame.resize(300, 3000);
  frame.show();
  frame.Tree().expandAll();
  QApplication::processEvents();
  test::GrabOverviewImage(CategoryTreeImage(frame), "categorytree-tags");
  // Without this guard the final loop would also pass if no decorated row had been painted at all.
  ASSERT_GT(recorder->fDecoratedRows, 1) << "no tag row painted";
  // A copy, because the second paint adds to the recorder's own set.
  const std::set<qint64> first = recorder->fIconKeys;
  (void)CategoryTreeImage(frame);
  // The recorder's set only grows, so a key missing from the copy must have come from the second
  // paint.
  for (const qint64 key : recorder->fIconKeys) EXPECT_TRUE(first.count(key)) << "a new icon on the second paint";
}

TEST(CategoryTree, GlyphsDroppedOnNoTagLoseTheirTagsAndDroppedFilesReachTheImport) {
  AppSettings().OverviewColCat = "";
  test::TOverviewHarness overview;
  const std::string fontFile = test::SystemFont(kCategoryTreeDejaVu);
  ASSERT_FALSE(fontFile.empty());
  overview.Open(fontFile);
  TFontContainer& font = overview.Font();
  // Glyphs 3 and 4 carry tag 1 through the controller.
  overview.fManager.SelectedGlyphList().Clear();
  overview.fManager.SelectedGlyphList().SetSelected(3, true);
  overview.fManager.SelectedGlyphList().SetSelected(4, true);
  ASSERT_TRUE(overview.fManager.ActionGlyphTagIndex(1, false, TSelectionTarget::stGlyphs));
  ASSERT_TRUE(font[3]->HasTag(1) && font[4]->HasTag(1));
  // Brings the tree up to date with the new tags before its categories are looked up for the drop.
  overview.fFrame->RecalculateCategories(font, true);
  TAbstractCategory* noTag = overview.CategoryNamed("No Tag");
  ASSERT_NE(noTag, nullptr);

  overview.fList->ClearSelection();
  // The list selects by item position, so the glyph index is translated first.
  overview.fList->SetSelected(overview.ItemOfGlyph(3), true);
  overview.fList->SetSelected(overview.ItemOfGlyph(4), true);
  std::unique_ptr<QMimeData> glyphs = overview.fList->SelectionMimeData();
  // Only while the overview's list drags its cells.
  EXPECT_FALSE(overview.fFrame->AcceptsDrop(*glyphs, noTag));
  // The same data was refused just before, so this flag alone makes the difference.
  overview.fDragging = true;
  EXPECT_TRUE(overview.fFrame->AcceptsDrop(*glyphs, noTag));
  EXPECT_FALSE(overview.fFrame->AcceptsDrop(*glyphs, overview.CategoryNamed("Unmapped")));
  // DropData has to refuse the wrong target by itself, without relying on a prior AcceptsDrop; the
  // tag checked next must survive.
  EXPECT_FALSE(overview.fFrame->DropData(*glyphs, overview.CategoryNamed("Unmapped")));
  EXPECT_TRUE(font[3]->HasTag(1));
  ASSERT_TRUE(overview.fFrame->DropData(*glyphs, noTag));
  EXPECT_FALSE(font[3]->HasTag(1));
  EXPECT_FALSE(font[4]->HasTag(1));
  EXPECT_EQ(font[3]->TagObject().GetTagType(), TTagType::ttNone);

  // Files dropped on the tree, through the tree's own drop handling.
  std::vector<std::string> dropped;
  overview.fFrame->DragFontFiles = [&](TObjectEx*, const std::vector<std::string>& aFiles) { dropped = aFiles; };
  QMimeData files;
  // One local file and one web address: only the local path may reach the handler, which is why a
  // single entry is expected at the end.
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(fontFile)), QUrl(QStringLiteral("https://example.org/x.ttf"))});
  overview.fFrame->resize(300, 400);
  overview.fFrame->show();
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  // Qt delivers drag events to the viewport of a scroll area, which passes them to the tree's
  // handlers; sending them there takes the same path as a real drag, enter before drop.
  QApplication::sendEvent(overview.fFrame->Tree().viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(overview.fFrame->Tree().viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(dropped, std::vector<std::string>{fontFile});
}

}  // namespace
}  // namespace vf
