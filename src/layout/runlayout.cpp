// The layout of a shaped glyph run: records placed along the pen by their
// advances and placements, lines broken at spaces when the text does not
// fit, aligned left or right and stacked by the font's line height; the hit
// tests that map a point to a record; scrolling; tabular figures. All
// coordinates are pixels of the preview (y grows downwards): font units
// times the scale.
#include <algorithm>
#include <cmath>

#include "font/glyphcontainer.h"
#include "foundation/rounding.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

double R(double aValue) { return static_cast<double>(Round(aValue)); }

// What the line breaking of a horizontal segment reads of each record, kept
// beside the records while CalcPositions runs: the breaking walks this list
// instead of the records (their boxes mirror it as they are settled).
struct TLineBox {
  double Left = 0, Right = 0, BaseY = 0;
  bool Base = false, Space = false;
};
// Kept per thread so that its storage is reused. CalcPositions sizes it to Count() and fills each
// entry before HorizontalLinePass reads it, so contents left from another segment do not matter.
thread_local std::vector<TLineBox> tLineBoxes;
// What settling a record writes besides its box (horizontal text is placed
// in the list alone and written to its records once, when settled).
struct TLineSettings {
  double Scale = 1;
  TGlyphDrawMode DrawMode = TGlyphDrawMode::gdmMonochrome;
};
thread_local TLineSettings tLineSettings;

// A box of font units (either y order) as left, bottom, right, top.
TDoubleRect Normalized(const TDoubleRect& aBox) {
  // The smaller y lands in Top and the larger in Bottom: y values of 700 and -200 give Top -200
  // and Bottom 700. Callers therefore subtract Bottom from the baseline to get the upper pixel
  // edge.
  return {std::min(aBox.Left, aBox.Right), std::min(aBox.Top, aBox.Bottom), std::max(aBox.Left, aBox.Right),
          std::max(aBox.Top, aBox.Bottom)};
}

// The colour layers a hit test finds (only their number matters here).
class THitList : public TElementIndexSelection {
public:
  void Clear() override { fItems.clear(); }
  void AddSelection(int32_t aIndex) override { fItems.push_back(aIndex); }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  int32_t ElementIndex(int32_t aItem) const override { return fItems.at(static_cast<size_t>(aItem)); }

private:
  std::vector<int32_t> fItems;
};

bool HasOutline(const TGlyphPositioning& aRecord) {
  TBaseGlyphLayer* layer = aRecord.Layer();
  return layer && layer->Outline().Elements().Count() > 0;
}

}  // namespace

// --- metrics

TScriptSegment::TLayoutMetrics TScriptSegment::LayoutMetrics() const {
  TLayoutMetrics m;
  if (ILayoutFont* font = Font(); font && font->UnitsPerEm() > 0) m.UnitsPerEm = font->UnitsPerEm();
  if (fMetricsInstance) {
    m.Ascent = fMetricsInstance->Metrics().f_hcla;
    m.Descent = fMetricsInstance->Metrics().f_hcld;
  }
  // The clipping descent is kept as a depth below the baseline or as a
  // negative value; either way the line spans ascent plus depth.
  if (m.Descent > 0) m.Descent = -m.Descent;
  m.LineHeight = m.Ascent - m.Descent;
  // A height under a tenth of the em, zero included, would stack lines on top of each other, so
  // one em takes its place.
  if (m.LineHeight < m.UnitsPerEm / 10) m.LineHeight = m.UnitsPerEm;
  return m;
}

// --- the record's boxes and hit tests

