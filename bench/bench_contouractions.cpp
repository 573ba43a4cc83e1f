// Point and contour actions through the font controller: moving all points
// of a 10,000-point layer and undoing it, and the union of the contours of a
// complex Noto Sans CJK glyph (U+9F98, member 0) and its undo, in the CJK
// font itself (65,535 glyphs: the container's end-of-update dispatch over
// all glyphs is part of every step) and copied into DejaVu Sans (where the
// union itself dominates). The counters give the layer's points and
// contours and the record's plain size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/streamcompression.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/contouractions.h"
#include "project/pointactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

// Runs outline actions on one selected glyph and times them together with their undo, without it,
// or the undo alone. A manager is filled from a font file, one glyph becomes the only selected
// one, and actions aimed at the active layer then work on that glyph's layer. The benchmarks that
// repeat an action undo it and clear the undo list in each iteration, so that every run meets the
// same outline and records do not pile up. Sizes and counts are read with the clock paused,
// between the action and its undo.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNotoCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Looks at the first item of the newest undo step, so an action must have been performed and not
// yet undone. The bytes are copied to a separate stream first: decompression works in place, and
// the record itself must stay as it is for the undo that follows.
double PlainRecordBytes(TTrueTypeFontManager& aManager) {
  const TUndoRedoRepeatItem& item = aManager.UndoRedoRepeat().UndoList().Newest().GetUndoRedoRepeatItem(0);
  TMemoryStream plain;
  plain.WriteBuffer(item.UndoRedoRepeatMemoryStream().Memory(),
                    static_cast<size_t>(item.UndoRedoRepeatMemoryStream().Size()));
  if (item.IsCompressed()) DecompressStreamInPlace(plain);
  return static_cast<double>(plain.Size());
}

// The manager with one glyph selected: its layer is returned.
TGlyphLayerMaster& SelectOnly(TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph) {
  aManager.SelectedGlyphList().Clear();
  aManager.SelectedGlyphList().SetSelected(aGlyph.GetGlyphIndex(), true);
  return *aGlyph.Layers().DefaultMaster();
}

// The undo belongs to the measured time here; only reading the record and clearing the list are
// left out.
void BM_MoveAllPointsOf10000AndUndo(benchmark::State& state) {
  TTrueTypeFontManager::RegisterBuiltInActionClasses();
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(kDejaVuSans);
  TGlyphContainer* glyph = nullptr;
  // The space has no outline of its own, so the layer holds just the rings added below: 100 times
  // 100 points.
  manager.FontContainer().GlyphByCodepoint(0x20, glyph);
  TGlyphLayerMaster& layer = SelectOnly(manager, *glyph);
  // 100 closed quadratic rings of 100 points, alternately on and off curve.
  TOutlineElements& elements = layer.Outline().Elements();
  for (int ring = 0; ring < 100; ++ring) {
    auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    for (int p = 0; p < 100; ++p) {
      const double angle = p * 2 * M_PI / 100;
      // Coordinates are rounded to whole units and each ring is shifted by 3 to the right. For
      // ring 2, point 0 lands on x = 1000 + 500 + 6 = 1506, y = 1000, and is on the curve because
      // 0 is even.
      contour->AddNewPointDouble(std::round(1000 + 500 * std::cos(angle)) + ring * 3,
                                 std::round(1000 + 500 * std::sin(angle)), p % 2 == 0);
    }
    contour->SetClosed(true);
    elements.AddPath(std::move(contour));
  }
  // The paths were added to the elements directly, so the outline is told of the change before the
  // selection and the action use it.
  layer.Outline().Changed();
  // Selected once, outside the loop: the iterations count on the move and its undo leaving the
  // selection in place.
  layer.GetSelection().SelectAllPoints();
  double bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<TActionBase> action =
        manager.CreateAction(TActionType::atOutlineMovePoints, TSelectionTarget::stActiveLayer);
    auto& move = dynamic_cast<TActionOutlineMovePoints&>(*action);
    move.fOffset = {7, -3};
    manager.PerformSelectionAction(move);
    state.PauseTiming();
    bytes = PlainRecordBytes(manager);
    state.ResumeTiming();
    manager.PerformUndo();
    state.PauseTiming();
    manager.UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["points"] = layer.Outline().NumberOfPoints();
  state.counters["plain_bytes"] = bytes;
}
// With a fixed count the library does not call the function again with growing counts, which would
// repeat the font import each time.
BENCHMARK(BM_MoveAllPointsOf10000AndUndo)->Unit(benchmark::kMillisecond)->Iterations(20);

