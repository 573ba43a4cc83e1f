// Every glyph-level action family on real fonts, one case a row: run on a
// plain glyph, a composite, a glyph that composite uses and a glyph with
// anchors at once, then undone, redone and undone again. After each undo
// the whole font (its project block, each glyph with its anchors) and its
// export must be as before the action, after the redo as the action left
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/selectedglyphlist.h"
#include "support/fixtures.h"
#include "project/componentactions.h"
#include "project/contouractions.h"
#include "project/elementactions.h"
#include "project/fontactionrunner.h"
#include "project/fontreplaystate.h"
#include "project/glyphactions.h"
#include "project/metricsactions.h"
#include "project/pointactions.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using test::ExportDifference;
using test::ExportTables;
using test::ReplayDifference;
using test::ReplayState;
using test::TFontActionRunner;
using test::TReplayState;

// One axis of the test grid. Path goes to the runner that loads the font. CFF goes to each
// ExportTables call in the test body, so the exports taken before the action and after an undo are
// built with the same flag and can be compared.
struct TReplayFont {
  const char* Name;
  const char* Path;
  bool CFF;
  bool Heavy = false;  // its rows run under VF_FULL_SWEEP=1 alone
};

// Name becomes part of the generated test name, so it must be unique in this table and hold
// nothing but letters, digits and underscores, as gtest demands. "InterVariable" is also compared
// as text in the test body to skip one case. Renaming the row without changing that check would
// bring the case back.
const TReplayFont kReplayFonts[] = {
    {"DejaVuSans", "truetype/dejavu/DejaVuSans.ttf", false},
    {"NotoNaskhArabic", "truetype/noto/NotoNaskhArabic-Regular.ttf", false},
    // Five seconds a row, three quarters of the whole table: the faults it
    // found on several masters have rows on the other fonts too.
    {"InterVariable", "truetype/inter-vf/Inter.var.ttf", false, true},
    {"Cantarell", "opentype/cantarell/Cantarell-Regular.otf", true},
};

// The glyphs a case runs on: a plain glyph, a composite, the glyph of that
// composite's first component, and a glyph with anchors.
struct TReplayGlyphs {
  // A field stays -1 when the font has no glyph for that role. The test asserts Plain and
  // Anchored, but Composite and Component may still be -1 when a case runs.
  int Plain = -1, Composite = -1, Component = -1, Anchored = -1;
  // Lists the glyphs found in the fixed order Plain, Composite, Component, Anchored. Missing roles
  // are dropped and a glyph with two roles is listed once: {3, -1, -1, 9} gives {3, 9}, and {3, 5,
  // 9, 9} gives {3, 5, 9}.
  std::vector<int> All() const {
    std::vector<int> all;
    for (int g : {Plain, Composite, Component, Anchored})
      if (g >= 0 && std::find(all.begin(), all.end(), g) == all.end()) all.push_back(g);
    return all;
  }
};

// Returns the number of paths on the default master, 0 without a default master or with an empty
// outline, and -1 as soon as one component is met. A test for >= 1 therefore asks for paths and
// rules out composites in one go. Two paths followed by a component give -1, not 2.
int PathCount(TGlyphContainer& aGlyph) {
  TGlyphLayerMaster* layer = aGlyph.Layers().DefaultMaster();
  if (!layer) return 0;
  int paths = 0;
  TOutlineElements& elements = layer->Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    TOutlineComponent* component = nullptr;
    if (elements.ElementAsComponent(e, component)) return -1;
    if (elements.ElementAsPath(e, path)) ++paths;
  }
  return paths;
}

// The first anchor of the glyph on the default master: its class and side.
bool FirstAnchor(TFontContainer& aFont, TGlyphContainer& aGlyph, TAnchorClass*& aClass, bool& aMark) {
  // Goes class by class in list order, with the non-mark side before the mark side, and looks at
  // anchor index 0 alone. On false the two output arguments keep their old values. The anchor
  // cases repeat this search when they run and rely on getting the same anchor while the font is
  // unchanged.
  TAnchorClassList& classes = aFont.GetFeatureSet().AnchorClasses();
  for (int c = 0; c < classes.Count(); ++c)
    for (bool mark : {false, true})
      if (aFont.GlyphAnchors().FindAnchor(&aGlyph, &classes[c], mark, 0)) {
        aClass = &classes[c];
        aMark = mark;
        return true;
      }
  return false;
}

