// The list-box glyph painters on DejaVu Sans, judged by the pixels of the
// painted list: the selection colour, the kerning colours of pairs, the
// glyph order of right-to-left pairs and substitutions, the arrow of a
// substitution, the "<empty>" caption, hints, and the item that typing a
// character selects.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <vector>

#include "font/glyphcontainer.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gpospairlookup.h"
#include "support/peers.h"
#include "tree/featuretreeharness.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

class GlyphPainters : public ::testing::Test {
protected:
  GlyphPainters() : fFont(test::SystemFont("truetype/dejavu/DejaVuSans.ttf")) {
    fList.resize(320, 300);
    fList.show();
  }
  TFontContainer& Font() { return fFont.fManager.FontContainer(); }
  TOpenTypeFeatureSet& Set() { return fFont.Set(); }
  TFontMaster* Master() { return Font().FontMasters().DefaultMaster(); }
  TGlyphContainer* Glyph(char32_t aCode) {
    TGlyphContainer* glyph = nullptr;
    EXPECT_TRUE(Font().GlyphByCodepoint(static_cast<int32_t>(aCode), glyph)) << static_cast<int>(aCode);
    return glyph;
  }
  TGlyphClass* Single(char32_t aCode) { return Set().GlyphClasses().ForceByGlyph(Glyph(aCode)); }
  TGlyphClass* Group(const std::string& aName, std::u32string aCodes) {
    TGlyphClass* c = Set().GlyphClasses().ForceByName(aName);
    for (char32_t code : aCodes) c->AddGlyph(Glyph(code));
    return c;
  }
  // The list's rows as painted.
  QImage Painted() {
    QApplication::processEvents();  // the list lays its items out
    fList.viewport()->repaint();
    return fList.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  QRect Row(int aIndex) const { return fList.ItemRect(aIndex); }
  // Pixels of aRect (inside the image) that aTest accepts.
  static int Count(const QImage& aImage, const QRect& aRect, const std::function<bool(QColor)>& aTest) {
    int n = 0;
    for (int y = aRect.top(); y <= aRect.bottom(); ++y)
      for (int x = aRect.left(); x <= aRect.right(); ++x)
        if (aTest(aImage.pixelColor(x, y))) ++n;
    return n;
  }
  static bool Dark(QColor c) { return c.red() < 96 && c.green() < 96 && c.blue() < 96; }
  static bool Greenish(QColor c) { return c.green() > c.red() + 30 && c.green() > c.blue() + 30; }
  static bool Bluish(QColor c) { return c.blue() > c.red() + 40 && c.blue() > c.green() + 40; }
  static bool Reddish(QColor c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; }

  test::TFeatureTreeFont fFont;
  TGlyphListBox fList;
};

TEST_F(GlyphPainters, PairsShowTheirKerningAndTheSelection) {
  TGPOSPair negative(&Set(), Single('A'), Single('V'));
  negative.fLayersFirst->ForceMaster(Master(), false).fValue.fXAdvance = -80;
  TGPOSPair positive(&Set(), Single('A'), Single('V'));
  positive.fLayersFirst->ForceMaster(Master(), false).fValue.fXAdvance = 60;
  TGPOSPair none(&Set(), Single('A'), Single('V'));
  TGPOSPair secondValue(&Set(), Single('A'), Single('V'));
  secondValue.fLayersFirst->ForceMaster(Master(), false).fValue.fXAdvance = -80;
  secondValue.fLayersSecond->ForceMaster(Master(), false).fValue.fXPlacement = 10;
  TGPOSPair placement(&Set(), Single('A'), Single('V'));
  placement.fLayersFirst->ForceMaster(Master(), false).fValue.fXPlacement = 5;
  std::vector<TGPOSPair*> pairs = {&negative, &positive, &none, &secondValue, &placement};
  TListBoxGlyphPainterPairGroup painter(&fList, &Font(), Master());
  painter.OnGetPairGroup = [&](TListBoxGlyphPainterPairGroup&, int aIndex, TGPOSPair*& aPair, bool& aRTL,
                               bool& aFound) {
    aPair = pairs.at(static_cast<size_t>(aIndex));
    aRTL = false;
    aFound = true;
  };
  fList.SetItemHeight(40);
  fList.SetCount(static_cast<int>(pairs.size()));
  fList.SetItemIndex(1);
  const QImage image = Painted();
  test::GrabFeatureTreeWidget(fList, "painter_pairs");
  const auto glyphs = [&](int aRow) {
    const QRect r = Row(aRow);
    return QRect(r.left(), r.top(), 64, r.height());  // left of the captions at 1.6 H
  };
  EXPECT_GT(Count(image, glyphs(0), Greenish), 20);
  EXPECT_EQ(Count(image, glyphs(0), Bluish), 0);
  EXPECT_GT(Count(image, glyphs(1), Bluish), 20);
  for (int row : {2, 3, 4}) {
    SCOPED_TRACE(row);
    EXPECT_GT(Count(image, glyphs(row), Reddish), 20);
    EXPECT_EQ(Count(image, glyphs(row), Greenish), 0);
  }
  // The selection colour behind the selected item, the window colour behind the others.
  const QPoint edge(Row(1).right() - 2, Row(1).center().y());
  EXPECT_EQ(image.pixelColor(edge), QColor(209, 229, 252));
  EXPECT_EQ(image.pixelColor(QPoint(Row(0).right() - 2, Row(0).center().y())),
            fList.palette().color(QPalette::Base));
  EXPECT_EQ(painter.ItemHint(0), "A\r\nV");
  EXPECT_EQ(painter.ItemHint(9), "");
  // Every glyph picture is drawn once: A and V in three colours.
  EXPECT_EQ(painter.GlyphPictureCount(), 6u);
  Painted();
  EXPECT_EQ(painter.GlyphPictureCount(), 6u);
}

TEST_F(GlyphPainters, RightToLeftPairsDrawTheSecondClassOnTheLeft) {
  TGPOSPair pair(&Set(), Single('.'), Single('l'));
  bool rtl = false;
  TListBoxGlyphPainterPairGroup painter(&fList, &Font(), Master());
  painter.OnGetPairGroup = [&](TListBoxGlyphPainterPairGroup&, int, TGPOSPair*& aPair, bool& aRTL, bool& aFound) {
    aPair = &pair;
    aRTL = rtl;
    aFound = true;
  };
  fList.SetItemHeight(40);
  fList.SetCount(1);
  // The first glyph's place: from 0.2 H, as wide as a period; the upper
  // half of the row holds ink only where the l stands.
  const QRect left(Row(0).left() + 8, Row(0).top(), 5, 18);
  EXPECT_EQ(Count(Painted(), left, Dark) + Count(Painted(), left, Reddish), 0);
  rtl = true;
  const QImage image = Painted();
  EXPECT_GT(Count(image, left, Reddish), 5);
}

TEST_F(GlyphPainters, SubstitutionsDrawInputsArrowAndOutputsInReadingOrder) {
  // Period in, comma out: neither reaches the arrow's rows, and only the
  // comma reaches below the baseline.
  TGlyphClassReferenceList input(&Set()), output(&Set()), none(&Set());
  input.Add(Single('.'));
  output.Add(Single(','));
  bool rtl = false;
  TListBoxGlyphPainterSubSingle painter(&fList, &Font(), Master());
  painter.fLookupType = 11;
  std::vector<std::pair<TGlyphClassReferenceList*, TGlyphClassReferenceList*>> items = {{&input, &output},
                                                                                       {&input, &none}};
  painter.OnGetSubSingle = [&](TListBoxGlyphPainterSubSingle&, int aIndex, TGlyphClassReferenceList*& aIn,
                               TGlyphClassReferenceList*& aOut, bool& aRTL, bool& aFound) {
    aIn = items.at(static_cast<size_t>(aIndex)).first;
    aOut = items.at(static_cast<size_t>(aIndex)).second;
    aRTL = rtl;
    aFound = true;
  };
  fList.SetItemHeight(40);
  fList.SetCount(1);
  for (bool right : {false, true}) {
    SCOPED_TRACE(right);
    rtl = right;
    const QImage image = Painted();
    test::GrabFeatureTreeWidget(fList, right ? "painter_substitution_rtl" : "painter_substitution");
    const QRect r = Row(0);
    const int end = painter.OffsetX() - 8;  // the glyphs end before the caption may start
    // The arrow: the only ink on the rows m - 3 .. m + 3.
    const int m = r.top() + r.height() / 2;
    int minX = 1000, maxX = -1;
    for (int y = m - 3; y <= m + 3; ++y)
      for (int x = r.left(); x < end; ++x)
        if (Dark(image.pixelColor(x, y))) minX = std::min(minX, x), maxX = std::max(maxX, x);
    ASSERT_GE(maxX, 0) << "no arrow";
    EXPECT_NEAR(maxX - minX, 10, 1);
    // The head's tips lie on the head's side.
    int tip = -1;
    for (int x = minX; x <= maxX; ++x)
      if (Dark(image.pixelColor(x, m - 3))) tip = x;
    ASSERT_GE(tip, 0);
    EXPECT_EQ(tip > (minX + maxX) / 2, !right);
    // The comma (the output) follows the arrow left to right, leads it right to left.
    const int baseline = r.top() + 28;
    const QRect belowLeft(r.left(), baseline + 2, minX - r.left(), 6);
    const QRect belowRight(maxX + 1, baseline + 2, end - maxX - 1, 6);
    EXPECT_EQ(Count(image, right ? belowLeft : belowRight, Dark) > 0, true);
    EXPECT_EQ(Count(image, right ? belowRight : belowLeft, Dark), 0);
  }
}

TEST_F(GlyphPainters, EmptyOutputsReadEmptyAndDeleteInTheHint) {
  TGlyphClassReferenceList fi(&Set()), f_i(&Set()), none(&Set());
  fi.Add(Single(U'\uFB01'));
  f_i.Add(Single('f'));
  f_i.Add(Single('i'));
  TListBoxGlyphPainterSubSingle painter(&fList, &Font(), Master());
  TGlyphClassReferenceList* in = &f_i;
  TGlyphClassReferenceList* out = &fi;
  painter.OnGetSubSingle = [&](TListBoxGlyphPainterSubSingle&, int, TGlyphClassReferenceList*& aIn,
                               TGlyphClassReferenceList*& aOut, bool& aRTL, bool& aFound) {
    aIn = in;
    aOut = out;
    aRTL = false;
    aFound = true;
  };
  fList.SetItemHeight(40);
  fList.SetCount(1);
  painter.fLookupType = 14;
  EXPECT_EQ(painter.ItemHint(0), "f i\r\nfi");
  painter.fLookupType = 13;
  out = &f_i;
  EXPECT_EQ(painter.ItemHint(0), "f\r\nf, i");
  painter.fLookupType = 12;
  in = &fi;
  out = &none;
  EXPECT_EQ(painter.ItemHint(0), "fi\r\n<delete>");
  // The caption reads "<empty>": the same text drawn in the same place.
  const QImage image = Painted();
  test::GrabFeatureTreeWidget(fList, "painter_empty");
  const QRect r = Row(0);
  const int x = std::max(painter.OffsetX(), 3 * 40), y = 22;
  QImage reference(image.size(), QImage::Format_RGB32);
  reference.fill(fList.palette().color(QPalette::Base));
  {
    QPainter p(&reference);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = fList.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(r.left() + x, r.top() + y + QFontMetrics(font).ascent()), "<empty>");
  }
  const QRect caption(r.left() + x, r.top() + y, 70, 14);
  int differing = 0;
  for (int yy = caption.top(); yy <= caption.bottom(); ++yy)
    for (int xx = caption.left(); xx <= caption.right(); ++xx)
      if (image.pixel(xx, yy) != reference.pixel(xx, yy)) ++differing;
  EXPECT_EQ(differing, 0);
  EXPECT_GT(Count(image, caption, Dark), 20);
}