// The layer pointer does not own anything: it points into the font held by the manager and is
// valid only while that manager lives. Returning the struct by value is fine, since the manager
// stays at its place on the heap.
struct TCJKGlyph {
  std::unique_ptr<TTrueTypeFontManager> Manager;
  TGlyphLayerMaster* Layer = nullptr;
};

TCJKGlyph OpenCJKGlyph() {
  TTrueTypeFontManager::RegisterBuiltInActionClasses();
  TCJKGlyph r;
  r.Manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(r.Manager->FontContainer()).ImportFromFile(kNotoCJK, 0);
  TGlyphContainer* glyph = nullptr;
  r.Manager->FontContainer().GlyphByCodepoint(0x9F98, glyph);
  r.Layer = &SelectOnly(*r.Manager, *glyph);
  return r;
}

// Works on the active layer, so the glyph must have been selected beforehand. The dynamic cast to
// a reference throws if the action created is of another class.
void RunUnion(TTrueTypeFontManager& aManager) {
  std::unique_ptr<TActionBase> action =
      aManager.CreateAction(TActionType::atOutlineOutlineContoursOperation, TSelectionTarget::stActiveLayer);
  auto& operation = dynamic_cast<TActionOutlineContoursOperation&>(*action);
  operation.fOperation = TMSIOperation::opUnion;
  operation.SetName("Union");
  aManager.PerformSelectionAction(operation);
}

void BM_UnionOfACJKGlyph(benchmark::State& state) {
  TCJKGlyph cjk = OpenCJKGlyph();
  // Taken before the loop, while the outline is still as imported, to stand beside the contour
  // count after the union.
  const double points = cjk.Layer->Outline().NumberOfPoints();
  const double contours = cjk.Layer->Outline().NumberOfContours();
  double bytes = 0, after = 0;
  for (auto _ : state) {
    // Cleared before every union so that each run starts from the same selection state, whatever
    // the previous union and undo left.
    cjk.Layer->GetSelection().Clear();
    RunUnion(*cjk.Manager);
    state.PauseTiming();
    bytes = PlainRecordBytes(*cjk.Manager);
    after = cjk.Layer->Outline().NumberOfContours();
    cjk.Manager->PerformUndo();
    cjk.Manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  state.counters["contours"] = contours;
  state.counters["contours_after"] = after;
  state.counters["plain_bytes"] = bytes;
}
BENCHMARK(BM_UnionOfACJKGlyph)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UnionOfACJKGlyphInDejaVuSans(benchmark::State& state) {
  TCJKGlyph cjk = OpenCJKGlyph();
  TMemoryStream outline;
  cjk.Layer->SaveOutlineToStream(outline);
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(kDejaVuSans);
  TGlyphContainer* glyph = nullptr;
  manager.FontContainer().GlyphByCodepoint(0x20, glyph);
  TGlyphLayerMaster& layer = SelectOnly(manager, *glyph);
  // Writing left the stream at its end, so it is rewound before the outline is read back into the
  // other font's layer.
  outline.SetPosition(0);
  layer.LoadOutlineFromStream(outline, 10);
  double after = 0;
  for (auto _ : state) {
    layer.GetSelection().Clear();
    RunUnion(manager);
    state.PauseTiming();
    after = layer.Outline().NumberOfContours();
    manager.PerformUndo();
    manager.UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["contours_after"] = after;
}
BENCHMARK(BM_UnionOfACJKGlyphInDejaVuSans)->Unit(benchmark::kMillisecond)->Iterations(10);

// The union is made once, before the timing. Each iteration times the undo and then redoes the
// union with the clock paused, so the next undo has a step to take back. The undo list must not be
// cleared here, as the redo needs its record.
void BM_UndoUnionOfACJKGlyph(benchmark::State& state) {
  TCJKGlyph cjk = OpenCJKGlyph();
  cjk.Layer->GetSelection().Clear();
  RunUnion(*cjk.Manager);
  for (auto _ : state) {
    cjk.Manager->PerformUndo();
    state.PauseTiming();
    cjk.Manager->PerformRedo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoUnionOfACJKGlyph)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
