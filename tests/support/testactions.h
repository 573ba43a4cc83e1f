// A small outline action for the tests and benchmarks of the action runner:
// it moves every layer it performs by a fixed distance, recording the layer's
// outline before the move; undo and redo put back the outline they read and
// record the one they replace. Switches make it decline, stop after a number
// of glyphs, or raise while it writes its record.
#pragma once

#include <memory>
#include <stdexcept>

#include "font/glyphcontainer.h"
#include "foundation/streamversions.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "project/actionbase.h"
#include "project/truetypefontmanager.h"

namespace vf::test {

struct TTestMoveSwitches {
  double DiffX = 10;
  bool Decline = false;
  int StopAfterGlyphs = -1;   // PerformGlyph answers false on this glyph (0-based run count)
  int RaiseAtGlyph = -1;      // PerformGlyph or PerformLayer raises on this glyph
};

// The switches the next created actions take (the factory makes the action).
inline TTestMoveSwitches& TestMoveSwitches() {
  static TTestMoveSwitches switches;
  return switches;
}

class TTestMoveAction : public TActionOutlineBase {
public:
  TTestMoveAction(TFontContainer* aFont, TSelectionTarget aTarget, TActionType aType)
      : TActionOutlineBase(aFont, aTarget, aType), fSwitches(TestMoveSwitches()) {}
  std::string ClassName() const override { return "TTestMoveAction"; }

  bool Perform() override { return !fSwitches.Decline; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override {
    const int run = fGlyphs++;
    if (run == fSwitches.RaiseAtGlyph) {
      aStream.WriteBuffer("xx", 2);
      throw std::runtime_error("test action failed");
    }
    const bool result = TActionOutlineBase::PerformGlyph(aGlyph, aStream);
    return result && run != fSwitches.StopAfterGlyphs;
  }
  void PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) override {
    // In layer scope each layer is one glyph of the run.
    if (Target() == TSelectionTarget::stActiveLayer && fLayers++ == fSwitches.RaiseAtGlyph)
      throw std::runtime_error("test action failed");
    aLayer.SaveOutlineToStream(aStream);
    aLayer.Outline().MoveOutline(fSwitches.DiffX, 0);
  }
  void UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override {
    aLayer.SaveOutlineToStream(aOut);
    aLayer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
  }

private:
  TTestMoveSwitches fSwitches;
  int fGlyphs = 0;
  int fLayers = 0;
};

// The action type the tests give the move action.
inline constexpr TActionType kTestMoveActionType = TActionType::atOutlineTransformElements;

// The program's own classes are bound first, so that a controller made
// later does not bind its class over the test action.
inline void RegisterTestMoveAction() {
  TTrueTypeFontManager::RegisterBuiltInActionClasses();
  TTrueTypeFontManager::RegisterActionClass(
      kTestMoveActionType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aType) {
        return std::make_unique<TTestMoveAction>(aFont, aTarget, aType);
      });
}

}  // namespace vf::test