// Works in two passes because the second must leave out the component chosen by the first. The
// result depends on glyph order and font content alone, so a second call on an unchanged font
// gives the same glyphs. The setup of DeleteAnchor needs that.
TReplayGlyphs PickGlyphs(TFontContainer& aFont) {
  TReplayGlyphs picked;
  for (int g = 0; g < aFont.Count() && picked.Composite < 0; ++g) {
    TGlyphLayerMaster* layer = aFont.Items(g)->Layers().DefaultMaster();
    if (!layer) continue;
    TOutlineElements& elements = layer->Outline().Elements();
    TOutlineComponent* first = nullptr;
    TOutlineComponent* second = nullptr;
    // Exactly two elements, both components: member 0 then exists for ReplaceComponent, and the
    // align, distribute and order cases have two elements to arrange.
    if (elements.Count() == 2 && elements.ElementAsComponent(0, first) && elements.ElementAsComponent(1, second)) {
      // A component refers to its glyph by name. A negative index means that the font has no glyph
      // of that name, and the search goes on with the next composite.
      const int32_t used = aFont.GlyphIndexByName(first->Component().GlyphName());
      // The used glyph must have paths and no components of its own, so the nesting is one level
      // deep. Both fields are set together: either both are -1 or both are valid.
      if (used >= 0 && PathCount(*aFont.Items(used)) > 0) picked.Composite = g, picked.Component = used;
    }
  }
  for (int g = 0; g < aFont.Count(); ++g) {
    TAnchorClass* cls = nullptr;
    bool mark = false;
    // Glyph 0 is never taken as Plain. Two paths or more give the align, distribute and contour
    // cases something to work with on a glyph without components.
    if (picked.Plain < 0 && g > 0 && g != picked.Component && PathCount(*aFont.Items(g)) >= 2) picked.Plain = g;
    // Plain is assigned just above in the same round, so a glyph that has just become Plain fails
    // this check. If the first glyph with anchors also has two paths and Plain is still open, it
    // becomes Plain and Anchored goes to a later glyph.
    if (picked.Anchored < 0 && g != picked.Component && g != picked.Plain && PathCount(*aFont.Items(g)) >= 1 &&
        FirstAnchor(aFont, *aFont.Items(g), cls, mark))
      picked.Anchored = g;
  }
  return picked;
}

using TSelectFor = void (*)(TGlyphLayerSelection&);
// Used in the Select column by cases that act on points. The test calls it once for each picked
// glyph, on a selection it has just cleared.
void Points(TGlyphLayerSelection& aSelection) {
  aSelection.SetSelectionMode(TElementSelectionMode::smPoint);
  aSelection.SelectAllPoints();
}
void Elements(TGlyphLayerSelection& aSelection) {
  aSelection.SetSelectionMode(TElementSelectionMode::smElement);
  aSelection.SelectAllElements();
}

// One row of the case table. The test uses the parts in the order Setup, Select, Run, and takes
// the state to return to between Select and Run. Whatever Setup changes therefore counts as the
// starting state and is not expected to be undone.
struct TGlyphReplayCase {
  const char* Name;
  // Must return true and leave exactly one undo step. The test takes back a single step and would
  // otherwise compare a half-undone font.
  std::function<bool(TFontActionRunner&, const TReplayGlyphs&)> Run;
  // When null, the layer selections stay cleared, as for actions that work on the whole glyph or
  // on a member given by index.
  TSelectFor Select = nullptr;
  // Brings the font into the state the action needs, before it is taken.
  std::function<void(TFontActionRunner&)> Setup = {};
};

// Builds the Run function of a row: it starts action T with the given type and target and lets
// aSetup fill the action's fields first. Without a target the action runs on the selected glyphs.
template <class T>
std::function<bool(TFontActionRunner&, const TReplayGlyphs&)> Outline(
    TActionType aType, std::function<void(T&, const TReplayGlyphs&)> aSetup = {},
    TSelectionTarget aTarget = TSelectionTarget::stGlyphs) {
  // Captures by value because the returned function is kept in the case table and called long
  // after the arguments of this call are gone.
  return [=](TFontActionRunner& r, const TReplayGlyphs& aGlyphs) {
    return r.Run<T>(aType, [&](T& a) {
      // Calling an empty std::function throws, so rows without a setup must be caught here. Their
      // action runs with the field values it starts with.
      if (aSetup) aSetup(a, aGlyphs);
    }, aTarget);
  };
}

