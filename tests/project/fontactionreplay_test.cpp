// Every font-level action family on Inter's variable font, one case a row:
// performed, undone, redone and undone again, the whole font (its project
// block, each glyph with its anchors) must come back byte for byte, and the
// redo must give the state the action made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fontdata/characterselection.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontdata/numericlists.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/axisactions.h"
#include "project/fontactionrunner.h"
#include "project/fontreplaystate.h"
#include "project/glyphactions.h"
#include "project/masteractions.h"
#include "project/metricsactions.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TFontActionRunner;
using test::ReplayDifference;
using test::ReplayState;
using test::TReplayState;

// Deselects masters, axes, instances and style axis values. A case selects its targets inside Run,
// after the reference state is taken, so a selection still set after an undo could otherwise count
// as a difference that the action did not cause.
void ClearReplaySelections(TFontActionRunner& aRunner) {
  TFontContainer& font = aRunner.Font();
  font.FontMasters().ClearSelection();
  font.VariationAxes().ClearSelection();
  font.VarInstances().ClearSelection();
  font.StyleAttributes().StatAxisValues.ClearSelection();
}

// One row of the table. The test calls Setup first, then takes the reference state, then calls
// Run, so whatever Setup changes belongs to the state that undo must give back.
struct TReplayCase {
  // Becomes the last part of the GoogleTest test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* Name;
  // Selects what the action works on and performs it. A false result stops the test, and the call
  // must leave exactly one undo step.
  std::function<bool(TFontActionRunner&)> Run;
  // Brings the font into the state the action needs, before it is taken.
  std::function<void(TFontActionRunner&)> Setup = {};
};

// Walks the masters in index order and returns the first that is not the default, or nullptr when
// the font has no other. The pointer refers to the font's own master. Setup and Run of the
// layer-adding row both call this, so they agree on the master.
TFontMaster* FirstOtherMaster(TFontContainer& aFont) {
  for (int i = 0; i < aFont.FontMasters().Count(); ++i)
    if (!aFont.FontMasters()[i].IsDefault()) return &aFont.FontMasters()[i];
  return nullptr;
}

// Packs one property change into the record that the property actions take. A row fills in just
// the arguments its property needs and leaves the others at their defaults:
// Changed(ufpMasterLocation, 0, 650, "", 0) carries the double 650 with index 0.
TChangedFontData Changed(TUniversalFontProperty aProperty, int64_t aInteger = 0, double aDouble = 0,
                         const char* aText = "", int32_t aIndex = 0, bool aBoolean = false) {
  TChangedFontData d;
  d.FontProperty = aProperty;
  d.ValueInteger = aInteger;
  d.ValueDouble = aDouble;
  d.ValueText = aText;
  d.Index = aIndex;
  d.ValueBoolean = aBoolean;
  return d;
}

// Builds the Run function for a row that selects something and then changes one property. T is the
// action class, which must have an fChangedFontData field, and aType is the type it is run under.
template <class T>
std::function<bool(TFontActionRunner&)> Property(TActionType aType, TChangedFontData aData,
                                                 std::function<void(TFontContainer&)> aSelect) {
  // Captures by value, because the returned function is called long after Property has returned
  // and its parameters are gone.
  return [=](TFontActionRunner& r) {
    // Selecting here rather than in Setup matters: the test clears these selections between Setup
    // and Run.
    aSelect(r.Font());
    return r.Run<T>(aType, [&](T& a) { a.fChangedFontData = aData; });
  };
}

// Selects the first two masters that are not the default, so a change has to be undone on more
// than one of them. With the default at index 1, masters 0 and 2 are selected. A font with fewer
// other masters gets a smaller selection. Existing selections stay, so the caller clears them
// first.
void SelectTwoMasters(TFontContainer& aFont) {
  for (int i = 0, n = 0; i < aFont.FontMasters().Count() && n < 2; ++i)
    if (!aFont.FontMasters()[i].IsDefault()) aFont.FontMasters()[i].SetSelected(true), ++n;
}