const TDoubleRect& TGlyphPositioning::OutlineBoundingBox() {
  // Computed on demand and kept until fBoundingBoxRetrieved is cleared, so code that changes
  // fLeft, fBase, fScale or the draw mode has to clear that flag or hit tests use the old place.
  if (!fBoundingBoxRetrieved || !fOutlineBoundingBox) {
    fBoundingBoxRetrieved = true;
    if (!fOutlineBoundingBox) fOutlineBoundingBox = std::make_unique<TDoubleRect>();
    *fOutlineBoundingBox = {fLeft, fBase, fLeft, fBase};
    // Without a layer the box stays an empty point at the pen. With a baseline at 100, a scale of
    // 0.1 and ink from -200 to 700, it runs from 30 to 120.
    if (TBaseGlyphLayer* layer = Layer()) {
      const TDoubleRect ink = Normalized(layer->BoundingBoxByMode(fGlyphDrawMode));
      *fOutlineBoundingBox = {fLeft + fScale * ink.Left, fBase - fScale * ink.Bottom, fLeft + fScale * ink.Right,
                              fBase - fScale * ink.Top};
    }
  }
  return *fOutlineBoundingBox;
}

bool TGlyphPositioning::InBoundingBox(const TCoordinatePoint& aPos) {
  return OutlineBoundingBox().Contains(TCoordinatePoint(aPos.X * fScale, aPos.Y * fScale));
}

bool TGlyphPositioning::InCell(const TCoordinatePoint& aPos) const {
  const double x = fScale * aPos.X, y = fScale * aPos.Y;
  return fLeft <= x && x <= fRight && fTop <= y && y <= fBottom;
}

bool TGlyphPositioning::GlyphAtPos(const TCoordinatePoint& aPos, bool aPrecise) {
  if (!InBoundingBox(aPos)) return false;
  if (!aPrecise) return true;
  TBaseGlyphLayer* layer = Layer();
  if (!layer) return false;
  // The origin moves to the pen on the baseline and y turns upwards. With a scale of 0.1, fLeft 50
  // and fBase 100, the point (620, 700) becomes (120, 300). fScale must not be zero.
  const TCoordinatePoint local(aPos.X - fLeft / fScale, fBase / fScale - aPos.Y);
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  const TGlyphDrawMode mode = font && fGlyph ? font->GlyphDrawModeNormalized(fGlyph, fGlyphDrawMode) : fGlyphDrawMode;
  switch (mode) {
    case TGlyphDrawMode::gdmColorCOLR:
    case TGlyphDrawMode::gdmColorDev: {
      THitList hits;
      return layer->ColorGlyphAtPos(local, hits);
    }
    case TGlyphDrawMode::gdmColorSVG:
    case TGlyphDrawMode::gdmColorSBIX:
      return true;
    default:
      return layer->OutlineAtPos(local);
  }
}

TIntRect TGlyphPositioning::SelectedRect() {
  const TDoubleRect& b = OutlineBoundingBox();
  return {static_cast<int32_t>(Round(b.Left)), static_cast<int32_t>(Round(b.Top)), static_cast<int32_t>(Round(b.Right)),
          static_cast<int32_t>(Round(b.Bottom))};
}

bool TGlyphPositioning::GlyphInRect(const TIntRect& aRect) {
  const TIntRect b = SelectedRect();
  return b.Left < aRect.Right && aRect.Left < b.Right && b.Top < aRect.Bottom && aRect.Top < b.Bottom;
}

// --- the run