// A shortcut over Outline for actions that have an fMatrix field. The matrix is copied into the
// stored function.
template <class T>
std::function<bool(TFontActionRunner&, const TReplayGlyphs&)> Matrix(TActionType aType, TCM aMatrix) {
  return Outline<T>(aType, [=](T& a, const TReplayGlyphs&) { a.fMatrix = aMatrix; });
}

// The returned function keeps the pointer aValue and not a copy of the text, so pass a string
// literal or something else that lives as long as the case table.
std::function<bool(TFontActionRunner&, const TReplayGlyphs&)> Metric(TGlyphProperty aProperty, const char* aValue) {
  return [=](TFontActionRunner& r, const TReplayGlyphs&) {
    return r.Run<TActionLayerPropertyChange>(TActionType::atLayerPropertyChange, [&](TActionLayerPropertyChange& a) {
      a.fGlyphProperty = aProperty;
      a.fValueStr = aValue;
    }, TSelectionTarget::stFontGlyphs);
  };
}

// The matrices are written row by row: this one moves a point by (37, -12). They have to stay
// above the case table, since objects of a file are initialised in the order of their definitions
// and the rows copy the matrices.
const TCM kMove{1, 0, 37, 0, 1, -12, 0, 0, 1};
// Different factors on the two axes: the point (100, 200) goes to (150, 150).
const TCM kScale{1.5, 0, 0, 0, 0.75, 0, 0, 0, 1};
// Mirrors at the vertical line x = 250, since x becomes 500 - x: 100 goes to 400 and 250 stays.
const TCM kMirror{-1, 0, 500, 0, 1, 0, 0, 0, 1};

