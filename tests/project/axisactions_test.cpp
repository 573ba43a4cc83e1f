// The axis, STAT value and instance actions: new axes placing masters and
// instances by tag, deleting and moving axes with undo restoring every
// coordinate list, refused requests, the family class, and Inter's variable
// font edited, exported and read back by the sanitizer, fontTools and
// HarfBuzz.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/gaspranges.h"
#include "fontdata/namerecords.h"
#include "fontdata/numericlists.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "project/axisactions.h"
#include "project/fontactionrunner.h"
#include "project/masteractions.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::TFontActionRunner;

const char* const kInterVariableFont = "truetype/inter-vf/Inter.var.ttf";

// Every coordinate list of the design space, as text.
std::string CoordinateLists(TFontContainer& aFont) {
  std::string text;
  // Closes each list with a bar, so a value that slips from one list into the next changes the
  // text even when the sequence of numbers stays the same.
  auto add = [&](const TVarCoordinates& aCoordinates) {
    for (int i = 0; i < aCoordinates.Count(); ++i) text += std::to_string(aCoordinates[i]) + " ";
    text += "|";
  };
  for (int i = 0; i < aFont.FontMasters().Count(); ++i) add(aFont.FontMasters()[i].Coordinates());
  for (int i = 0; i < aFont.VarInstances().Count(); ++i) add(aFont.VarInstances()[i].Coordinates());
  TStatAxisValues& values = aFont.StyleAttributes().StatAxisValues;
  for (int i = 0; i < values.Count(); ++i)
    for (int k = 0; k < values[i].axisCombinations.Count(); ++k)
      text += values[i].axisCombinations[k].axis->AxisTag.ToString() + std::to_string(values[i].axisCombinations[k].value) + " ";
  // The tags follow in axis order, so a swapped pair shows even where the coordinates happen to be
  // equal: "wghtslnt" becomes "slntwght".
  for (int i = 0; i < aFont.VariationAxes().Count(); ++i) text += aFont.VariationAxes()[i].AxisTag.ToString();
  return text;
}

bool AddAxis(TFontActionRunner& aRunner, const char* aTag) {
  return aRunner.Run<TActionFontAxesAdd>(TActionType::atFontAxesAdd,
                                         [&](TActionFontAxesAdd& a) { a.fAxisTag = StringToTag(aTag); });
}

// Three masters without axes, two of them named after instances of weight
// class 300 and 700; the third slanted.
class NewAxisActionsTest : public ::testing::Test {
protected:
  NewAxisActionsTest() : fRunner("") {
    TFontContainer& font = fRunner.Font();
    TFontMasters& masters = font.FontMasters();
    masters.DefaultMaster()->SetName("Light");
    masters.AddMaster().SetName("Bold");
    TFontMaster& other = masters.AddMaster();
    other.SetName("Other");
    // The negative angle is what puts this master at 1 on a new ital axis, while the two upright
    // ones stay at 0.
    other.MetricsEx().fItalicAngle = -12;
    // Emptied first, so that Light is instance 0 and Bold instance 1, the indexes the test below
    // uses.
    TVarInstances& instances = font.VarInstances();
    while (instances.Count() > 0) instances.DeleteInstance(0);
    const struct {
      const char* Name;
      int Weight;
    } named[] = {{"Light", 300}, {"Bold", 700}};
    for (const auto& n : named) {
      TVarInstance& instance = font.AddVarInstance();
      instance.StyleName().SetDefaultName(n.Name);
      instance.SetWeightClass(n.Weight);
    }
  }
  // Reads one axis across the masters in list order: Light, Bold, Other. The axis must already
  // exist, as aAxis indexes straight into each coordinate list.
  std::vector<float> MasterCoordinates(int aAxis) {
    std::vector<float> r;
    TFontMasters& masters = fRunner.Font().FontMasters();
    for (int i = 0; i < masters.Count(); ++i) r.push_back(masters[i].Coordinates()[aAxis]);
    return r;
  }
  TFontActionRunner fRunner;
};