void TGlyphRun::CalcPositions(const TIntRect& aRect, const TPointF& aOrigin, TGlyphDrawMode aGlyphDrawMode,
                              bool aForceLeftJustify, bool aFixBaseLine, bool aActiveMetrics, TWritingMode aWritingMode,
                              bool aAutoWrap, bool aSingleLine, double aScale) {
  // Every segment with records resets their boxes as it places them.
  if (fSegments.empty()) return;
  const TScriptSegment::TLayoutMetrics metrics = fSegments.front()->LayoutMetrics();
  fScale = aScale;
  fOrigin = aOrigin;
  if (aFixBaseLine) fOrigin.Y += static_cast<float>(R(aScale * metrics.Ascent));
  TIntRect rect = aRect;
  // The rectangle now starts at the pen's origin, so wrapped lines return to that x; aRect keeps
  // its right and bottom edges.
  rect.Left = static_cast<int32_t>(Round(fOrigin.X));
  rect.Top = static_cast<int32_t>(Round(fOrigin.Y));
  TDoubleRect box{static_cast<double>(rect.Left), static_cast<double>(rect.Top), static_cast<double>(rect.Right),
                  static_cast<double>(rect.Bottom)};

  // 0 aligns left, 1 right. The first strong record of the first segment decides, or that
  // segment's own direction when it has none; the later segments follow the same choice.
  int align = 0;
  if (!aForceLeftJustify) {
    const TScriptSegment& first = *fSegments.front();
    bool found = false;
    for (int i = 0; i < first.Count() && !found; ++i)
      if (first.Items(i)->IsStrong()) {
        found = true;
        align = first.Items(i)->fBidiClass == TBidiClass::bcLeftToRight ? 0 : 1;
      }
    if (!found) align = first.GetLTR() ? 0 : 1;
  }

  // Passed by reference through the segments: true while the current line has no base glyph yet,
  // which prevents a wrap in front of its first one.
  bool isNewLine = true;
  for (size_t i = 0; i < fSegments.size(); ++i) {
    TScriptSegment& s = *fSegments[i];
    s.CalcPositions(rect, fOrigin, isNewLine, aGlyphDrawMode, aActiveMetrics, align, aWritingMode, aAutoWrap,
                    aSingleLine, i == 0, box, aScale);
    box = s.fNextPos;
  }
  fBottom = static_cast<int32_t>(Round(box.Top) - Round(aScale * metrics.Ascent));
  const int64_t lineHeight = Round(aScale * metrics.LineHeight);
  // Counted from y = 0: with a line height of 22 and a last baseline at 62, 62 / 22 is 2, and one
  // more makes 3 lines. A height of zero would break the division.
  fLineCount = lineHeight <= 0 ? 1 : static_cast<int32_t>(Round(box.Top) / lineHeight + 1);
}

