// Shared by the tests of outlines left pending at open: the boxes compared,
// eight threads asking for pending outlines first, and a pending glyph
// edited, copied and written in its project form.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "cfftestdata.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf::test {

inline TOutlineBase& OutlineOf(TFontContainer& aFont, int aGlyph) {
  return aFont[aGlyph]->Layers().DefaultMaster()->Outline();
}

inline void ExpectRect(const TDoubleRect& aPending, const TDoubleRect& aBuilt, const char* aWhat) {
  EXPECT_EQ(aPending.Left, aBuilt.Left) << aWhat;
  EXPECT_EQ(aPending.Top, aBuilt.Top) << aWhat;
  EXPECT_EQ(aPending.Right, aBuilt.Right) << aWhat;
  EXPECT_EQ(aPending.Bottom, aBuilt.Bottom) << aWhat;
}

// What a pending outline answered before its list was built.
struct TPendingAnswers {
  int32_t Points = 0, Contours = 0;
  TGlyphType Type = TGlyphType::gtEmpty;
  bool Has = false;
  TDoubleRect Point, Ink, On, Slanted;
};

// The counts, type and presence of outlines a pending outline answers.
inline TPendingAnswers PendingCounts(TOutlineBase& aOutline) {
  TPendingAnswers a;
  a.Points = aOutline.NumberOfPoints();
  a.Contours = aOutline.NumberOfContours();
  a.Type = aOutline.GlyphType();
  a.Has = aOutline.HasOutlines();
  return a;
}

// The four boxes it answers.
inline void AddPendingBoxes(TOutlineBase& aOutline, TPendingAnswers& aAnswers) {
  aAnswers.Point = aOutline.BoundingBox();
  aAnswers.Ink = aOutline.BoundingBoxInk();
  aAnswers.On = aOutline.BoundingBoxOn();
  aAnswers.Slanted = aOutline.BoundingBoxRevSlanted();
}

// Builds aOutline's list and expects it to answer as the pending outline did.
inline TOutlineElements& ExpectBuiltAsAnswered(TFontContainer& aFont, TOutlineBase& aOutline,
                                               const TPendingAnswers& aAnswers) {
  TOutlineElements& built = aOutline.Elements();
  EXPECT_FALSE(aOutline.IsPending());
  int32_t builtPoints = 0;
  for (const TContour* c : built.OutlineContours()) builtPoints += c->Count();
  EXPECT_EQ(aAnswers.Points, builtPoints);
  EXPECT_EQ(aAnswers.Contours, static_cast<int32_t>(built.OutlineContours().size()));
  EXPECT_EQ(aAnswers.Type, aOutline.GlyphType());
  EXPECT_EQ(aAnswers.Has, aOutline.HasOutlines());
  const TBoundingRects boxes = built.CalcBoundings(aFont.ItalicAngle(aOutline.BaseLayer()));
  ExpectRect(aAnswers.Point, boxes.BoundingBoxPoint, "point box");
  ExpectRect(aAnswers.Ink, boxes.BoundingBoxInk, "ink box");
  ExpectRect(aAnswers.On, boxes.BoundingBoxOn, "on-curve box");
  ExpectRect(aAnswers.Slanted, boxes.BoundingBoxRevSlanted, "slanted box");
  return built;
}

// Eight threads ask for the pending outlines of aGlyphs first, in different
// orders: each outline is built once and holds the points the same glyph of
// aReference (the same font read again) holds.
inline void ExpectConcurrentFirstUseBuildsOnce(TFontContainer& aFont, TFontContainer& aReference,
                                               const std::vector<int>& aGlyphs) {
  const int count = static_cast<int>(aGlyphs.size());
  const int64_t builtBefore = TOutlineBase::BuiltPendingCount();
  std::atomic<int64_t> seen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < count; ++k) {
        const int g = aGlyphs[static_cast<size_t>((t % 2 ? count - 1 - k : k + t * 37) % count)];
        TOutlineBase& outline = OutlineOf(aFont, g);
        int64_t n = 0;
        for (const TContour* c : outline.Elements().OutlineContours()) n += c->Count();
        seen.fetch_add(n + outline.NumberOfPoints(), std::memory_order_relaxed);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(TOutlineBase::BuiltPendingCount() - builtBefore, count);
  int64_t expected = 0;
  for (const int g : aGlyphs) {
    SCOPED_TRACE(g);
    EXPECT_FALSE(OutlineOf(aFont, g).IsPending());
    const TPeerGlyph got = OutlineToPeerGlyph(g, "-", OutlineOf(aFont, g).Elements());
    const TPeerGlyph want = OutlineToPeerGlyph(g, "-", OutlineOf(aReference, g).Elements());
    EXPECT_EQ(got.fContours, want.fContours);
    expected += 2 * OutlineOf(aReference, g).NumberOfPoints();
  }
  EXPECT_EQ(seen.load(), 8 * expected);
}

// Pending glyph aGlyph of aFont written in its project form, aOther copied,
// then aGlyph moved and its project form read back: each sees the built list
// of the same glyph of aReference (the same font read again).
inline void ExpectEditCopyAndProjectFormSeeTheBuiltList(TFontContainer& aFont, TFontContainer& aReference, int aGlyph,
                                                        int aOther) {
  TGlyphLayerMaster& layer = *aFont[aGlyph]->Layers().DefaultMaster();
  TGlyphLayerMaster& same = *aReference[aGlyph]->Layers().DefaultMaster();
  ASSERT_TRUE(layer.Outline().IsPending());
  same.Outline().EnsureBuilt();

  TMemoryStream saved, savedBuilt;
  layer.SaveToStreamVX14(saved);
  same.SaveToStreamVX14(savedBuilt);
  EXPECT_EQ(saved.Bytes(), savedBuilt.Bytes());
  EXPECT_GT(saved.Size(), 100);

  TOutlineBase copy(nullptr);
  TOutlineBase& pendingOther = OutlineOf(aFont, aOther);
  copy.AssignWithConnections(pendingOther);
  EXPECT_EQ(copy.NumberOfPoints(), pendingOther.NumberOfPoints());
  EXPECT_EQ(OutlineToPeerGlyph(0, "-", copy.Elements()).fContours,
            OutlineToPeerGlyph(0, "-", pendingOther.Elements()).fContours);

  const TDoubleRect before = same.Outline().BoundingBoxInk();
  TOutlineBase& outline = layer.Outline();
  outline.MoveOutline(10, 20);
  EXPECT_FALSE(outline.IsPending());
  const TDoubleRect after = outline.BoundingBoxInk();
  EXPECT_DOUBLE_EQ(after.Left, before.Left + 10);
  EXPECT_DOUBLE_EQ(after.Right, before.Right + 10);
  EXPECT_EQ(outline.NumberOfPoints(), same.Outline().NumberOfPoints());

  saved.SetPosition(0);
  layer.LoadFromStreamVX14(saved, 14);
  TMemoryStream restored;
  layer.SaveToStreamVX14(restored);
  EXPECT_EQ(restored.Bytes(), savedBuilt.Bytes());
}

// The test name of a font path: its file name, letters and digits.
inline std::string FontParamName(const std::string& aPath) {
  std::string name = aPath.substr(aPath.rfind('/') + 1);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

}  // namespace vf::test