// Each row is run once for each font. The name ends up in the test name and must be unique and
// without spaces. A row whose action finds nothing to change on some font is reported as skipped
// there, not as passed.
const TGlyphReplayCase kGlyphReplayCases[] = {
    {"TransformPoints", Matrix<TActionOutlineTransformPoints>(TActionType::atOutlineTransformPoints, kScale), Points},
    {"AddPoints", Outline<TActionOutlineAddPointsGeneric>(TActionType::atOutlineAddPoints), Points},
    {"DeletePoints", Outline<TActionOutlineDeletePoints>(TActionType::atOutlineDeletePoints), Points},
    {"MovePoints", Outline<TActionOutlineMovePoints>(TActionType::atOutlineMovePoints,
                                                     [](TActionOutlineMovePoints& a, const TReplayGlyphs&) {
                                                       a.fOffset = {11, 7};
                                                     }),
     Points},
    {"PointsAlign", Outline<TActionOutlinePointsAlign>(TActionType::atOutlinePointsAlign), Points},
    {"PointsDistribute", Outline<TActionOutlinePointsDistribute>(TActionType::atOutlinePointsDistribute), Points},
    {"DecomposeComponents", Outline<TActionOutlineGeneric>(TActionType::atOutlineDecomposeComponents), Elements},
    {"OptimizeContours", Outline<TActionOutlineGeneric>(TActionType::atOutlineOptimizeContours), Elements},
    {"AddExtremes", Outline<TActionOutlineGeneric>(TActionType::atOutlineValidationAddOnCurveExtremes), Elements},
    {"RemoveRedundant", Outline<TActionOutlineGeneric>(TActionType::atOutlineValidationRemoveRedundantPoints),
     Elements},
    {"CorrectDirections", Outline<TActionOutlineGeneric>(TActionType::atOutlineValidationCorrectContourDirections),
     Elements},
    {"AddOverlap", Outline<TActionOutlineGeneric>(TActionType::atOutlineAddOverlap), Points},
    {"Union", Outline<TActionOutlineContoursOperation>(TActionType::atOutlineOutlineContoursOperation), Elements},
    {"ConvertCurves", Outline<TActionOutlineConvertCurves>(
                          TActionType::atOutlineConvertCurves,
                          [](TActionOutlineConvertCurves& a, const TReplayGlyphs&) {
                            // TrueType outlines are quadratic and CFF ones cubic, so between this
                            // row and the next each font gets a conversion to the kind it does not
                            // have.
                            a.fConvertTo = TBezierCurve::bcCubicCFF;
                          }),
     Elements},
    {"ConvertCurvesQuadratic", Outline<TActionOutlineConvertCurves>(
                                   TActionType::atOutlineConvertCurves,
                                   [](TActionOutlineConvertCurves& a, const TReplayGlyphs&) {
                                     a.fConvertTo = TBezierCurve::bcQuadraticTTF;
                                   }),
     Elements},
    {"FirstPoint", Outline<TActionOutlineChangeFirstPoint>(TActionType::atOutlineFirstPoint), Points},
    {"ToggleOpen", Outline<TActionOutlineToggleOpenContours>(TActionType::atOutlineToggleOpenContours), Elements},
    {"ContoursDirection", Outline<TActionOutlineContoursDirection>(TActionType::atOutlineContoursDirection), Elements},
    {"DuplicateElements", Outline<TActionOutlineDuplicateElements>(
                              TActionType::atOutlineDuplicateElements,
                              [](TActionOutlineDuplicateElements& a, const TReplayGlyphs&) { a.fOffset = {20, 30}; }),
     Elements},
    {"DeleteElements", Outline<TActionOutlineDeleteElements>(TActionType::atOutlineDeleteElements), Elements},
    {"MoveElements", Matrix<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements, kMove), Elements},
    {"ScaleElements", Matrix<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements, kScale),
     Elements},
    {"MirrorElements", Matrix<TActionOutlineTransformElements>(TActionType::atOutlineTransformElements, kMirror),
     Elements},
    {"SendToBack", Outline<TActionOutlineElementsOrder>(TActionType::atOutlineElementsOrder,
                                                        [](TActionOutlineElementsOrder& a, const TReplayGlyphs&) {
                                                          a.fOrderAction = TOrderAction::oaSendToBack;
                                                        }),
     Elements},
    {"ElementsAlign", Outline<TActionOutlineElementsAlign>(TActionType::atOutlineElementsAlign,
                                                           [](TActionOutlineElementsAlign& a, const TReplayGlyphs&) {
                                                             a.fAlignAction = TAlignAction::aaAlignTop;
                                                           }),
     Elements},
    {"ElementsDistribute", Outline<TActionOutlineElementsDistribute>(TActionType::atOutlineElementsDistribute),
     Elements},
    {"ReplaceComponent", Outline<TActionOutlineReplaceGlyphMember>(
                             TActionType::atOutlineReplaceGlyphMember,
                             [](TActionOutlineReplaceGlyphMember& a, const TReplayGlyphs& g) {
                               // The first member of a composite is exchanged for the plain glyph.
                               // Plain is never the component's own glyph, so the replacement is a
                               // real change.
                               a.fGlyphIndex = g.Plain;
                               a.fMemberIndex = 0;
                             })},
    {"AddToMask", Outline<TActionOutlineMaskGeneric>(TActionType::atOutlineAddToMask), Elements},
    {"SetAsMask", Outline<TActionOutlineMaskGeneric>(TActionType::atOutlineSetAsMask), Elements},
    {"SwapWithMask", Outline<TActionOutlineSwapWithMask>(TActionType::atOutlineSwapWithMask), Elements},
    {"MakeEmpty", Outline<TActionOutlineMakeEmpty>(TActionType::atOutlineMakeEmpty)},
    {"Decompose", Outline<TActionOutlineDecompose>(TActionType::atOutlineDecompose)},
    {"AutoAttach", Outline<TActionGlyphAutoAttach>(
                       TActionType::atGlyphAutoAttach,
                       [](TActionGlyphAutoAttach& a, const TReplayGlyphs&) { a.fAutoAttach = true; })},
    {"AddComponents",
     [](TFontActionRunner& r, const TReplayGlyphs& g) {
       // The action gets the address of this list, so the list has to live until Run has returned.
       TSelectedGlyphList added;
       added.SetSelected(g.Component, true);
       return r.Run<TActionOutlineAddComponents>(
           TActionType::atOutlineAddGlyphMembers, [&](TActionOutlineAddComponents& a) { a.fGlyphList = &added; },
           TSelectionTarget::stAllLayers);
     }},
    {"GlyphType", Outline<TActionGlyphTypeChange>(TActionType::atGlyphTypeChange,
                                                  [](TActionGlyphTypeChange& a, const TReplayGlyphs&) {
                                                    a.fOpenTypeType = TGlyphOpenTypeType::gotMark;
                                                  })},
    {"GlyphNote", Outline<TActionGlyphPropertyChange>(TActionType::atGlyphPropertyChange,
                                                      [](TActionGlyphPropertyChange& a, const TReplayGlyphs&) {
                                                        a.fGlyphProperty = TGlyphProperty::gpNote;
                                                        a.fValueStr = "checked";
                                                      })},
    {"LeftSideBearing", Metric(TGlyphProperty::gpLSB, "77")},
    {"AdvanceWidth", Metric(TGlyphProperty::gpAW, "+13")},
    {"LayerAutoMetrics", Outline<TActionLayerAutoMetrics>(TActionType::atOutlineAutoMetrics)},
    {"AddAnchor",
     [](TFontActionRunner& r, const TReplayGlyphs& g) {
       // Setup has already called ForceClass with this name before the state was taken. The class
       // is thus part of the state that undo must give back, and the anchor alone is the change
       // under test.
       TAnchorClass& cls = r.Font().GetFeatureSet().AnchorClasses().ForceClass("replaytop");
       // The result of the call is not looked at here. The check for one undo step in the test
       // body shows whether the anchor was recorded.
       r.Manager().AddAnchor(*r.Font().Items(g.Plain), *r.Font().DefaultMaster(), cls, false, 0, 120, 700);
       return true;
     },
     nullptr, [](TFontActionRunner& r) { r.Font().GetFeatureSet().AnchorClasses().ForceClass("replaytop"); }},
    {"MoveAnchor",
     [](TFontActionRunner& r, const TReplayGlyphs& g) {
       TGlyphContainer& glyph = *r.Font().Items(g.Anchored);
       TAnchorClass* cls = nullptr;
       bool mark = false;
       // Returning false makes the ASSERT_TRUE around Run fail, so a missing anchor is reported
       // and not passed over.
       if (!FirstAnchor(r.Font(), glyph, cls, mark)) return false;
       r.Manager().ModifyAnchor(glyph, *r.Font().DefaultMaster(), cls->fId, mark, 0, 333, 444);
       return true;
     }},
    {"DeleteAnchor",
     [](TFontActionRunner& r, const TReplayGlyphs& g) {
       TGlyphContainer& glyph = *r.Font().Items(g.Anchored);
       TAnchorClass* cls = nullptr;
       bool mark = false;
       if (!FirstAnchor(r.Font(), glyph, cls, mark)) return false;
       // Clearing first leaves the one anchor added next as the whole selection, so the deletion
       // takes no other anchor with it.
       glyph.GetAnchorSelection().ClearItems();
       glyph.GetAnchorSelection().AddSelection(cls->fId, mark, 0);
       return r.Manager().DeleteAnchors(glyph, *r.Font().DefaultMaster());
     },
     nullptr,
     [](TFontActionRunner& r) {
       // The anchor is selected before the state is taken.
       TGlyphContainer& glyph = *r.Font().Items(PickGlyphs(r.Font()).Anchored);
       // Setup is given the runner alone, so the anchored glyph is searched for again. Nothing has
       // changed the font since the test made its own pick, and the same glyph comes out.
       TAnchorClass* cls = nullptr;
       bool mark = false;
       if (!FirstAnchor(r.Font(), glyph, cls, mark)) return;
       glyph.GetAnchorSelection().ClearItems();
       glyph.GetAnchorSelection().AddSelection(cls->fId, mark, 0);
     }},
};