// Places the records along the pen, then lets the line pass of the writing mode break and align
// them, and leaves the next segment's start in fNextPos. The unnamed flag has no effect.
void TScriptSegment::CalcPositions(const TIntRect& aRect, const TPointF& aOrigin, bool& aIsNewLine,
                                   TGlyphDrawMode aGlyphDrawMode, bool, int aAlign, TWritingMode aWritingMode,
                                   bool aAutoWrap, bool aSingleLine, bool aFirst, const TDoubleRect& aCurrentPos,
                                   double aScale) {
  // An empty segment hands the position on unchanged, so the next one still starts at the right
  // place.
  if (Count() == 0) {
    fNextPos = aCurrentPos;
    return;
  }
  const TLayoutMetrics metrics = LayoutMetrics();
  ILayoutFont* font = Font();
  const auto lineHeight = static_cast<int32_t>(Round(metrics.LineHeight * aScale));
  const auto ascent = static_cast<int32_t>(Round(metrics.Ascent * aScale));
  const auto descent = static_cast<int32_t>(Round(metrics.Descent * aScale));
  const double margin = static_cast<double>(metrics.UnitsPerEm / 8) * aScale;
  const bool allInstances = fRoot && fRoot->fAllInstances;
  double penX = aCurrentPos.Left;
  const double baseline = aCurrentPos.Top;
  double lineY = aCurrentPos.Top;
  const auto prepare = [&](TGlyphPositioning& r) {
    r.fScale = aScale;
    r.fGlyphDrawMode = aGlyphDrawMode;
    r.fBoundingBoxRetrieved = false;
  };
  const bool vertical = aWritingMode != TWritingMode::wmHorizontalTB;
  const bool horizontal = aWritingMode == TWritingMode::wmHorizontalTB;
  std::vector<TLineBox>& boxes = tLineBoxes;
  if (horizontal) boxes.resize(static_cast<size_t>(Count()));

  // First pass: along the pen; horizontal text takes its right edges in the
  // same pass.
  if (allInstances) {
    for (auto& r : fGlyphs) prepare(*r);
    TGlyphPositioning& r = *Items(0);
    double inkLeft = 0;
    if (TBaseGlyphLayer* layer = r.Layer()) inkLeft = Normalized(layer->BoundingBoxByMode(aGlyphDrawMode)).Left;
    // The ink itself starts one margin after the pen: with the pen at 0, a margin of 12.5 and ink
    // starting at 50 units, a scale of 0.1 gives 7.5.
    r.fLeft = penX + margin - inkLeft * aScale;
    r.fBase = baseline;
  } else {
    bool rtl = !GetLTR();
    size_t at = 0;
    const size_t n = fGlyphs.size();
    for (auto& p : fGlyphs) {
      // Horizontal text reads the first line of a record here (the line
      // breaking writes its box); vertical text writes all three.
      if (at + cFetchDistance < n) {
        const char* ahead = reinterpret_cast<const char*>(fGlyphs[at + cFetchDistance].get());
        if (horizontal)
          __builtin_prefetch(ahead);
        else
          for (size_t line = 0; line < sizeof(TGlyphPositioning); line += 64) __builtin_prefetch(ahead + line, 1);
      }
      TGlyphPositioning& r = *p;
      if (r.IsStrong()) rtl = r.fBidiClass != TBidiClass::bcLeftToRight;
      const double advance = (r.fFontAdvance + r.fXAdvance) * aScale;
      const bool ltrPlaced =
          r.fBidiClass == TBidiClass::bcEuropeanNumber || r.fBidiClass == TBidiClass::bcArabicNumber || !rtl;
      double left;
      if (ltrPlaced) {
        left = penX;
        // A nonspacing mark leaves the pen alone in this branch, so the next glyph starts where it
        // would have without the mark.
        if ((r.fFontAdvance != 0 || r.fXAdvance != 0) &&
            r.fOriginalGeneralCategory != TGeneralCategory::gcNonspacingMark)
          penX += advance;
      } else {
        // Leftwards the pen moves first, because a record stores its left edge: from 100 an
        // advance of 60 gives left 40, and the record ends at the old pen position.
        penX -= advance;
        left = penX;
      }
      // Placements count from the glyph's own pen position.
      left += r.fXPlacementVal * aScale;
      // Subtracted because pixels grow downwards: a placement of 50 units at a scale of 0.1 raises
      // a baseline of 100 to 95.
      const double base = baseline - r.fYPlacementVal * aScale;
      if (horizontal) {
        const bool space = r.IsSpace();
        boxes[at] = {left, left + (r.fFontAdvance + r.fXAdvance) * aScale, base, !r.ActsAsMark() && !space, space};
      } else {
        prepare(r);
        r.fLeft = left;
        r.fBase = base;
      }
      ++at;
    }
  }

  // Second pass: the right edges of the other modes (and the vertical boxes).
  double runningY = aCurrentPos.Top;
  size_t at = 0;
  if (allInstances || vertical) for (auto& p : fGlyphs) {
    TGlyphPositioning& r = *p;
    if (allInstances) {
      double inkWidth = 0;
      if (TBaseGlyphLayer* layer = r.Layer()) inkWidth = Normalized(layer->BoundingBoxByMode(aGlyphDrawMode)).Width();
      r.fRight = r.fLeft + 2 * margin + inkWidth * aScale;
    } else if (vertical) {
      r.fRight = aCurrentPos.Right;
      r.fLeft = r.fRight - r.fFontAdvance * aScale;
      r.fTop = runningY;
      double height = metrics.UnitsPerEm;
      if (font && font->IncludesVertical())
        if (TBaseGlyphLayer* layer = r.Layer(); layer && layer->Metrics().ValueAH() > 0)
          height = layer->Metrics().ValueAH();
      r.fBottom = r.fTop + height * aScale;
      runningY = r.fBottom;
    }
    r.fLineHeight = lineHeight;
    if (horizontal) boxes[at] = {r.fLeft, r.fRight, r.fBase, true, r.IsSpace()};
    ++at;
  }

  TDoubleRect box = aCurrentPos;
  if (aWritingMode == TWritingMode::wmHorizontalTB) {
    tLineSettings = {aScale, aGlyphDrawMode};
    HorizontalLinePass(aRect, aOrigin, aIsNewLine, aAlign, aAutoWrap, aSingleLine, aFirst, box, lineY, lineHeight,
                       ascent, descent);
  } else if (aWritingMode == TWritingMode::wmVerticalRL) {
    VerticalLinePass(aRect, aAlign, aAutoWrap, aSingleLine, aIsNewLine, box, lineY, lineHeight, ascent, aScale);
  } else {
    box.Top = lineY;
    box.Bottom = aRect.Bottom;
  }
  fNextPos = box;
}