// The lambdas are only stored when the table is built. Each one runs later against a runner made
// for its own test, so the rows do not depend on each other or on their order.
const TReplayCase kReplayCases[] = {
    {"MasterAscender", Property<TActionFontMastersPropertyChange>(
                           TActionType::atFontMastersPropertyChange,
                           Changed(TUniversalFontProperty::ufpMasterTypoAscender, 2500), SelectTwoMasters)},
    {"MasterLocation", Property<TActionFontMastersPropertyChange>(
                           TActionType::atFontMastersPropertyChange,
                           Changed(TUniversalFontProperty::ufpMasterLocation, 0, 650, "", 0), SelectTwoMasters)},
    {"MasterIntermediate", Property<TActionFontMastersPropertyChange>(
                               TActionType::atFontMastersPropertyChange,
                               Changed(TUniversalFontProperty::ufpMasterIncludeMetrics, 0, 0, "", 0, false),
                               SelectTwoMasters)},
    {"MasterCaretSlope", Property<TActionFontMastersPropertyChange>(
                             TActionType::atFontMastersPropertyChange,
                             Changed(TUniversalFontProperty::ufpMasterCaretSlope, 0, -10), SelectTwoMasters)},
    {"MastersCalc",
     [](TFontActionRunner& r) {
       return r.Run<TActionFontMastersCalc>(TActionType::atFontMastersCalc, [](TActionFontMastersCalc& a) {
         a.fCalcProperty = TCalcProperty::cpMetricsAdditional;
       });
     }},
    {"MasterAtLocation",
     [](TFontActionRunner& r) {
       // The tuple is built from the coordinates 650 and -5 and is a local that the action
       // receives by pointer. It is gone once Run returns, so redo has to work from what the
       // action kept.
       TVarTuple tuple;
       TVarCoordinates at;
       at.Add(650);
       at.Add(-5);
       r.Font().VariationAxes().SetTuple(tuple, at);
       return r.Run<TActionFontMastersAdd>(TActionType::atFontMastersAdd, [&](TActionFontMastersAdd& a) {
         // The font is its own source here, while the import row below passes a second font.
         a.fFontContainerSrc = &r.Font();
         a.fTuple = &tuple;
       });
     }},
    {"MasterImportFromOtherFont",
     [](TFontActionRunner& r) {
       // The import brings DejaVu's kerning pairs and their classes into the
       // feature set, and the colour tag of its A into the tag list; the
       // source font is gone before undo and redo run.
       TFontActionRunner source("truetype/dejavu/DejaVuSans-Bold.ttf");
       source.Font().Items(source.Glyph("A"))->TagObject().SetTagColor(0xFF123456);
       AppSettings().EditAcrossLayers = true;
       return r.Run<TActionFontMastersAdd>(TActionType::atFontMastersAdd, [&](TActionFontMastersAdd& a) {
         a.fFontContainerSrc = &source.Font();
         a.fFontMasterSrc = source.Font().DefaultMaster();
       });
     }},
    {"MasterLayerAdd",
     [](TFontActionRunner& r) {
       // Selects the same two glyphs from which Setup has removed the layer, so the action has
       // something to add to both.
       r.Select({r.Font().GlyphIndexByCodepoint('a'), r.Font().GlyphIndexByCodepoint('b')});
       return r.Run<TActionFontMastersAddLayer>(
           TActionType::atFontMastersAddLayer,
           [&](TActionFontMastersAddLayer& a) { a.fFontMaster = FirstOtherMaster(r.Font()); },
           TSelectionTarget::stGlyphs);
     },
     [](TFontActionRunner& r) {
       // Takes the master's layer away from both glyphs directly, without running an action, so no
       // undo step is added. The reference state is taken afterwards and therefore lacks these
       // layers, and undo must remove them again.
       for (char32_t c : {U'a', U'b'})
         r.Font().Items(r.Font().GlyphIndexByCodepoint(c))->Layers().DeleteMaster(FirstOtherMaster(r.Font()));
     }},
    {"MasterLayerDelete",
     [](TFontActionRunner& r) {
       TFontMaster* master = nullptr;
       for (int i = 0; i < r.Font().FontMasters().Count() && !master; ++i)
         if (!r.Font().FontMasters()[i].IsDefault()) master = &r.Font().FontMasters()[i];
       // The action is given no master of its own, so the layer has to be chosen through the
       // manager before it runs.
       r.Manager().SelectedLayerInstance().SetLayer(master);
       r.Select({r.Font().GlyphIndexByCodepoint('a'), r.Font().GlyphIndexByCodepoint('b')});
       return r.Run<TActionFontMastersDeleteLayer>(TActionType::atFontMastersDeleteLayer, {},
                                                   TSelectionTarget::stGlyphs);
     }},
    {"MasterInterpolate",
     [](TFontActionRunner& r) {
       TFontMaster* master = nullptr;
       for (int i = 0; i < r.Font().FontMasters().Count() && !master; ++i)
         if (!r.Font().FontMasters()[i].IsDefault()) master = &r.Font().FontMasters()[i];
       // As in the row above, the layer is set beforehand because the action gets no settings.
       r.Manager().SelectedLayerInstance().SetLayer(master);
       r.Select({r.Font().GlyphIndexByCodepoint('o')});
       return r.Run<TActionFontMastersInterpolate>(TActionType::atFontMastersInterpolate, {},
                                                   TSelectionTarget::stGlyphs);
     }},
    {"AxisName", Property<TActionFontAxesPropertyChange>(TActionType::atFontAxesPropertyChange,
                                                         Changed(TUniversalFontProperty::ufpAxisName, 0, 0, "Heft"),
                                                         [](TFontContainer& f) { f.VariationAxes()[0].SetSelected(true); })},
    {"AxisValueRange",
     [](TFontActionRunner& r) {
       return r.Run<TActionFontAxisValuesAdd>(TActionType::atFontAxisValuesAdd,
                                              [](TActionFontAxisValuesAdd& a) { a.fFormat = 2; });
     }},
    {"AxisValuesDelete",
     [](TFontActionRunner& r) {
       // Selects the first and the last value. Removing the first shifts those behind it down by
       // one, so undo must put both back at their old places. The list must not be empty, since
       // the last index is Count() - 1.
       TStatAxisValues& values = r.Font().StyleAttributes().StatAxisValues;
       values[0].SetSelected(true);
       values[values.Count() - 1].SetSelected(true);
       return r.Run<TActionFontAxisValuesDelete>(TActionType::atFontAxisValuesDelete);
     }},
    {"AxisValuesGenerate",
     [](TFontActionRunner& r) {
       return r.Run<TActionFontAxisValuesGenerate>(TActionType::atFontAxisValuesGenerate);
     }},
    {"AxisValuePair",
     [](TFontActionRunner& r) {
       return r.Run<TActionFontAxisValuesMultiAdd>(TActionType::atFontAxisValuesMultiAdd,
                                                   [](TActionFontAxisValuesMultiAdd& a) {
                                                     // Starts from the existing axis value 0 and adds the
                                                     // axis with index 1 at -10, so the font needs at
                                                     // least one axis value and two axes.
                                                     a.fStatAxisValueIndex = 0;
                                                     a.fAxisIndex = 1;
                                                     a.fValue = -10;
                                                   });
     }},
    {"AxisValueNames",
     [](TFontActionRunner& r) {
       r.Font().StyleAttributes().StatAxisValues[1].SetSelected(true);
       TSingleNameList names;
       // The name holds a letter outside ASCII, so it also has to survive storing and restoring
       // unchanged. The list is a local passed by pointer and no longer exists when redo runs.
       names.ForceName(1031, "Dünn");
       return r.Run<TActionFontItemsSetSingleName>(TActionType::atFontAxisValuesSetSingleName,
                                                   [&](TActionFontItemsSetSingleName& a) {
                                                     // The action class is not tied to axis values by its
                                                     // name, so this property tells it which name to set.
                                                     a.fFontProperty = TUniversalFontProperty::ufpAxisValueName;
                                                     a.fSingleNameList = &names;
                                                   });
     }},
    {"InstancesDelete",
     [](TFontActionRunner& r) {
       // The two instances are not neighbours: once 1 is removed, the old 4 sits at index 3, and
       // undo must still return both to 1 and 4. The font needs at least five instances.
       TVarInstances& instances = r.Font().VarInstances();
       instances[1].SetSelected(true);
       instances[4].SetSelected(true);
       return r.Run<TActionFontInstancesDelete>(TActionType::atFontInstancesDelete);
     }},
    {"InstancesGenerate",
     [](TFontActionRunner& r) {
       return r.Run<TActionFontInstancesGenerate>(TActionType::atFontInstancesGenerate);
     }},
    {"InstanceLocation", Property<TActionFontInstancesPropertyChange>(
                             TActionType::atFontInstancesPropertyChange,
                             Changed(TUniversalFontProperty::ufpInstanceLocation, 0, 333, "", 0),
                             [](TFontContainer& f) { f.VarInstances()[2].SetSelected(true); })},
    {"GlyphType",
     [](TFontActionRunner& r) {
       r.Select({r.Font().GlyphIndexByCodepoint('a'), r.Font().GlyphIndexByCodepoint('e')});
       return r.Run<TActionGlyphTypeChange>(
           TActionType::atGlyphTypeChange,
           [](TActionGlyphTypeChange& a) { a.fOpenTypeType = TGlyphOpenTypeType::gotLigature; },
           TSelectionTarget::stGlyphs);
     }},
    {"CustomFormula",
     [](TFontActionRunner& r) {
       r.Select({r.Font().GlyphIndexByCodepoint('e')});
       // The formula has no glyph name or equals sign, because it applies to the selected glyph,
       // unlike the lines of the FormulaNew row.
       return r.Run<TActionGlyphCustomFormula>(TActionType::atGlyphCustomFormula,
                                               [](TActionGlyphCustomFormula& a) { a.fFormula = "o+a"; },
                                               TSelectionTarget::stGlyphs);
     }},
    {"AddCharacters",
     [](TFontActionRunner& r) {
       // Both code points lie in Unicode's Private Use Area. The list is a local handed over by
       // pointer, so it is gone before undo and redo.
       TIntegerList codepoints{0xE001, 0xE002};
       return r.Run<TActionFontAddCharacters>(TActionType::atFontAddCharacters,
                                              [&](TActionFontAddCharacters& a) { a.fCodePoints = &codepoints; });
     }},
    {"FormulaNew",
     [](TFontActionRunner& r) {
       // Each line gives the new glyph's name before the equals sign and its formula after it. The
       // formulas use only o and a.
       std::vector<std::string> lines{"oo.test=o+o", "ao.test=a+o"};
       return r.Run<TActionFontFormulaNew>(TActionType::atFontFormulaNew, [&](TActionFontFormulaNew& a) {
         a.fStartIndex = 3;
         a.fFormulas = &lines;
       });
     }},
    {"DeleteGlyphs",
     [](TFontActionRunner& r) {
       r.Select({r.Font().GlyphIndexByCodepoint('a'), r.Font().GlyphIndexByCodepoint('o'), r.Font().GlyphIndexByCodepoint('H')});
       return r.Run<TActionFontDeleteGlyphs>(TActionType::atFontDeleteGlyphs);
     }},
    {"AutoMetrics",
     [](TFontActionRunner& r) {
       // Fixed bearings give H fractional widths on some masters.
       r.Select({r.Font().GlyphIndexByCodepoint('H')});
       return r.Run<TActionFontAutoMetrics>(
           TActionType::atFontAutoMetrics,
           [](TActionFontAutoMetrics& a) {
             // With both bearings fixed, the advance width is the outline's width plus 90. An
             // outline 1200.5 units wide gives 30 + 1200.5 + 60 = 1290.5, a fraction that undo and
             // redo must keep exactly.
             a.fAutoMetricsOption = TAutoMetricsOption::amoFixedBearings;
             a.fAutoMetricsData.LeftSideBearing = 30;
             a.fAutoMetricsData.RightSideBearing = 60;
           },
           TSelectionTarget::stFontGlyphs);
     }},
};