TEST_F(NewAxisActionsTest, NewAxesPlaceMastersAndInstancesByTag) {
  TFontContainer& font = fRunner.Font();
  ASSERT_TRUE(AddAxis(fRunner, "wght"));
  // Light and Bold take 300 and 700 from the instances with their names; Other has no such
  // instance and gets 400.
  EXPECT_EQ(MasterCoordinates(0), (std::vector<float>{300, 700, 400}));
  EXPECT_FLOAT_EQ(font.VarInstances()[1].Coordinates()[0], 700);
  ASSERT_TRUE(AddAxis(fRunner, "opsz"));
  // Nothing in the fixture sets an optical size, so the masters share the value 11, and so does
  // the instance checked next.
  EXPECT_EQ(MasterCoordinates(1), (std::vector<float>{11, 11, 11}));
  EXPECT_FLOAT_EQ(font.VarInstances()[0].Coordinates()[1], 11);
  ASSERT_TRUE(AddAxis(fRunner, "ital"));
  EXPECT_EQ(MasterCoordinates(2), (std::vector<float>{0, 0, 1}));
  // Undo removes the last axis even when the selection moved away; redo
  // brings it back with the same tag.
  font.VariationAxes().ClearSelection();
  fRunner.Undo();
  ASSERT_EQ(font.VariationAxes().Count(), 2);
  fRunner.Redo();
  ASSERT_EQ(font.VariationAxes().Count(), 3);
  EXPECT_EQ(font.VariationAxes()[2].AxisTag.ToString(), "ital");
  EXPECT_EQ(MasterCoordinates(2), (std::vector<float>{0, 0, 1}));
}

TEST(AxisActions, DeletingTwoAxesOrMovingOneIsUndoneInEveryCoordinateList) {
  TFontActionRunner r(kInterVariableFont);
  TFontContainer& font = r.Font();
  TVariationAxes& axes = font.VariationAxes();
  ASSERT_EQ(axes.Count(), 2);
  const std::string before = CoordinateLists(font);

  axes.ClearSelection();
  // Both axes go in one action, which makes the single Undo below responsible for bringing back
  // two columns of coordinates at once.
  axes[0].SetSelected(true);
  axes[1].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontAxesDelete>(TActionType::atFontAxesDelete));
  EXPECT_EQ(axes.Count(), 0);
  r.Undo();
  EXPECT_EQ(CoordinateLists(font), before);
  EXPECT_TRUE(axes[0].Selected() && axes[1].Selected());

  axes.ClearSelection();
  axes[0].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontAxisOrder>(TActionType::atFontAxisOrder,
                                          [](TActionFontAxisOrder& a) { a.fOrderAction = TOrderAction::oaDown; }));
  EXPECT_EQ(axes[0].AxisTag.ToString(), "slnt");
  // Shows that the text reacts to a reorder. Without this the comparison after the undo would also
  // pass if the move had changed nothing.
  EXPECT_NE(CoordinateLists(font), before);
  r.Undo();
  EXPECT_EQ(CoordinateLists(font), before);
}

// Each is refused before the undo group opens: nothing is recorded.
TEST(AxisActions, ImpossibleRequestsAreRefusedWithoutARecord) {
  TFontActionRunner r(kInterVariableFont);
  TVariationAxes& axes = r.Font().VariationAxes();
  // Run returns true for a refused move as well, so the calls below expect true and the proof of
  // refusal is the undo count after them.
  const auto move = [&](TOrderAction aAction) {
    return r.Run<TActionFontAxisOrder>(TActionType::atFontAxisOrder,
                                       [&](TActionFontAxisOrder& a) { a.fOrderAction = aAction; });
  };
  axes.ClearSelection();
  EXPECT_TRUE(move(TOrderAction::oaDown));
  EXPECT_TRUE(r.Run<TActionFontAxesDelete>(TActionType::atFontAxesDelete));
  axes[1].SetSelected(true);
  EXPECT_TRUE(move(TOrderAction::oaDown));  // past the end
  axes.ClearSelection();
  axes[0].SetSelected(true);
  EXPECT_TRUE(move(TOrderAction::oaUp));  // before the start
  EXPECT_EQ(r.UndoCount(), 0);
  EXPECT_EQ(axes[0].AxisTag.ToString(), "wght");

  // A font built from an empty path has no axes, and a STAT value needs one to refer to, so the
  // list stays empty.
  TFontActionRunner flat("");
  ASSERT_EQ(flat.Font().VariationAxes().Count(), 0);
  EXPECT_TRUE(flat.Run<TActionFontAxisValuesAdd>(TActionType::atFontAxisValuesAdd));
  EXPECT_EQ(flat.UndoCount(), 0);
  EXPECT_EQ(flat.Font().StyleAttributes().StatAxisValues.Count(), 0);
}