void TScriptSegment::HorizontalLinePass(const TIntRect& aRect, const TPointF& aOrigin, bool& aIsNewLine, int aAlign,
                                        bool aAutoWrap, bool aSingleLine, bool aFirst, TDoubleRect& aBox,
                                        double& aLineY, int32_t aLineHeight, int32_t aAscent, int32_t aDescent) {
  const int n = Count();
  const bool ltr = GetLTR();
  // Filled by CalcPositions: every record's box, whether it is a base (every
  // glyph when all instances are shown) and whether it is a space.
  std::vector<TLineBox>& boxes = tLineBoxes;
  const TLineSettings& settings = tLineSettings;
  const auto isBase = [&](int i) { return boxes[static_cast<size_t>(i)].Base; };
  const auto isSpace = [&](int i) { return boxes[static_cast<size_t>(i)].Space; };
  // The records from s on (the line being filled and everything after it)
  // owe a common move, made when their line is settled: a wrap moves them
  // all, and moving them at every wrap would cost lines times records.
  int s = 0, w = 0, e = -1, c = 0;
  double oweX = 0, oweY = 0;
  // Settled records, those before s, already hold their move, so the owed part is added from s
  // onwards.
  const auto left = [&](int k) { return boxes[static_cast<size_t>(k)].Left + (k >= s ? oweX : 0); };
  const auto right = [&](int k) { return boxes[static_cast<size_t>(k)].Right + (k >= s ? oweX : 0); };
  // Settles [s, aTo] with the owed move and aDX more; every record is
  // settled once, and takes its line's top and bottom then.
  const auto settle = [&](int aTo, double aDX) {
    // It starts at s, so callers settle a line before they move s forward; otherwise the line
    // would be skipped.
    for (int k = std::max(s, 0); k <= aTo && k < n; ++k) {
      if (k + cFetchDistance < n) __builtin_prefetch(reinterpret_cast<const char*>(Items(k + cFetchDistance)) + 128, 1);
      TGlyphPositioning& r = *Items(k);
      TLineBox& b = boxes[static_cast<size_t>(k)];
      b.Left += oweX + aDX;
      b.Right += oweX + aDX;
      r.fScale = settings.Scale;
      r.fGlyphDrawMode = settings.DrawMode;
      r.fBoundingBoxRetrieved = false;
      r.fLineHeight = aLineHeight;
      r.fLeft = b.Left;
      r.fRight = b.Right;
      r.fBase = b.BaseY + oweY;
      r.fTop = r.fBase - aAscent;
      r.fBottom = r.fBase - aDescent;
    }
  };
  double boxLeft = aBox.Left, boxRight = aBox.Right;
  while (c < n) {
    if (!isBase(c)) {
      if (isSpace(c) && c > 0 && !isSpace(c - 1)) w = c - 1;
      ++c;
      continue;
    }
    bool wrapped = false;
    // The first base of a line is accepted without a width test. That guarantees progress: in a
    // rectangle narrower than one glyph the scan would otherwise wrap at the same record forever.
    if (aSingleLine || aIsNewLine || !aAutoWrap) {
      aIsNewLine = false;
    } else {
      const double width = boxRight - boxLeft;
      // A line that fills the width exactly counts as too long: with 200 pixels of room, a base
      // ending 200 after the line's start wraps. Right-to-left lines are measured from the right
      // edge of s.
      const bool overflow = ltr ? width <= right(c) - left(s) : width <= right(s) - left(c);
      if (overflow) {
        aIsNewLine = true;
        aLineY += aLineHeight;
        // A line that shares its row with an earlier segment and has no break opportunity settles
        // nothing: its records go down to the next line together. On a full-width line that would
        // not help, so it breaks at the glyph that overflowed.
        const bool wholeRect = boxLeft == aRect.Left && boxRight == aRect.Right;
        if (e >= 0 || wholeRect) {
          // e is updated after this test, so it may lag. In "ab cd ef", overflow at 6 finds w 4
          // and e 3 and breaks at 6, right after the space; overflow at 7 finds w 4 and e 6 and
          // goes back to 6.
          if (w < e) c = e;
          if (c > s) {
            // Brings the line to the edge it is aligned with. On the side where the text ends, w
            // is measured in place of the spaces after it, so these hang outside.
            double dx;
            if (aAlign == 0)
              dx = ltr ? boxLeft - left(s) : boxLeft - left(std::min(w, c - 1));
            else
              dx = ltr ? boxRight - right(std::min(w, c - 1)) : boxRight - right(s);
            settle(c - 1, dx);
            s = c;
          }
        }
        boxLeft = aRect.Left;
        boxRight = aRect.Right;
        // left(s) already contains the old debt, so the difference is added. With the rectangle at
        // 10 and lines starting at 150 and 310 in the list, oweX becomes -140; 310 then reads as
        // 170, and oweX becomes -300.
        oweX += ltr ? aRect.Left - left(s) : aRect.Left - right(s);
        oweY += aLineHeight;
        c = w = s;
        e = -1;
        wrapped = true;
      }
    }
    if (c > 0 && isSpace(c - 1)) e = c;
    if (!wrapped) ++c;
  }

  // The last line.
  const int last = n - 1;
  // Taken over the whole line, since in mixed directions neither the first nor the last record
  // need be the outermost one.
  double minLeft = left(s), maxRight = right(s);
  for (int k = s; k <= last; ++k) {
    minLeft = std::min(minLeft, left(k));
    maxRight = std::max(maxRight, right(k));
  }
  double nextPenX, nextRight;
  if (aAlign == 0) {
    if (ltr) {
      // The run's opening line, if it has not wrapped, stays where the pen put it, so a placement
      // on its first record is kept; other lines are pulled to boxLeft.
      settle(last, aFirst && s == 0 ? 0.0 : boxLeft - left(s));
      nextPenX = Items(last)->fRight;
    } else {
      settle(last, boxLeft - minLeft);
      nextPenX = Items(s)->fRight;
    }
    nextRight = aRect.Right;
  } else {
    // Right-aligned text fills from the right, so the next segment gets the room on the left: a
    // line of 80 pixels in 0 to 300 lands at 220, and the next segment ends there.
    settle(last, boxRight - maxRight);
    nextPenX = aRect.Left;
    nextRight = ltr ? Items(s)->fLeft : Items(last)->fLeft;
  }
  // A line break moves the pen to the origin one line down, unless the current line is still
  // waiting for its first base.
  if (EndsWithNewLine() && !aSingleLine && !aIsNewLine) {
    aIsNewLine = true;
    aLineY += aLineHeight;
    nextPenX = aOrigin.X;
    nextRight = aRect.Right;
  }
  aBox = {nextPenX, aLineY, nextRight, static_cast<double>(aRect.Bottom)};
}