// Holds no state of its own; the test body loads the font anew for each row.
class FontActionReplay : public ::testing::TestWithParam<TReplayCase> {};

TEST_P(FontActionReplay, UndoRedoUndoGivesBackTheFontByteForByte) {
  TFontActionRunner r("truetype/inter-vf/Inter.var.ttf");
  AppSettings().EditAcrossLayers = true;
  // Setup is empty in most rows, and calling an empty std::function throws, hence the check. It
  // must come before the reference state is taken.
  if (GetParam().Setup) GetParam().Setup(r);
  ClearReplaySelections(r);
  TFontContainer& font = r.Font();
  const TReplayState before = ReplayState(font);
  ASSERT_TRUE(GetParam().Run(r));
  // The single Undo calls below take back the whole action only if it was recorded as one step.
  // This also shows that Setup and the selecting added no steps.
  ASSERT_EQ(r.UndoCount(), 1);
  const TReplayState after = ReplayState(font);
  // Guards against a row that passes because nothing happened, since undoing nothing would also
  // match. Only the project block is compared, so the action's effect has to show there.
  EXPECT_NE(after.Block, before.Block) << "the action changed nothing";
  r.Undo();
  ClearReplaySelections(r);
  // An empty string means that the two states match; otherwise the text appears in the failure
  // message.
  EXPECT_EQ(ReplayDifference(before, ReplayState(font)), "") << "undo";
  r.Redo();
  // Selections are not cleared before this comparison, because the after state was also taken
  // without clearing them.
  EXPECT_EQ(ReplayDifference(after, ReplayState(font)), "") << "redo";
  // A second undo shows that redo left behind a step that can be taken back as completely as the
  // first time.
  r.Undo();
  ClearReplaySelections(r);
  EXPECT_EQ(ReplayDifference(before, ReplayState(font)), "") << "second undo";
  AppSettings().EditAcrossLayers = false;
}