// A record whose item index lies past its list (the instances went away
// behind the history's back) raises on replay and leaves the step in the
// history.
TEST(AxisActions, AStoredIndexPastItsListRaisesAndKeepsTheHistory) {
  TFontActionRunner r(kInterVariableFont);
  TVarInstances& instances = r.Font().VarInstances();
  instances.ClearSelection();
  // The last instance is chosen so that deleting it leaves the recorded index just past the end:
  // with n instances the record holds n - 1, and afterwards the highest valid index is n - 2.
  instances[instances.Count() - 1].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontInstancesPropertyChange>(TActionType::atFontInstancesPropertyChange,
                                                        [](TActionFontInstancesPropertyChange& a) {
                                                          a.fChangedFontData.FontProperty =
                                                              TUniversalFontProperty::ufpInstanceWeightClass;
                                                          a.fChangedFontData.ValueInteger = 950;
                                                        }));
  // Called on the list itself rather than through an action, so the history has no step for it and
  // the next Undo goes to the weight change.
  instances.DeleteInstance(instances.Count() - 1);
  EXPECT_THROW(r.Undo(), EArgumentOutOfRangeException);
  // The step stays counted, so a failed replay does not silently use it up.
  EXPECT_EQ(r.UndoCount(), 1);
}

TEST(InstanceActions, FamilyClassPanoseDigitAndAddedInstanceName) {
  TFontActionRunner r(kInterVariableFont);
  TFontContainer& font = r.Font();
  TVarInstances& instances = font.VarInstances();
  instances.ClearSelection();
  instances[0].SetSelected(true);
  const TPanose panose = instances[0].Panose();
  // Wraps each edit in its own action and thus its own undo step, which lets the Undo below take
  // back the Panose digit alone.
  auto change = [&](const std::function<void(TChangedFontData&)>& aFill) {
    return r.Run<TActionFontInstancesPropertyChange>(
        TActionType::atFontInstancesPropertyChange,
        [&](TActionFontInstancesPropertyChange& a) { aFill(a.fChangedFontData); });
  };
  ASSERT_TRUE(change([](TChangedFontData& d) {
    d.FontProperty = TUniversalFontProperty::ufpInstanceFamilyClassification;
    d.ValueUnicodeRanges.Range1 = 8;
    d.ValueUnicodeRanges.Range2 = static_cast<uint32_t>(-1);
  }));
  // The class goes in the high byte and the subclass in the low one. Class 8 gives 8 * 256 = 2048,
  // and a second value with all bits set leaves the low byte at 0.
  EXPECT_EQ(instances[0].FamilyClass(), 2048);
  ASSERT_TRUE(change([](TChangedFontData& d) {
    d.FontProperty = TUniversalFontProperty::ufpInstancePanoseField;
    // The index counts the Panose digits from 1, so 3 is Weight, after the family type and the
    // serif style.
    d.Index = 3;
    d.ValueInteger = 5;
  }));
  // Comparing the whole record, with Weight alone replaced, also catches an edit that spills into
  // another digit.
  TPanose expected = panose;
  expected.Weight = 5;
  EXPECT_EQ(instances[0].Panose(), expected);
  r.Undo();
  EXPECT_EQ(instances[0].Panose(), panose);

  // An instance added at a master's exact location is named after it.
  TFontMaster& master = font.FontMasters()[font.FontMasters().Count() - 1];
  ASSERT_TRUE(r.Run<TActionFontInstancesAdd>(TActionType::atFontInstancesAdd, [&](TActionFontInstancesAdd& a) {
    a.fCoordinates->Assign(master.Coordinates());
  }));
  EXPECT_EQ(instances[instances.Count() - 1].StyleName().GetDefaultName(), master.GetName());
}

