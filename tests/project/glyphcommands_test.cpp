// The controller's glyph, outline, font, master, axis and instance
// commands: the action, target and caption each command records, values
// that change nothing recording nothing, and the commands with checks or
// records of their own, on DejaVu Sans and Inter's variable font.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"
#include "fontactionrunner.h"
#include "support/undostep.h"

namespace vf {
namespace {

const char* const kCommandsDejaVu = "truetype/dejavu/DejaVuSans.ttf";
const char* const kCommandsInter = "truetype/inter-vf/Inter-roman.var.ttf";

// Code points typed in the bare hexadecimal notation (0041-005A, 0061).
class BareHexNotation {
public:
  // The notation is one setting shared by the whole program. The old value is saved in the
  // initialiser, before the body overwrites it, and the destructor puts it back even when a failed
  // ASSERT leaves the test early.
  BareHexNotation() : fOld(CurrentCodePointNotation()) { SetCurrentCodePointNotation(cpnBareHex); }
  ~BareHexNotation() { SetCurrentCodePointNotation(fOld); }

private:
  uint8_t fOld;
};

// Error and information messages the commands show.
class CommandMessages {
public:
  // The hooks belong to the manager class, not to one manager, and they hold a pointer to this
  // object. It must therefore not be copied or moved while in use, and it catches the messages of
  // each manager that runs during its lifetime.
  CommandMessages() {
    TFontDocumentHooks hooks;
    hooks.fShowError = [this](const std::string& aMessage) { Errors.push_back(aMessage); };
    hooks.fShowInformation = [this](const std::string& aMessage) { Informations.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  }
  // Sets empty hooks and does not bring back earlier ones, so two of these objects must not
  // overlap: the end of one would silence the other.
  ~CommandMessages() { TTrueTypeFontManager::SetFontDocumentHooks({}); }
  // Messages pile up in the order shown. A test that counts them per command has to clear the list
  // itself.
  std::vector<std::string> Errors, Informations;
};

// Selects glyph aName alone with every point of its shown layer.
void SelectGlyphWithPoints(test::TFontActionRunner& aRunner, const std::string& aName) {
  // Points are added one by one, each as a pair of element index and point index on the default
  // master. The old selection of the layer is cleared first, so these points are all that is
  // selected.
  const int glyph = aRunner.Glyph(aName);
  aRunner.Select({glyph});
  TGlyphLayerMaster& layer = *aRunner.Font().Items(glyph)->Layers().DefaultMaster();
  layer.GetSelection().Clear();
  TOutlineElements& elements = layer.Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    // Components have no points of their own and are passed over, but they still count in e, so
    // the element index stays the one the selection expects.
    if (!elements.ElementAsPath(e, path)) continue;
    for (int32_t p = 0; p < path->Contour().Count(); ++p) layer.GetSelection().AddPointSelection(e, p);
  }
}

// One command with the step it should record. Caption has three forms: empty stands for the
// action's own caption, a text ending in a space is a prefix to that caption, and anything else is
// the full caption.
struct TCommandCase {
  const char* Name;
  std::function<bool(TTrueTypeFontManager&)> Command;
  TActionType ActionType;
  TSelectionTarget Target;
  // Empty: the action's own caption.
  std::string Caption;
};

// Creates an action just to read its name; the action is not run. The expected text thus follows
// the action's own wording and is not repeated in the table.
std::string OwnCaption(TTrueTypeFontManager& aManager, TActionType aType, TSelectionTarget aTarget) {
  return aManager.CreateAction(aType, aTarget)->GetName();
}

// Checks the recorded step and not the effect on the glyph. Each case loads its own font, so that
// the count of one step and the glyph index in the captions hold whatever ran before.
TEST(GlyphCommands, EachCommandRecordsItsActionTargetAndCaption) {
  using A = TActionType;
  using S = TSelectionTarget;
  // The TransformPoints case captures this matrix by reference, so it has to outlive the list of
  // cases.
  TCM scale{2, 0, 0, 0, 2, 0, 0, 0, 1};
  // The target column is what the step must record. Commands called without a target show which
  // one they choose themselves: ContoursDirection works on all layers, SetFirstPoint on the active
  // one.
  const std::vector<TCommandCase> cases = {
      {"AddToMask", [](auto& m) { return m.ActionOutlineAddToMask(S::stActiveLayer); }, A::atOutlineAddToMask,
       S::stActiveLayer, ""},
      {"ContoursDirection", [](auto& m) { return m.ActionOutlineContoursDirection(); }, A::atOutlineContoursDirection,
       S::stAllLayers, ""},
      {"ToggleOpenContours", [](auto& m) { return m.ToggleOpenContours(); }, A::atOutlineToggleOpenContours,
       S::stAllLayers, ""},
      {"SetFirstPoint", [](auto& m) { return m.SetFirstPoint(); }, A::atOutlineFirstPoint, S::stActiveLayer, ""},
      {"ConvertCurves", [](auto& m) { return m.ActionConvertCurves(TBezierCurve::bcCubicCFF, S::stActiveLayer); },
       A::atOutlineConvertCurves, S::stActiveLayer, ""},
      {"MoveElements", [](auto& m) { return m.GlyphMoveSelectedElements(10, 0); }, A::atOutlineTransformElements,
       S::stActiveLayer, "Move Selection"},
      {"TransformPoints", [&](auto& m) { return m.GlyphTransformSelectedPoints("Scale Points", scale); },
       A::atOutlineTransformPoints, S::stActiveLayer, "Scale Points"},
      {"CurveKind", [](auto& m) { return m.GlyphSelectedPointsChangeCurveKind(false); }, A::atOutlineMovePoints,
       S::stAllLayers, "Off-Curve Points"},
      {"Duplicate", [](auto& m) { return m.GlyphDuplicateSelectedElements(5, 5); }, A::atOutlineDuplicateElements,
       S::stAllLayers, ""},
      {"Union", [](auto& m) { return m.ContoursOperation(TMSIOperation::opUnion, S::stActiveLayer, true); },
       A::atOutlineOutlineContoursOperation, S::stActiveLayer, "Union of Contours"},
      {"Exclusion", [](auto& m) { return m.ContoursOperation(TMSIOperation::opExclusion, S::stActiveLayer, true); },
       A::atOutlineOutlineContoursOperation, S::stActiveLayer, "Exclusion of Contours"},
      {"AlignElements", [](auto& m) { return m.ActionOutlineElementsAlign(TAlignAction::aaAlignRight); },
       A::atOutlineElementsAlign, S::stAllLayers, "Align Right"},
      {"DeletePoints", [](auto& m) { return m.DeleteSelectedPoints(true); }, A::atOutlineDeletePoints,
       S::stAllLayers, ""},
      {"GlyphType", [](auto& m) { return m.ActionGlyphType(TGlyphOpenTypeType::gotMark); }, A::atGlyphTypeChange,
       S::stGlyphs, "Glyph 50 (O) - "},
      {"GlyphNote", [](auto& m) { return m.ActionGlyphPropertyChange(TGlyphProperty::gpNote, "round"); },
       A::atGlyphPropertyChange, S::stGlyphs, "Glyph 50 (O) - Set Glyph Note"},
      {"GlyphTag", [](auto& m) { return m.ActionGlyphTagIndex(2, false, S::stGlyphs); }, A::atTagChange,
       S::stGlyphs, "Glyph 50 (O) - "},
      {"LayerAW", [](auto& m) { return m.ActionLayerPropertyChange(TGlyphProperty::gpAW, "900"); },
       A::atLayerPropertyChange, S::stFontGlyphs, "Set Advance Width"},
      {"GlyphNew", [](auto& m) { return m.ActionFontGlyphNew(TInsertGlyphTarget::igtLast, 2); }, A::atFontGlyphNew,
       S::stFont, ""},
      {"DeleteGlyphs", [](auto& m) { return m.DeleteSelectedGlyphs(); }, A::atFontDeleteGlyphs, S::stFont,
       "Delete Glyphs"},
      {"GaspAdd", [](auto& m) { return m.ActionFontGaspRangeAdd(20, 10); }, A::atFontGaspRange, S::stFont, ""},
      {"GaspGenerate", [](auto& m) { return m.ActionFontGaspRangesGenerate(); }, A::atFontGaspRange, S::stFont, ""},
      {"MastersCalc", [](auto& m) { return m.ActionFontMastersCalc(TCalcProperty::cpMetricsHorizontal); },
       A::atFontMastersCalc, S::stFont, ""},
      {"AddAxis", [](auto& m) { return m.ActionFontAxesAdd(TTag("wght")); }, A::atFontAxesAdd, S::stFont,
       "Add Axis wght"},
      {"AddCustomAxis", [](auto& m) { return m.ActionFontAxesAdd(TTag()); }, A::atFontAxesAdd, S::stFont,
       "Add Custom Axis"},
      {"AddGlobalAxis", [](auto& m) { return m.ActionFontAxesAddGlobal(); }, A::atFontAxesAdd, S::stFont,
       "Add Global Axis"},
  };
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TFontActionRunner runner(kCommandsDejaVu);
    // The same preparation serves glyph, point and element commands: O is the one selected glyph
    // and the points of its paths are selected.
    SelectGlyphWithPoints(runner, "O");
    // The index is written into the expected captions ("Glyph 50 (O) - "), so a different font
    // file should fail here with a clear cause and not in the caption check.
    ASSERT_EQ(runner.Glyph("O"), 50);
    ASSERT_TRUE(c.Command(runner.Manager()));
    ASSERT_EQ(runner.UndoCount(), 1);
    const test::TRecordedStep step = test::NewestUndoStep(runner.Manager());
    EXPECT_EQ(step.ActionType, static_cast<int>(c.ActionType));
    EXPECT_EQ(step.Target, static_cast<int>(c.Target));
    std::string caption = c.Caption;
    // Traced on three rows: AddToMask has "" and gets the own caption, GlyphType has "Glyph 50 (O)
    // - " and gets it appended, MoveElements keeps "Move Selection". The test for empty must come
    // first, as back() may not be called on an empty string.
    if (caption.empty() || caption.back() == ' ')
      caption += OwnCaption(runner.Manager(), c.ActionType, c.Target);
    EXPECT_EQ(step.Caption, caption);
  }
}

// Each case sets its value twice: the first run changes the font, the second
// would change nothing and records nothing.
TEST(GlyphCommands, AValueThatChangesNothingRecordsNothing) {
  // The code points case below gives its text in bare hexadecimal, so the notation must hold for
  // the whole loop.
  BareHexNotation notation;
  struct TCase {
    const char* Name;
    const char* Font;
    // May be empty, as for the family name, which needs no selection. Whatever it does must not
    // add an undo step, because the loop expects exactly one after the first command.
    std::function<void(test::TFontActionRunner&)> Prepare;
    std::function<bool(TTrueTypeFontManager&)> Command;
  };
  // Builds the request for a new font name: which property, that the value is text, and the text.
  auto fontName = [](const std::string& aName) {
    TChangedFontData d;
    d.FontProperty = TUniversalFontProperty::ufpFontName;
    d.PropertyType = TFontPropertyType::fptText;
    d.ValueText = aName;
    return d;
  };
  // Returns nothing because ASSERT_GE can be used just in a function returning void. A failure
  // there leaves this lambda but not the test that called it.
  auto allInstances = [](test::TFontActionRunner& r) {
    TVarInstances& instances = r.Font().VarInstances();
    ASSERT_GE(instances.Count(), 3);
    for (int i = 0; i < instances.Count(); ++i) instances[i].SetSelected(true);
  };
  const std::vector<TCase> cases = {
      {"note", kCommandsDejaVu, [](auto& r) { r.Select({r.Glyph("A"), r.Glyph("B")}); },
       [](auto& m) { return m.ActionGlyphPropertyChange(TGlyphProperty::gpNote, "caps"); }},
      {"glyph name", kCommandsDejaVu, [](auto& r) { r.Select({r.Glyph("A")}); },
       [](auto& m) { return m.ActionGlyphPropertyChange(TGlyphProperty::gpName, "A.alt"); }},
      {"ligature count", kCommandsDejaVu,
       [](auto& r) {
         // The type is set on the glyphs directly and not through a command, so nothing is
         // recorded yet when the ligature count is changed.
         for (const char* name : {"A", "B"}) r.Font().Items(r.Glyph(name))->SetOTType(TGlyphOpenTypeType::gotLigature);
         r.Select({r.Glyph("A"), r.Glyph("B")});
       },
       [](auto& m) { return m.ActionGlyphPropertyChange(TGlyphProperty::gpLigaCount, 3); }},
      {"advance width", kCommandsDejaVu, [](auto& r) { r.Select({r.Glyph("A")}); },
       [](auto& m) { return m.ActionLayerPropertyChange(TGlyphProperty::gpAW, "777"); }},
      {"code points", kCommandsDejaVu, [](auto& r) { r.Select({r.Glyph("A")}); },
       [](auto& m) { return m.ActionGlyphCodepointsChange("0041, E000"); }},
      {"family name", kCommandsDejaVu, {}, [&](auto& m) { return m.ActionFontPropertyChange(fontName("Vellum")); }},
      {"instance weight class", kCommandsInter, allInstances,
       [](auto& m) {
         TChangedFontData d;
         d.FontProperty = TUniversalFontProperty::ufpInstanceWeightClass;
         d.PropertyType = TFontPropertyType::fptInteger;
         d.ValueInteger = 400;
         return m.ActionFontPropertyChange(d);
       }},
      {"PANOSE weight digit", kCommandsInter, allInstances,
       [](auto& m) {
         TChangedFontData d;
         d.FontProperty = TUniversalFontProperty::ufpInstancePanoseField;
         d.PropertyType = TFontPropertyType::fptInteger;
         d.Index = 3;
         d.ValueInteger = 6;
         return m.ActionFontPropertyChange(d);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TFontActionRunner runner(c.Font);
    if (c.Prepare) c.Prepare(runner);
    // True stands for a recorded change. The second call has the same value and must return false
    // with the count still at 1, so a user who confirms an unchanged field gets no empty undo
    // step.
    EXPECT_TRUE(c.Command(runner.Manager()));
    EXPECT_EQ(runner.UndoCount(), 1);
    EXPECT_FALSE(c.Command(runner.Manager()));
    EXPECT_EQ(runner.UndoCount(), 1);
  }
}

TEST(GlyphCommands, NotesThatDifferRecordAChangeEvenToOneOfThem) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  const int a = runner.Glyph("A"), b = runner.Glyph("B");
  // The notes are written straight into the glyphs, so the undo list is still empty when the
  // command runs.
  runner.Font().Items(a)->fGlyphNote = "same";
  runner.Font().Items(b)->fGlyphNote = "other";
  runner.Select({a, b});
  // With different notes the combined value is "multiple" and not the note of the first glyph.
  // Compared with A's note alone, "same" would look unchanged and B would keep "other".
  EXPECT_EQ(runner.Manager().CalcCombinedGlyphProperties().fNote.fCombined, TCombinedProperty::cpMultiple);
  EXPECT_TRUE(runner.Manager().ActionGlyphPropertyChange(TGlyphProperty::gpNote, "same"));
  EXPECT_EQ(runner.UndoCount(), 1);
  EXPECT_EQ(runner.Font().Items(b)->fGlyphNote, "same");
  // An empty master name while the masters' names differ changes nothing.
  test::TFontActionRunner inter(kCommandsInter);
  TFontMasters& masters = inter.Font().FontMasters();
  ASSERT_GE(masters.Count(), 2);
  for (int i = 0; i < masters.Count(); ++i) masters[i].SetSelected(true);
  // The value text is left empty on purpose. With several differing names that is what an
  // untouched field holds, and it must not wipe the names of the selected masters.
  TChangedFontData name;
  name.FontProperty = TUniversalFontProperty::ufpMasterName;
  EXPECT_FALSE(inter.Manager().ActionFontPropertyChange(name));
  EXPECT_EQ(inter.UndoCount(), 0);
}

// Checks that a coordinate which is not to be applied is left alone, point by point.
TEST(GlyphCommands, ApplyPointPositionWithOnlyYKeepsX) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  SelectGlyphWithPoints(runner, "O");
  TGlyphLayerMaster& layer = *runner.Font().Items(runner.Glyph("O"))->Layers().DefaultMaster();
  TOutlinePath* path = nullptr;
  ASSERT_TRUE(layer.Outline().Elements().ElementAsPath(0, path));
  std::vector<double> xs;
  // The x values are copied out before the command, since it changes the points in place or
  // replaces them.
  for (int32_t p = 0; p < path->Contour().Count(); ++p) xs.push_back(path->Contour()[p]->Coordinate.X);
  // 999 is passed for x although x is switched off. If it were applied by mistake, the comparison
  // with the saved values would show it at once.
  ASSERT_TRUE(runner.Manager().ApplyPointPosition(false, true, false, 999, 123, false));
  // The path is fetched again because the command may have exchanged the element the old pointer
  // led to.
  ASSERT_TRUE(layer.Outline().Elements().ElementAsPath(0, path));
  for (int32_t p = 0; p < path->Contour().Count(); ++p) {
    EXPECT_DOUBLE_EQ(path->Contour()[p]->Coordinate.X, xs[static_cast<size_t>(p)]) << p;
    EXPECT_DOUBLE_EQ(path->Contour()[p]->Coordinate.Y, 123) << p;
  }
}

TEST(GlyphCommands, ACodePointMovesFromAnotherGlyphInOneStep) {
  BareHexNotation notation;
  test::TFontActionRunner runner(kCommandsDejaVu);
  TFontContainer& font = runner.Font();
  const int a = runner.Glyph("A"), b = runner.Glyph("B");
  runner.Select({a});
  // U+0042 belongs to B, and giving it to A takes it away there. The entries are parted by a space
  // here and by a comma in other tests, and both forms are accepted.
  ASSERT_TRUE(runner.Manager().ActionGlyphCodepointsChange("0041 0042"));
  EXPECT_EQ(runner.UndoCount(), 1);
  EXPECT_EQ(font.CharacterByCodepoint(0x42)->Glyph(), font.Items(a));
  EXPECT_EQ(font.Items(b)->MapCount(), 0);
  // One undo has to change both glyphs back: U+0042 returns to B, and A is left with its single
  // code point.
  runner.Undo();
  EXPECT_EQ(font.CharacterByCodepoint(0x42)->Glyph(), font.Items(b));
  EXPECT_EQ(font.Items(a)->MapCount(), 1);
}

TEST(GlyphCommands, MalformedCodePointTextShowsTheErrorAndChangesNothing) {
  BareHexNotation notation;
  CommandMessages messages;
  test::TFontActionRunner runner(kCommandsDejaVu);
  const int a = runner.Glyph("A");
  runner.Select({a});
  // A valid change first, so that there is something to lose: A now has two code points and the
  // list one step, and the loop checks that both counts stay.
  ASSERT_TRUE(runner.Manager().ActionGlyphCodepointsChange("0041, E000"));
  // The texts hold, in turn, an entry that is no hexadecimal number, a range without an end, and
  // an empty entry followed by 110000, which lies above the last Unicode code point 10FFFF.
  // Correct entries in the same text do not save it.
  for (const char* text : {"0041, E000, zz", "E001-", "0041,,0110000"}) {
    SCOPED_TRACE(text);
    // Cleared for each text, so that the count below means one message per attempt.
    messages.Errors.clear();
    EXPECT_FALSE(runner.Manager().ActionGlyphCodepointsChange(text));
    EXPECT_EQ(messages.Errors.size(), 1u);
    EXPECT_EQ(runner.UndoCount(), 1);
    EXPECT_EQ(runner.Font().Items(a)->MapCount(), 2);
  }
}

// Code points have a command of their own, ActionGlyphCodepointsChange. Passed as a plain glyph
// property they raise an exception, and no step may be left behind.
TEST(GlyphCommands, AnUnsupportedGlyphPropertyRaisesBeforeAnyChange) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  runner.Select({runner.Glyph("A")});
  try {
    runner.Manager().ActionGlyphPropertyChange(TGlyphProperty::gpCodePoints, "0041");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unsupported Glyph Property");
  }
  EXPECT_EQ(runner.UndoCount(), 0);
}