INSTANTIATE_TEST_SUITE_P(Inter, FontActionReplay, ::testing::ValuesIn(kReplayCases),
                         [](const ::testing::TestParamInfo<TReplayCase>& aInfo) { return aInfo.param.Name; });

// A name the font has no record of, set and undone, leaves no record: the
// font comes back byte for byte (an empty record left behind would be saved
// with the project), and the redo gives the name again.
TEST(FontActionReplayNames, UndoOfANameTheFontLackedLeavesNoRecord) {
  // Unlike the table above, each case names its own font, because the font must be one that lacks
  // the name being set.
  struct TCase {
    const char* Font;
    const char* Name;
    std::function<bool(TFontActionRunner&)> Run;
  };
  // The property belongs to the font as a whole, so there is nothing to select and the selecting
  // function is empty.
  const auto fontName = [](TUniversalFontProperty aProperty) {
    return Property<TActionFontPropertyChange>(TActionType::atFontPropertyChange, Changed(aProperty, 0, 0, "Someone"),
                                               [](TFontContainer&) {});
  };
  // Sets the name on the instance with index 2, so the font needs at least three instances.
  const auto instanceName = [](TUniversalFontProperty aProperty) {
    return Property<TActionFontInstancesPropertyChange>(TActionType::atFontInstancesPropertyChange,
                                                        Changed(aProperty, 0, 0, "Someone"),
                                                        [](TFontContainer& f) { f.VarInstances()[2].SetSelected(true); });
  };
  const char* const inter = "truetype/inter-vf/Inter.var.ttf";
  const TCase cases[] = {
      {"truetype/dejavu/DejaVuSans.ttf", "designer", fontName(TUniversalFontProperty::ufpFontDesigner)},
      {"truetype/dejavu/DejaVuSerif-Bold.ttf", "designer", fontName(TUniversalFontProperty::ufpFontDesigner)},
      {"truetype/dejavu/DejaVuSans.ttf", "designer URL", fontName(TUniversalFontProperty::ufpFontDesignerURL)},
      {inter, "instance typographic family", instanceName(TUniversalFontProperty::ufpInstanceTypographicFamily)},
      {inter, "instance compatible full name", instanceName(TUniversalFontProperty::ufpInstanceCompatibleFull)},
  };
  for (const TCase& c : cases) {
    // Adds the font and the name to any failure message inside the loop, since all cases share one
    // test.
    SCOPED_TRACE(std::string(c.Font) + " " + c.Name);
    TFontActionRunner r(c.Font);
    TFontContainer& font = r.Font();
    const TReplayState before = ReplayState(font);
    ASSERT_TRUE(c.Run(r));
    const TReplayState after = ReplayState(font);
    // Compares the whole state, not just the block. Without a change the undo checks below would
    // pass without proving anything, so the test stops here.
    ASSERT_NE(ReplayDifference(before, after), "") << "the change changed nothing";
    r.Undo();
    EXPECT_EQ(ReplayDifference(before, ReplayState(font)), "") << "undo";
    r.Redo();
    EXPECT_EQ(ReplayDifference(after, ReplayState(font)), "") << "redo";
    r.Undo();
    EXPECT_EQ(ReplayDifference(before, ReplayState(font)), "") << "second undo";
  }
}

}  // namespace
}  // namespace vf
