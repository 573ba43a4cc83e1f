// The fixture of the contour and point action tests: DejaVu Sans in a
// controller (its hinting dropped, so that an action's record holds only
// what the action changed), outlines made by hand for a test and put back
// after it, and the byte-for-byte undo and redo check.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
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

namespace vf::test {

// The importer gets this absolute path directly, so the tests need the font installed at this very
// place.
inline const char* const kOutlineActionsFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Points are on the curve unless stated otherwise, so a test spells out the flag only for control
// points.
struct TPt {
  double X, Y;
  bool On = true;
};

inline std::unique_ptr<TContour> ContourOf(const std::vector<TPt>& aPoints, TBezierCurve aCurve = TBezierCurve::bcQuadraticTTF,
                                    bool aClosed = true) {
  auto contour = std::make_unique<TContour>(aCurve);
  for (const TPt& p : aPoints) contour->AddNewPointDouble(p.X, p.Y, p.On);
  contour->SetClosed(aClosed);
  return contour;
}

// Starts at the bottom left and runs up, right and down, which is clockwise with y pointing up.
// SquareContour(0, 0, 100) gives 0,0 then 0,100 then 100,100 then 100,0; tests that name points by
// index rely on this order.
inline std::unique_ptr<TContour> SquareContour(double aLeft, double aBottom, double aSize) {
  return ContourOf({{aLeft, aBottom}, {aLeft, aBottom + aSize}, {aLeft + aSize, aBottom + aSize}, {aLeft + aSize, aBottom}});
}

// A snapshot of everything the layer writes to a project. Comparing two of them also catches
// changes that a test does not look for by name.
inline std::vector<uint8_t> ProjectForm(TGlyphLayerMaster& aLayer) {
  TMemoryStream s;
  aLayer.SaveToStreamVX14(s);
  return s.Bytes();
}

// An element that is not a path, such as a component, gives an empty list rather than a failure.
inline std::vector<TPt> PointsOf(TBaseGlyphLayer& aLayer, int32_t aElement) {
  std::vector<TPt> r;
  TOutlinePath* path = nullptr;
  if (!aLayer.Outline().Elements().ElementAsPath(aElement, path)) return r;
  for (int32_t i = 0; i < path->Contour().Count(); ++i) {
    const TTrueTypePoint& p = *path->Contour()[i];
    r.push_back({p.Coordinate.X, p.Coordinate.Y, p.OnCurve});
  }
  return r;
}

// Makes short text to compare and to read in a failure message: an on-curve point 0,0 followed by
// a control point 50,100 gives "0,0 50,100o ", with a space after the last point too.
inline std::string PointsText(const std::vector<TPt>& aPoints) {
  std::ostringstream out;
  for (const TPt& p : aPoints) out << p.X << ',' << p.Y << (p.On ? "" : "o") << ' ';
  return out.str();
}

inline std::vector<int32_t> SelectedElementsOf(TBaseGlyphLayer& aLayer) {
  std::vector<int32_t> r;
  for (const auto& item : aLayer.GetSelection().ElementSelection().Items()) r.push_back(item.ElementIndex);
  return r;
}

// One controller and its imported font serve all tests of a suite, so every test has to hand the
// font back as it found it. Changes made by actions are undone through the history; outlines set
// up by hand bypass the history and come back from stored copies.
class OutlineActionsFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    TTrueTypeFontManager::RegisterBuiltInActionClasses();
    fManager = new TTrueTypeFontManager();
    TOpenTypeImporter(fManager->FontContainer()).ImportFromFile(kOutlineActionsFont);
    TFontContainer& font = fManager->FontContainer();
    for (int32_t g = 0; g < font.Count(); ++g)
      if (TGlyphLayerMaster* layer = font.Items(g)->Layers().DefaultMaster()) layer->Outline().RemoveHintingData();
  }
  static void TearDownTestSuite() {
    delete fManager;
    fManager = nullptr;
  }
  void SetUp() override {
    RegisterContourActionClasses();
    RegisterPointActionClasses();
    AppSettings().EditAcrossLayers = false;
    TSystemUtils::SetErrorMessageProc([this](const std::string& aMessage) { fErrors.push_back(aMessage); });
  }
  // The order matters. Undo runs first, while the outlines its records were made for are still in
  // place; then the history is cleared so that no redo survives into the next test; only then do
  // the stored outlines return. The error handler goes last because it holds this fixture, which
  // is about to be destroyed.
  void TearDown() override {
    while (fManager->UndoRedoRepeat().CanUndo()) fManager->PerformUndo();
    fManager->UndoRedoRepeat().Clear();
    // Outlines the test set up by hand go back to the font's own.
    for (auto& [glyph, stored] : fOriginals) {
      // Saving left the position at the end of the stream.
      stored.SetPosition(0);
      LayerOf(glyph).LoadOutlineFromStream(stored, 10);
    }
    fOriginals.clear();
    TSystemUtils::SetErrorMessageProc(nullptr);
  }

  TFontContainer& FontOf() { return fManager->FontContainer(); }
  // A missing name marks the test as failed but does not stop it: the caller goes on with glyph 0.
  int GlyphNamed(const std::string& aName) {
    for (int i = 0; i < FontOf().Count(); ++i)
      if (FontOf().Items(i)->Name() == aName) return i;
    ADD_FAILURE() << "no glyph " << aName;
    return 0;
  }
  TGlyphLayerMaster& LayerOf(int aGlyph) { return *FontOf().Items(aGlyph)->Layers().DefaultMaster(); }
  TGlyphLayerMaster& LayerOf(const std::string& aName) { return LayerOf(GlyphNamed(aName)); }
  // The glyph's layer, selected alone, its outline replaced by aContours
  // (kept as well when aKeep) until the test ends.
  TGlyphLayerMaster& Prepare(const std::string& aName, std::vector<std::unique_ptr<TContour>> aContours,
                             bool aKeep = false) {
    const int glyph = GlyphNamed(aName);
    TGlyphLayerMaster& layer = LayerOf(glyph);
    // Saved only at the first call for a glyph. A second Prepare in the same test would otherwise
    // store the handmade outline as the original.
    if (!fOriginals.count(glyph)) layer.SaveOutlineToStream(fOriginals[glyph]);
    TOutlineElements& elements = layer.Outline().Elements();
    if (!aKeep) elements.Clear();
    for (auto& c : aContours) elements.AddPath(std::move(c));
    layer.Outline().Changed();
    // A selection refers to elements and points by index, and those indexes may no longer fit the
    // new outline.
    layer.GetSelection().Clear();
    SelectGlyphs({glyph});
    return layer;
  }
  void SelectGlyphs(const std::vector<int>& aGlyphs) {
    fManager->SelectedGlyphList().Clear();
    for (int g : aGlyphs) fManager->SelectedGlyphList().SetSelected(g, true);
  }
  // Each pair is an element index followed by a point index within that element. Any earlier
  // selection in the layer is dropped.
  static void SelectPoints(TBaseGlyphLayer& aLayer, const std::vector<std::pair<int32_t, int32_t>>& aPoints) {
    aLayer.GetSelection().Clear();
    for (const auto& [e, p] : aPoints) aLayer.GetSelection().AddPointSelection(e, p);
  }
  template <class T>
  bool RunAction(TActionType aType, const std::function<void(T&)>& aSetup = {}) {
    // T has to be the class registered for aType; otherwise the cast gives null, the test is
    // marked as failed and nothing runs. The setup is called before the action is performed, so it
    // can fill in the action's fields.
    std::unique_ptr<TActionBase> action = fManager->CreateAction(aType, TSelectionTarget::stActiveLayer);
    T* typed = dynamic_cast<T*>(action.get());
    EXPECT_NE(typed, nullptr);
    if (!typed) return false;
    if (aSetup) aSetup(*typed);
    return fManager->PerformSelectionAction(*action);
  }
  // Undo gives aBefore back, redo aAfter, twice over.
  void ExpectUndoRedo(TGlyphLayerMaster& aLayer, const std::vector<uint8_t>& aBefore) {
    // The current state is taken as the result to redo to, so this must be called straight after
    // the action. It ends on a redo, leaving the action in force for further checks.
    const std::vector<uint8_t> after = ProjectForm(aLayer);
    // The second round undoes what a redo produced, which catches a redo that leaves its step
    // unfit for another undo.
    for (int round = 0; round < 2; ++round) {
      fManager->PerformUndo();
      EXPECT_EQ(ProjectForm(aLayer), aBefore) << "undo " << round;
      fManager->PerformRedo();
      EXPECT_EQ(ProjectForm(aLayer), after) << "redo " << round;
    }
  }

  inline static TTrueTypeFontManager* fManager = nullptr;
  // Keyed by glyph index and filled by Prepare; each stream holds the outline as it was before the
  // test first touched it.
  std::map<int, TMemoryStream> fOriginals;
  std::vector<std::string> fErrors;
};

// The list is built by moving, since a braced initialiser would have to copy the unique pointers.
// An absent second contour is left out instead of being added as null.
inline std::vector<std::unique_ptr<TContour>> Contours(std::unique_ptr<TContour> a, std::unique_ptr<TContour> b = {}) {
  std::vector<std::unique_ptr<TContour>> r;
  r.push_back(std::move(a));
  if (b) r.push_back(std::move(b));
  return r;
}

}  // namespace vf::test