// Three names are asked for, but "A" exists and "" is empty, so just "vfnew" is inserted and the
// count grows by one.
TEST(GlyphCommands, InsertGlyphsByDefinitionPlacesAndSkipsExistingNames) {
  struct TCase {
    TInsertGlyphTarget Target;
    std::vector<const char*> Selection;
    int Expected;  // -1: the glyph count before
  };
  // B has index 37, so after it means 38 and before it 37. Without a selection both go to 0. First
  // and last ignore the selection: last gives the index that equals the old glyph count.
  const TCase cases[] = {
      {TInsertGlyphTarget::igtAfter, {}, 0},
      {TInsertGlyphTarget::igtBefore, {}, 0},
      {TInsertGlyphTarget::igtAfter, {"B"}, 38},
      {TInsertGlyphTarget::igtBefore, {"B"}, 37},
      {TInsertGlyphTarget::igtFirst, {"B"}, 0},
      {TInsertGlyphTarget::igtLast, {"B"}, -1},
  };
  for (const TCase& c : cases) {
    // Packs target and selection size into one number, so that the rows with the same target but
    // another selection can be told apart in a failure.
    SCOPED_TRACE(static_cast<int>(c.Target) * 10 + static_cast<int>(c.Selection.size()));
    test::TFontActionRunner runner(kCommandsDejaVu);
    std::vector<int> selection;
    for (const char* name : c.Selection) selection.push_back(runner.Glyph(name));
    runner.Select(selection);
    ASSERT_EQ(runner.Glyph("B"), 37);
    const int32_t count = runner.Font().Count();
    ASSERT_TRUE(runner.Manager().InsertGlyphsByDefinition(c.Target, {"A", "vfnew", ""}));
    EXPECT_EQ(runner.Font().Count(), count + 1);
    EXPECT_EQ(runner.Font().GlyphIndexByName("vfnew"), c.Expected < 0 ? count : c.Expected);
  }
}