// The scan of HorizontalLinePass with top and bottom in place of left and right. No move is owed
// here: a wrap shifts the remaining records at once, so the edges read from them are current.
void TScriptSegment::VerticalLinePass(const TIntRect& aRect, int aAlign, bool aAutoWrap, bool aSingleLine,
                                      bool& aIsNewLine, TDoubleRect& aBox, double& aLineY, int32_t aLineHeight,
                                      int32_t aAscent, double aScale) {
  const int n = Count();
  ILayoutFont* font = Font();
  const auto move = [&](int aFrom, int aTo, double aDX, double aDY) {
    for (int k = std::max(aFrom, 0); k <= aTo && k < n; ++k) {
      TGlyphPositioning& r = *Items(k);
      r.fLeft += aDX;
      r.fRight += aDX;
      r.fTop += aDY;
      r.fBottom += aDY;
    }
  };
  const auto isBase = [&](int i) { return !Items(i)->ActsAsMark() && !Items(i)->IsSpace(); };
  double boxTop = aBox.Top, boxBottom = aBox.Bottom;
  int s = 0, w = 0, e = -1, c = 0;
  while (c < n) {
    if (!isBase(c)) {
      if (Items(c)->IsSpace() && c > 0 && !Items(c - 1)->IsSpace()) w = c - 1;
      ++c;
      continue;
    }
    bool wrapped = false;
    if (aSingleLine || aIsNewLine || !aAutoWrap) {
      aIsNewLine = false;
    } else if (boxBottom - boxTop <= Items(c)->fBottom - Items(s)->fTop) {
      aIsNewLine = true;
      // Without a break opportunity a column that already spans the whole
      // rectangle breaks at the glyph that overflowed.
      if (e >= 0 || (boxTop == aRect.Top && boxBottom == aRect.Bottom)) {
        if (w < e) c = e;
        if (c > s) {
          const double dy = aAlign == 0 ? boxTop - Items(s)->fTop : boxBottom - Items(std::min(w, c - 1))->fBottom;
          move(s, c - 1, 0, dy);
          s = c;
        }
      }
      boxTop = aRect.Top;
      boxBottom = aRect.Bottom;
      move(s, n - 1, -aLineHeight, aRect.Top - Items(s)->fTop);
      c = w = s;
      e = -1;
      wrapped = true;
    }
    if (c > 0 && Items(c - 1)->IsSpace()) e = c;
    if (!wrapped) ++c;
  }
  double nextBottom;
  if (aAlign == 0) {
    move(s, n - 1, 0, boxTop - Items(s)->fTop);
    nextBottom = Items(n - 1)->fBottom;
  } else {
    move(s, n - 1, 0, boxBottom - Items(s)->fBase);
    nextBottom = aRect.Bottom;
  }
  for (auto& p : fGlyphs) {
    TGlyphPositioning& r = *p;
    // move leaves fBase alone, so it is derived from the final top. With vertical data, a top of
    // 50, an ascent of 90 and an offset of 880 units at 0.1 give 48.
    r.fBase = r.fTop;
    if (font && font->IncludesVertical())
      if (TBaseGlyphLayer* layer = r.Layer()) r.fBase = r.fTop - aAscent + layer->Metrics().VerticalOffset() * aScale;
  }
  aBox = {static_cast<double>(aRect.Left), static_cast<double>(aRect.Top), aBox.Right, nextBottom};
  aBox.Top = aLineY;
}