TEST_F(GlyphPainters, TypingACharacterSelectsItsItemAndSystemClassesStayBlank) {
  std::unique_ptr<TGlyphClass> system = Set().GlyphClasses().AddGlyphClass(TGlyphClassSource::gcsSystem, "sys");
  system->AddGlyph(Glyph('a'));
  std::vector<TGlyphClass*> classes = {system.get(), Group("AB", U"AB"), Single('b'), Single('a'), Single('a')};
  TListBoxGlyphPainterSingleGroup painter(&fList, &Font(), Master());
  painter.OnGetSingleGroup = [&](TListBoxGlyphPainterSingleGroup&, int aIndex, TGlyphClass*& aGroup, bool& aFound) {
    aGroup = classes.at(static_cast<size_t>(aIndex));
    aFound = true;
  };
  fList.SetItemHeight(32);
  fList.SetCount(static_cast<int>(classes.size()));
  QSignalSpy clicks(&fList, &TGlyphListBox::Clicked);
  EXPECT_TRUE(painter.KeyPressed(U'a'));
  EXPECT_EQ(fList.ItemIndex(), 3);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(painter.KeyPressed(U'A'));
  EXPECT_EQ(fList.ItemIndex(), 1);
  EXPECT_FALSE(painter.KeyPressed(U'z'));
  EXPECT_EQ(fList.ItemIndex(), 1);
  EXPECT_FALSE(painter.KeyPressed(U'-'));
  EXPECT_EQ(clicks.count(), 2);
  // Through the keyboard as the user types.
  fList.setFocus();
  QTest::keyClick(&fList, Qt::Key_B);
  EXPECT_EQ(fList.ItemIndex(), 2);

  const QImage image = Painted();
  const auto picture = [&](int aRow) { return QRect(Row(aRow).left(), Row(aRow).top(), 34, Row(aRow).height()); };
  EXPECT_EQ(Count(image, picture(0), Dark) + Count(image, picture(0), Reddish), 0);
  EXPECT_GT(Count(image, picture(1), Reddish), 10);  // a class of two glyphs is red
  EXPECT_GT(Count(image, picture(3), Dark), 10);     // a single glyph black
  EXPECT_EQ(Count(image, picture(3), Reddish), 0);
  EXPECT_EQ(painter.ItemHint(1), "@AB");  // a named class shows as the feature code names it
}

TEST_F(GlyphPainters, ItemsTheOwnerDoesNotSupplyStayBackground) {
  TListBoxGlyphPainterSingleGroup painter(&fList, &Font(), Master());
  painter.OnGetSingleGroup = [](TListBoxGlyphPainterSingleGroup&, int, TGlyphClass*&, bool&) {};
  fList.SetItemHeight(32);
  fList.SetCount(3);
  const QImage image = Painted();
  EXPECT_EQ(Count(image, Row(1), [&](QColor c) { return c != fList.palette().color(QPalette::Base); }), 0);
  EXPECT_EQ(painter.ItemHint(1), "");
  // Without a callback the single painter draws the font's glyphs by index.
  TGlyphListBox glyphs;
  glyphs.resize(200, 200);
  glyphs.show();
  TListBoxGlyphPainterSingle single(&glyphs, &Font(), Master());
  glyphs.SetCount(Font().Count());
  EXPECT_EQ(single.ItemHint(1), Font().Items(1)->Name());
  EXPECT_TRUE(single.KeyPressed(U'A'));
  EXPECT_EQ(glyphs.ItemIndex(), Glyph('A')->GlyphIndex());
}

}  // namespace
}  // namespace vf