TEST(GlyphCommands, DeletingAGlyphUsedAsAColourLayerIsRefused) {
  CommandMessages messages;
  test::TFontActionRunner runner(kCommandsDejaVu);
  TFontContainer& font = runner.Font();
  const int layerGlyph = runner.Glyph("O"), user = runner.Glyph("Q");
  // Q now uses O as a colour layer. This is done on the glyph directly and adds no step, so the
  // undo count can be checked against 0.
  font.Items(user)->ColorGlyphs().Add(font.Items(layerGlyph), 0);
  runner.Select({layerGlyph});
  // The refusal comes before anything is recorded, and the message names the number of users and
  // the index of the first one.
  EXPECT_FALSE(runner.Manager().DeleteSelectedGlyphs());
  EXPECT_EQ(runner.UndoCount(), 0);
  ASSERT_EQ(messages.Errors.size(), 1u);
  EXPECT_EQ(messages.Errors[0],
            "Can't perform this operation, as one or more glyphs are in use by 1 colored glyphs. First referenced "
            "glyph has index " + std::to_string(user) + ".");
  // With the user selected as well, no glyph is left that would refer to a deleted one, so the
  // same command goes through.
  runner.Select({layerGlyph, user});
  const int32_t count = font.Count();
  EXPECT_TRUE(runner.Manager().DeleteSelectedGlyphs());
  EXPECT_EQ(font.Count(), count - 2);
  // Still the one message from the refused attempt, so the second deletion ran without a
  // complaint.
  EXPECT_EQ(messages.Errors.size(), 1u);
}