// --- hit tests and moves

TGlyphPositioning* TScriptSegment::GlyphAtPos(const TCoordinatePoint& aPos, bool aPrecise) {
  // Marks are tried first, as they may lie within the box of their base and would be hidden by it.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& r : fGlyphs)
      if (HasOutline(*r) && r->ActsAsMark() == (pass == 0) && r->GlyphAtPos(aPos, aPrecise)) return r.get();
  for (auto& r : fGlyphs)
    if (!HasOutline(*r) && r->InCell(aPos)) return r.get();
  return nullptr;
}

TGlyphPositioning* TGlyphRun::GlyphAtPos(double aX, double aY, bool aPrecise) {
  if (fScale <= 0) return nullptr;
  const TCoordinatePoint pos(aX / fScale, aY / fScale);
  for (const auto& s : fSegments)
    if (TGlyphPositioning* r = s->GlyphAtPos(pos, aPrecise)) return r;
  return nullptr;
}

void TGlyphRun::AddGlyphsInRect(const TIntRect& aRect, TGlyphPositioningList& aList) {
  for (TGlyphPositioning* r : Records())
    if (r->GlyphInRect(aRect)) aList.push_back(r);
}

void TGlyphRun::Scroll(double aX, double aY) {
  for (TGlyphPositioning* r : Records()) {
    r->fLeft += aX;
    r->fRight += aX;
    r->fBase += aY;
    r->fTop += aY;
    r->fBottom += aY;
    r->fBoundingBoxRetrieved = false;
  }
}