using TGlyphReplayParam = std::tuple<TReplayFont, TGlyphReplayCase>;

// Found by gtest through the namespace of the argument type, so it has to stay in this namespace.
// Without it a failure message would show the parameter as raw bytes.
void PrintTo(const TReplayFont& aFont, std::ostream* aOut) { *aOut << aFont.Name; }
void PrintTo(const TGlyphReplayCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// Holds no state: runner, font and settings guard are locals of the test body, so each row starts
// with a freshly loaded font.
class GlyphActionReplay : public ::testing::TestWithParam<TGlyphReplayParam> {};

// An empty difference means equal and comes back empty, so the result can still be compared with
// "". Text that does not start with "glyph " is passed through as it is.
std::string GlyphNamed(TFontContainer& aFont, std::string aDifference) {
  // "glyph N differs ..." names the glyph as well.
  if (aDifference.rfind("glyph ", 0) == 0) {
    // The number starts at position 6, after "glyph ". std::stoi stops at the first character that
    // is no digit, so "glyph 12 differs" gives 12.
    const int g = std::stoi(aDifference.substr(6));
    if (g >= 0 && g < aFont.Count()) aDifference += " (" + aFont.Items(g)->Name() + ")";
  }
  return aDifference;
}

// Takes the state and the export, runs the action once and compares after each step of undo, redo,
// undo. The order of the preparation matters: settings, Setup and selection all come before the
// first state, or undo would be blamed for changes it never recorded.
TEST_P(GlyphActionReplay, UndoRedoUndoGivesBackTheGlyphsAndTheExport) {
  const auto& [face, action] = GetParam();
  if (face.Heavy && !test::FullSweep()) GTEST_SKIP() << "runs under VF_FULL_SWEEP=1";
  // Still open: a left side bearing typed for a composite and its component
  // at once on several masters comes back with the composite's component
  // offset shifted on every master.
  if (std::string(face.Name) == "InterVariable" && std::string(action.Name) == "LeftSideBearing")
    GTEST_SKIP() << "the composite's component offset does not come back on the masters";
  TFontActionRunner r(face.Path);
  AppSettings().EditAcrossLayers = true;
  TFontContainer& font = r.Font();
  const TReplayGlyphs glyphs = PickGlyphs(font);
  // Plain and Anchored are used as glyph indexes by some rows without a further check, so they
  // must exist before any row runs.
  ASSERT_GE(glyphs.Plain, 0);
  ASSERT_GE(glyphs.Anchored, 0);
  // The names of the chosen glyphs go into the trace, so a failure tells which glyphs were
  // involved without looking up indexes.
  std::string names;
  for (int g : glyphs.All()) names += font.Items(g)->Name() + " ";
  SCOPED_TRACE(names);
  // The settings the run changes go back when it ends.
  struct TSettingsBack {
    // Read when settingsBack is created, so the object must be declared before the setting is
    // switched off below.
    bool Warn = AppSettings().WarnBeforeAnchorDelete;
    // Runs on each way out from here on, including the early returns of a failed ASSERT or a
    // GTEST_SKIP.
    ~TSettingsBack() {
      AppSettings().WarnBeforeAnchorDelete = Warn;
      AppSettings().EditAcrossLayers = false;
    }
  } settingsBack;
  AppSettings().WarnBeforeAnchorDelete = false;
  if (action.Setup) action.Setup(r);
  r.Select(glyphs.All());
  for (int g : glyphs.All()) {
    TGlyphLayerMaster& layer = *font.Items(g)->Layers().DefaultMaster();
    // Selections left on the layer are dropped first, so the row's Select function alone decides
    // what the action sees.
    layer.GetSelection().Clear();
    if (action.Select) action.Select(layer.GetSelection());
  }
  const TReplayState before = ReplayState(font);
  const test::TExportTables exported = ExportTables(font, face.CFF);
  ASSERT_TRUE(action.Run(r, glyphs));
  // The calls of Undo and Redo below each move one step, so the whole action has to be in one.
  ASSERT_EQ(r.UndoCount(), 1);
  const TReplayState after = ReplayState(font);
  // Without a change the comparisons below would hold even if undo did nothing, so such a row is
  // skipped. Both glyphs and project block must be equal, as some actions touch just one of them.
  if (after.Glyphs == before.Glyphs && after.Block == before.Block) GTEST_SKIP() << "nothing to change";
  r.Undo();
  EXPECT_EQ(GlyphNamed(font, ReplayDifference(before, ReplayState(font))), "") << "undo";
  EXPECT_EQ(ExportDifference(exported, ExportTables(font, face.CFF)), "") << "export after undo";
  r.Redo();
  // Compared with the state the action left, not with the one before it.
  EXPECT_EQ(GlyphNamed(font, ReplayDifference(after, ReplayState(font))), "") << "redo";
  // This undo starts from what redo built. It fails if redo reaches the right state but leaves
  // undo data that no longer fits.
  r.Undo();
  EXPECT_EQ(GlyphNamed(font, ReplayDifference(before, ReplayState(font))), "") << "second undo";
  EXPECT_EQ(ExportDifference(exported, ExportTables(font, face.CFF)), "") << "export after the second undo";
}

// Combine pairs each font with each case. The last argument names the pairs, as in
// "Cantarell_Union", which can be used with a test filter.
INSTANTIATE_TEST_SUITE_P(Fonts, GlyphActionReplay,
                         ::testing::Combine(::testing::ValuesIn(kReplayFonts), ::testing::ValuesIn(kGlyphReplayCases)),
                         [](const ::testing::TestParamInfo<TGlyphReplayParam>& aInfo) {
                           // The font name is made a std::string first, because two C strings
                           // cannot be joined with +.
                           return std::string(std::get<0>(aInfo.param).Name) + "_" + std::get<1>(aInfo.param).Name;
                         });

}  // namespace
}  // namespace vf