TEST(GlyphCommands, LayerStateIsUndoneAndRedone) {
  test::TFontActionRunner runner(kCommandsInter);
  ASSERT_TRUE(runner.Font().CharacterByCodepoint('A'));
  TGlyphContainer& glyph = *runner.Font().CharacterByCodepoint('A')->Glyph();
  ASSERT_GE(glyph.Layers().Count(), 2);
  // The last layer is taken; with two layers or more it is not the first one. The enabled state is
  // read from the layer's master and not from the layer itself.
  TGlyphLayerMaster& layer = glyph.Layers()[glyph.Layers().Count() - 1];
  ASSERT_TRUE(layer.Master()->Enabled());
  runner.Manager().LayerState(&layer, false);
  EXPECT_FALSE(layer.Master()->Enabled());
  ASSERT_EQ(runner.UndoCount(), 1);
  // The caption is built from the prefix for this layer and a fixed text, so the prefix is taken
  // from the manager and not written out here.
  EXPECT_EQ(runner.Manager().UndoRedoRepeat().GetCurrentUndoName(),
            runner.Manager().GlyphLayerCaptionPrefix(layer) + "Layer State Change");
  // The second round replays a step that was already undone and redone once, which fails if redo
  // spoils the stored state.
  for (int round = 0; round < 2; ++round) {
    runner.Undo();
    EXPECT_TRUE(layer.Master()->Enabled()) << round;
    runner.Redo();
    EXPECT_FALSE(layer.Master()->Enabled()) << round;
  }
}