void TGlyphRun::Adjust(double aDX) {
  for (TGlyphPositioning* r : Records()) {
    // Only the left edge moves: fRight, and with it the cell's right side, stays, while the ink
    // box follows fLeft.
    r->fLeft += aDX;
    r->fBoundingBoxRetrieved = false;
  }
}

void TGlyphRun::ResetPositions() {
  for (TGlyphPositioning* r : Records()) r->ResetPosition();
}

// --- tabular figures

void TGlyphRun::TabularFigures(int aSetting, double aUpemPerc) {
  // A setting of 2 clears the digits' extra advance, 0 gives them a common width and other values
  // change nothing. The effect shows after the next CalcPositions, which reads fXAdvance and
  // fXPlacementVal.
  const auto isDigit = [](int32_t aCodePoint) { return aCodePoint >= '0' && aCodePoint <= '9'; };
  if (aSetting == 2) {
    for (TGlyphPositioning* r : Records())
      if (isDigit(r->fOriginalCodepoint)) r->fXAdvance = 0;
    return;
  }
  if (aSetting != 0 || !fFont) return;
  const auto inkWidth = [](TOutlineBase& aOutline) { return Round(Normalized(aOutline.BoundingBoxInk()).Width()); };
  int64_t sum = 0;
  int count = 0;
  for (int32_t cp = '0'; cp <= '9'; ++cp) {
    TGlyphContainer* glyph = fFont->GlyphByCodePoint(cp);
    TGlyphLayers* layers = glyph ? fFont->GlyphLayers(glyph) : nullptr;
    TOutlineBase* outline = layers ? layers->MainOutline() : nullptr;
    if (!outline) continue;
    sum += inkWidth(*outline);
    ++count;
  }
  if (count == 0) return;
  // The mean ink width plus five per cent, widened by aUpemPerc as a fraction: widths summing to
  // 5000 over 10 digits with 0.2 give 1.2 * 1.05 * 500 = 630 font units.
  const auto tabular = static_cast<int32_t>(Round((aUpemPerc + 1) * 1.05 * static_cast<double>(sum) / count));
  for (const auto& s : fSegments)
    for (int i = 0; i < s->Count(); ++i) {
      TGlyphPositioning& r = *s->Items(i);
      if (!isDigit(r.fOriginalCodepoint)) continue;
      TGlyphContainer* glyph = fFont->GlyphByCodePoint(r.fOriginalCodepoint);
      TGlyphLayers* layers = glyph ? fFont->GlyphLayers(glyph) : nullptr;
      TGlyphLayerMaster* master = layers ? layers->FindByLayer(s->LayerBase()) : nullptr;
      if (!master) continue;
      r.fXAdvance += tabular - r.AdvanceWidth();
      const auto ink = static_cast<int32_t>(inkWidth(master->Outline()));
      // Centres the ink in the common width: for a width of 525 and ink of 425, half the
      // difference is 50, and a side bearing of 30 already covers part of it, so the placement is
      // 20.
      r.fXPlacementVal = (tabular - ink) / 2 - master->Metrics().IntValueLSB();
    }
}

}  // namespace vf