// Inter edited through the actions (axes reordered, an instance renamed, a
// gasp range added, a STAT value renamed) and exported as a variable font.
TEST(AxisActions, EditedInterExportsAndPeersFollowTheEdits) {
  TFontActionRunner r(kInterVariableFont);
  TFontContainer& font = r.Font();
  font.VariationAxes().ClearSelection();
  font.VariationAxes()[0].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontAxisOrder>(TActionType::atFontAxisOrder,
                                          [](TActionFontAxisOrder& a) { a.fOrderAction = TOrderAction::oaDown; }));
  font.VarInstances().ClearSelection();
  font.VarInstances()[0].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontInstancesPropertyChange>(TActionType::atFontInstancesPropertyChange,
                                                        [](TActionFontInstancesPropertyChange& a) {
                                                          a.fChangedFontData.FontProperty =
                                                              TUniversalFontProperty::ufpInstanceName;
                                                          a.fChangedFontData.ValueText = "Hairline";
                                                        }));
  // Emptied so that the range added next is the font's single one and cannot meet an existing
  // range with the same upper limit.
  font.GaspRanges().Clear();
  ASSERT_TRUE(r.Run<TActionFontMastersGaspRange>(TActionType::atFontGaspRange, [](TActionFontMastersGaspRange& a) {
    a.fRangeAction = TRangeAction::raAdd;
    // In the gasp table 65535 marks the range that covers the remaining sizes, and 15 sets the
    // four behaviour bits together.
    a.fRangeMaxPPEM = 65535;
    a.fRangeGaspBehavior = 15;
  }));
  ASSERT_GT(font.StyleAttributes().StatAxisValues.Count(), 0);
  font.StyleAttributes().StatAxisValues.ClearSelection();
  font.StyleAttributes().StatAxisValues[0].SetSelected(true);
  ASSERT_TRUE(r.Run<TActionFontAxisValuesPropertyChange>(TActionType::atFontAxisValuesPropertyChange,
                                                         [](TActionFontAxisValuesPropertyChange& a) {
                                                           a.fChangedFontData.FontProperty =
                                                               TUniversalFontProperty::ufpAxisValueName;
                                                           a.fChangedFontData.ValueText = "Featherweight";
                                                         }));

  const test::TScratch folder("axisactionsexport");
  const std::string file = folder.fPath + "/edited.ttf";
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.ExportVar = TExportVar::evVariable;
  TOpenTypeExporter(font, options, nullptr).ExportToFile(file);

  // The sanitizer exits with 0 when it accepts the font. EXPECT lets the fontTools and HarfBuzz
  // checks run even after a rejection.
  const test::TProcessResult sane = test::RunProcess({"ots-sanitize", file});
  EXPECT_EQ(sane.ExitCode, 0) << sane.Output << sane.Errors;
  // The -t options limit the dump to three tables, and "-o -" sends it to standard output, where
  // it is read as text.
  const test::TProcessResult ttx = test::RunProcess(
      {test::DebianPython(), "-m", "fontTools.ttx", "-q", "-t", "fvar", "-t", "STAT", "-t", "gasp", "-o", "-", file});
  ASSERT_EQ(ttx.ExitCode, 0) << ttx.Errors;
  const std::string& xml = ttx.Output;
  // fontTools writes the tag as element text in fvar but as a value attribute in STAT, so these
  // searches find the fvar axes although both tables are in the dump.
  const size_t slnt = xml.find("<AxisTag>slnt</AxisTag>"), wght = xml.find("<AxisTag>wght</AxisTag>");
  ASSERT_NE(slnt, std::string::npos);
  ASSERT_NE(wght, std::string::npos);
  EXPECT_LT(slnt, wght) << "fvar keeps the new axis order";
  EXPECT_NE(xml.find("<gaspRange rangeMaxPPEM=\"65535\" rangeGaspBehavior=\"15\"/>"), std::string::npos) << xml;
  // fvar and STAT hold name ids, not strings, so the two new names have to be looked up in the
  // name table.
  const test::TProcessResult names = test::RunProcess(
      {test::DebianPython(), "-m", "fontTools.ttx", "-q", "-t", "name", "-o", "-", file});
  EXPECT_NE(names.Output.find("Hairline"), std::string::npos);
  EXPECT_NE(names.Output.find("Featherweight"), std::string::npos);

  // The axes answer by tag, whatever their order: the run at a location has
  // the original font's advances and positions there (the export numbers
  // the glyphs its own way, so glyph ids are left out).
  const auto positions = [](const std::string& aRun) {
    // Starts in the id state and drops characters up to "=", which begins the part that is kept.
    // "[A=0+1500|B=1+1400]" becomes "[0+1500|1+1400]": brackets, bars, clusters, offsets and
    // advances survive, glyph ids do not.
    std::string r;
    bool id = true;
    for (const char c : aRun) {
      if (c == '[' || c == '|') id = true, r += c;
      else if (c == '=') id = false;
      else if (!id) r += c;
    }
    return r;
  };
  const std::string original = test::SystemFont(kInterVariableFont);
  // One location sets both axes and two set one each, leaving the other at its default, so a
  // mix-up of the reordered axes would show in the positions.
  for (const char* at : {"wght=900,slnt=-10", "wght=250", "slnt=-5"}) {
    const test::TProcessResult ours = test::HbShape(file, "Hamburgefonstiv", {std::string("--variations=") + at});
    const test::TProcessResult theirs =
        test::HbShape(original, "Hamburgefonstiv", {std::string("--variations=") + at});
    ASSERT_EQ(ours.ExitCode, 0) << ours.Errors;
    EXPECT_EQ(positions(ours.Output), positions(theirs.Output)) << at;
  }
}

}  // namespace
}  // namespace vf