TEST(GlyphCommands, ExportOptionsAreOneStepThatUndoes) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  TFontContainer& font = runner.Font();
  const int a = runner.Glyph("A"), b = runner.Glyph("B");
  // B starts with a different value from A, so undo has to remember the options for each glyph and
  // cannot set one value for both.
  font.Items(b)->SetExportOptions(TGlyphExportOptions{TGlyphExportOption::eoDesktop});
  runner.Select({a, b});
  // The number selects the options to set; 3 leaves both glyphs with eoWeb alone, whatever they
  // had before.
  runner.Manager().ActionGlyphExportChange(3);
  EXPECT_EQ(runner.Manager().UndoRedoRepeat().GetCurrentUndoName(), "Include in Exports");
  EXPECT_EQ(font.Items(a)->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoWeb});
  EXPECT_EQ(font.Items(b)->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoWeb});
  runner.Undo();
  EXPECT_EQ(font.Items(a)->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoAll});
  EXPECT_EQ(font.Items(b)->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoDesktop});
  runner.Redo();
  EXPECT_EQ(font.Items(b)->ExportOptions(), TGlyphExportOptions{TGlyphExportOption::eoWeb});
}

TEST(GlyphCommands, ContoursReplacedAndAddedAreOneStepEach) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  TFontContainer& font = runner.Font();
  TGlyphLayerMaster& o = *font.Items(runner.Glyph("O"))->Layers().DefaultMaster();
  TGlyphLayerMaster& l = *font.Items(runner.Glyph("L"))->Layers().DefaultMaster();
  const int32_t oElements = o.Outline().Elements().Count();
  const int32_t lElements = l.Outline().Elements().Count();
  // The test tells the outlines apart by their number of elements, so it proves nothing if O and L
  // have the same number.
  ASSERT_NE(oElements, lElements);
  // A null source is accepted and does nothing: no change and no step.
  runner.Manager().ReplaceContoursInGlyph(&o, nullptr, "Replace");
  EXPECT_EQ(runner.UndoCount(), 0);
  // The elements of L take the place of those of O and are not added to them, so O ends with L's
  // count.
  runner.Manager().ReplaceContoursInGlyph(&o, &l, "Replace");
  EXPECT_EQ(runner.Manager().UndoRedoRepeat().GetCurrentUndoName(), "Glyph " + std::to_string(o.GlyphIndex()) +
                                                                         " - Replace");
  EXPECT_EQ(o.Outline().Elements().Count(), lElements);
  // Ends with a redo, so the replacement is still in place and the undo count is still 1 for the
  // checks that follow.
  for (int round = 0; round < 2; ++round) {
    runner.Undo();
    EXPECT_EQ(o.Outline().Elements().Count(), oElements) << round;
    runner.Redo();
    EXPECT_EQ(o.Outline().Elements().Count(), lElements) << round;
  }

  // Contours go to the shown layer of the selected glyph; none add nothing.
  runner.Select({runner.Glyph("L")});
  TOutlineContours contours;
  // An empty set of contours returns false and leaves the list at the one step of the replacement.
  EXPECT_FALSE(runner.Manager().ActionOutlineAddContours("Add", contours, false, false, TSelectionTarget::stActiveLayer));
  EXPECT_EQ(runner.UndoCount(), 1);
  // A closed square with sides of 100 units, built by hand so that exactly one contour is added.
  auto square = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {0, 100}, {100, 100}, {100, 0}})
    square->AddNewPointDouble(x, y, true);
  square->SetClosed(true);
  // The contour list takes over ownership, and square is null from here on.
  contours.Add(std::move(square));
  EXPECT_TRUE(runner.Manager().ActionOutlineAddContours("Add", contours, false, false, TSelectionTarget::stActiveLayer));
  // The first step is the replacement in O, the second this addition to L.
  EXPECT_EQ(runner.UndoCount(), 2);
  EXPECT_EQ(l.Outline().Elements().Count(), lElements + 1);
  runner.Undo();
  EXPECT_EQ(l.Outline().Elements().Count(), lElements);

  // The linked-metrics switch records nothing; an auto-attached glyph says why
  // its members stay where they are.
  const bool linked = font.AutoUpdateLinkedMetrics();
  runner.Manager().ToggleAutoUpdateLinkedMetrics();
  EXPECT_NE(font.AutoUpdateLinkedMetrics(), linked);
  EXPECT_EQ(runner.UndoCount(), 1);
  // Created late, so it catches the messages of the CheckAutoAttach calls alone.
  CommandMessages messages;
  TGlyphContainer& aacute = *font.Items(runner.Glyph("Aacute"));
  // False means that members may be moved. The exact comparison of the messages below also shows
  // that this call stayed silent.
  EXPECT_FALSE(runner.Manager().CheckAutoAttach(aacute));
  aacute.SetAutoAttach(true);
  EXPECT_TRUE(runner.Manager().CheckAutoAttach(aacute));
  EXPECT_EQ(messages.Informations,
            std::vector<std::string>{"This operation can't be performed, as this glyph is set to Auto Attach, which "
                                     "takes care of glyph member positioning through anchors."});
}

// Selection commands change what is selected and not the font, so the undo count at the end must
// still be 0.
TEST(GlyphCommands, SelectionCommands) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  TTrueTypeFontManager& m = runner.Manager();
  const int32_t count = runner.Font().Count();
  runner.Select({0, 1});
  m.InvertGlyphSelection();
  // Two glyphs were selected, so the inverse holds the rest: the glyph count less 2.
  EXPECT_EQ(m.SelectedGlyphList().Count(), count - 2);
  EXPECT_FALSE(m.SelectedGlyphList().GetSelected(1));
  // Replaces the selection and does not add to it. The loop below would otherwise meet simple
  // glyphs left from the inversion.
  m.SelectComposites();
  EXPECT_GT(m.SelectedGlyphList().Count(), 0);
  for (int i = 0; i < m.SelectedGlyphList().Count(); ++i)
    EXPECT_EQ(runner.Font().Items(m.SelectedGlyphList().Items(i))->MainOutline()->GlyphType(),
              TGlyphType::gtComposite);
  // A font without composites leaves nothing selected.
  test::TFontActionRunner empty("");
  ASSERT_GT(empty.Font().Count(), 0);
  // One glyph is selected first, so a count of 0 afterwards shows that the command cleared the
  // selection.
  empty.Select({0});
  empty.Manager().SelectComposites();
  EXPECT_EQ(empty.Manager().SelectedGlyphList().Count(), 0);
  EXPECT_EQ(m.UndoRedoRepeat().UndoCount(), 0);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Goes through three situations in order: no wizard set, a wizard that is cancelled, and one that
// returns a choice. Wizard and hooks belong to the manager class and outlast this test, so each is
// reset after use.
TEST(FontCommands, AutoMetricsRunsTheWizardsChoiceAndCancelChangesNothing) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  const int a = runner.Glyph("A"), b = runner.Glyph("B");
  runner.Select({a});
  TGlyphLayerMaster& layerA = *runner.Font().Items(a)->Layers().DefaultMaster();
  TGlyphLayerMaster& layerB = *runner.Font().Items(b)->Layers().DefaultMaster();
  // B is not selected. Its bearing is kept to show that the choice touches the selected glyph
  // alone.
  const int32_t lsbB = layerB.Metrics().IntValueLSB();
  // Without a wizard the user is told why nothing happens.
  std::string shown;
  TFontDocumentHooks hooks;
  hooks.fShowError = [&shown](const std::string& aMessage) { shown = aMessage; };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  EXPECT_FALSE(runner.Manager().ShowAutoMetrics());
  // Must happen before the end of the test, as the hook refers to the local variable shown.
  TTrueTypeFontManager::SetFontDocumentHooks({});
  EXPECT_EQ(shown, "The automatic metrics wizard is not available.");
  // Returning false stands for a cancelled dialog: the command returns false and records nothing.
  TTrueTypeFontManager::SetAutoMetricsWizard([](TTrueTypeFontManager&, TAutoMetricsChoice&) { return false; });
  EXPECT_FALSE(runner.Manager().ShowAutoMetrics());
  EXPECT_EQ(runner.UndoCount(), 0);
  // The wizard hands its choice back through the reference and confirms it by returning true.
  // Bearings of 77 and 66 are asked for on the active layer of the selected glyphs.
  TTrueTypeFontManager::SetAutoMetricsWizard([](TTrueTypeFontManager&, TAutoMetricsChoice& aChoice) {
    aChoice.Option = TAutoMetricsOption::amoFixedBearings;
    aChoice.Data.LeftSideBearing = 77;
    aChoice.Data.RightSideBearing = 66;
    aChoice.Target = TSelectionTarget::stActiveLayer;
    aChoice.AllGlyphs = false;
    return true;
  });
  EXPECT_TRUE(runner.Manager().ShowAutoMetrics());
  // Checks that follow no longer need the wizard, and a later test must find none set.
  TTrueTypeFontManager::SetAutoMetricsWizard({});
  ASSERT_EQ(runner.UndoCount(), 1);
  const test::TRecordedStep step = test::NewestUndoStep(runner.Manager());
  EXPECT_EQ(step.ActionType, static_cast<int>(TActionType::atFontAutoMetrics));
  // The step records stFontGlyphs although the choice said stActiveLayer: the layer choice is part
  // of the action's data and not its recorded target.
  EXPECT_EQ(step.Target, static_cast<int>(TSelectionTarget::stFontGlyphs));
  EXPECT_EQ(layerA.Metrics().IntValueLSB(), 77);
  EXPECT_EQ(layerB.Metrics().IntValueLSB(), lsbB);
}

// The same command serves font and instance names, and the property decides which action is
// recorded.
TEST(FontCommands, SingleNamesAndInstancesGoToTheirRangesActions) {
  test::TFontActionRunner runner(kCommandsInter);
  TTrueTypeFontManager& m = runner.Manager();
  TSingleNameList names;
  names.SetDefaultName("Vellum Sans");
  ASSERT_TRUE(m.ActionFontSetSingleName(TUniversalFontProperty::ufpFontName, names));
  EXPECT_EQ(test::NewestUndoStep(m).ActionType, static_cast<int>(TActionType::atFontSetSingleName));
  EXPECT_EQ(runner.Font().GlobalMetrics().fFontName.GetDefaultName(), "Vellum Sans");
  // Instance names are set on selected instances, so one is selected before the second call.
  runner.Font().VarInstances()[0].SetSelected(true);
  ASSERT_TRUE(m.ActionFontSetSingleName(TUniversalFontProperty::ufpInstanceName, names));
  EXPECT_EQ(test::NewestUndoStep(m).ActionType, static_cast<int>(TActionType::atFontInstancesSetSingleName));
  // An undefined property belongs to no action, so both commands refuse it and the count stays at
  // the two steps made above.
  EXPECT_FALSE(m.ActionFontSetSingleName(TUniversalFontProperty::ufpUndefined, names));
  TChangedFontData undefined;
  EXPECT_FALSE(m.ActionFontPropertyChange(undefined));
  EXPECT_EQ(runner.UndoCount(), 2);

  // A new instance at the location of the last master.
  TFontMasters& masters = runner.Font().FontMasters();
  TVarInstances& instances = runner.Font().VarInstances();
  const int count = instances.Count();
  // The master supplies the location of the new instance. One step adds it, so one undo brings
  // back the old count.
  ASSERT_TRUE(m.ActionFontInstancesAdd(masters[masters.Count() - 1]));
  EXPECT_EQ(test::NewestUndoStep(m).ActionType, static_cast<int>(TActionType::atFontInstancesAdd));
  ASSERT_EQ(instances.Count(), count + 1);
  runner.Undo();
  EXPECT_EQ(instances.Count(), count);
}

// Runs four composite commands one after the other on the same font. The first is undone before
// the next starts, so that automatic attachment does not affect the later ones.
TEST(FontCommands, CompositeCommandsRunTheirActions) {
  test::TFontActionRunner runner(kCommandsDejaVu);
  const int a = runner.Glyph("Aacute");
  runner.Select({a});
  ASSERT_TRUE(runner.Manager().CompositesAutoAttach(true));
  EXPECT_TRUE(runner.Font().Items(a)->GetAutoAttach());
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).ActionType, static_cast<int>(TActionType::atGlyphAutoAttach));
  runner.Undo();
  EXPECT_FALSE(runner.Font().Items(a)->GetAutoAttach());
  TSelectedGlyphList members;
  // The list holds the glyphs to add as members, while the selection made next holds the glyph
  // that receives them.
  members.SetSelected(runner.Glyph("acute"), true);
  runner.Select({runner.Glyph("A")});
  TGlyphLayerMaster& layer = *runner.Font().Items(runner.Glyph("A"))->Layers().DefaultMaster();
  const int32_t elements = layer.Outline().Elements().Count();
  // The caption passed in is recorded as it is, and A gains one element for the one glyph in the
  // list.
  ASSERT_TRUE(runner.Manager().AddGlyphMembers(members, "Add Acute"));
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).Caption, "Add Acute");
  EXPECT_EQ(layer.Outline().Elements().Count(), elements + 1);
  runner.Select({a});
  ASSERT_TRUE(runner.Manager().CompleteComposites(TCompleteCompositesAction::ccAnchorBased));
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).ActionType, static_cast<int>(TActionType::atFontCompleteComposites));
  // The first element of O becomes a glyph of its own, used by O in its place.
  const int o = runner.Glyph("O");
  runner.Select({o});
  TGlyphLayerMaster& round = *runner.Font().Items(o)->Layers().DefaultMaster();
  // The selection is reduced to element 0, so that one contour goes into the new glyph and the
  // rest of O stays.
  round.GetSelection().Clear();
  round.GetSelection().AddElementSelection(0);
  const int32_t count = runner.Font().Count();
  ASSERT_TRUE(runner.Manager().ActionTurnIntoComponent("O.part"));
  EXPECT_EQ(test::NewestUndoStep(runner.Manager()).ActionType, static_cast<int>(TActionType::atFontTurnElementsIntoComponent));
  ASSERT_EQ(runner.Font().Count(), count + 1);
  // The new glyph is placed directly behind O and not at the end of the font. The index of O
  // itself is unchanged, so o can still be used.
  EXPECT_EQ(runner.Font().Items(o + 1)->Name(), "O.part");
  // One undo removes the new glyph again, which shows that the insertion belongs to the same step
  // as the change in O.
  runner.Undo();
  EXPECT_EQ(runner.Font().Count(), count);
}

}  // namespace
}  // namespace vf
