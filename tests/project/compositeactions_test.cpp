// The complete-composites action and the component actions through the
// font controller: which engine each mode runs, the recipe rules, exact undo
// and redo, and DejaVu Sans's accented Latin letters rebuilt and judged on
// the export by fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compositesfixture.h"
#include "font/colorglyphs.h"
#include "fontdata/globalmetrics.h"
#include "foundation/stream.h"
#include "foundation/systemutils.h"
#include "foundation/unicodedata.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/compositemember.h"
#include "outline/glyphanchors.h"
#include "outline/layerselection.h"
#include "outline/outlineelements.h"
#include "project/compositeactions.h"
#include "project/compositecatalogues.h"
#include "project/componentactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Recipes the tests add to the shipped ones in the user's copy.
const char* const kExtraRecipes =
    "<Composite><GlyphName>testoffset</GlyphName>"
    "<Member><GlyphMapping>65</GlyphMapping><XPos>100</XPos><YPos>100</YPos></Member></Composite>"
    "<Composite><GlyphName>dieresistest</GlyphName>"
    "<Member><GlyphName>dieresiscomb</GlyphName></Member></Composite>";

// Works on recipes from a copy of the shipped file, written once for the suite. Each test then
// opens its own font, completes glyphs through the controller and compares saved forms, component
// names and the selection.
class CompositeActions : public test::CompositesFixture {
protected:
  static void SetUpTestSuite() {
    CompositesFixture::SetUpTestSuite();
    // The user's copy, which wins over the installed one.
    std::ifstream shipped(std::string(VF_BUILD_DATA_DIR) + "/Composites/CompositeData.xml");
    std::stringstream text;
    text << shipped.rdbuf();
    std::string recipes = text.str();
    // Inserted before the last closing tag, so the extra recipes become further children of the
    // root element and the file stays well formed.
    recipes.insert(recipes.rfind("</Composites>"), kExtraRecipes);
    const std::string folder = TSystemUtils::GetSettingsFolder() + "/Composites";
    // An output stream does not create missing folders, so this must come before the write.
    std::filesystem::create_directories(folder);
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before any test reads it.
    std::ofstream(folder + "/CompositeData.xml") << recipes;
  }

  // Runs one completion the way the controller does: selects the glyphs, creates the action, sets
  // its mode and performs it. A result of true does not mean that a glyph was rebuilt; several
  // tests get true with nothing changed.
  bool Complete(TCompleteCompositesAction aMode, const std::vector<std::string>& aNames) {
    Select(aNames);
    std::unique_ptr<TActionBase> action = fManager->CreateAction(TActionType::atFontCompleteComposites, TSelectionTarget::stFont);
    auto* complete = dynamic_cast<TActionFontCompleteComposites*>(action.get());
    EXPECT_NE(complete, nullptr);
    // ASSERT macros cannot be used in a function that returns a value, so a wrong action type is
    // reported above and left by hand here.
    if (!complete) return false;
    complete->fAction = aMode;
    return fManager->PerformSelectionAction(*action);
  }
  // After a completion the selection holds the glyphs that were built, so an empty list means that
  // none was. The names come in the order of the selection's indexes, not in the order a test
  // asked for them.
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    for (int32_t index : fManager->SelectedGlyphList().Indexes()) names.push_back(Font().Items(index)->Name());
    return names;
  }
  // The glyph as saved bytes. Comparing two of these finds every difference that the saved form
  // records, which is what exact undo means in these tests.
  std::vector<uint8_t> GlyphForm(const std::string& aName) {
    TMemoryStream s;
    GlyphNamed(aName).SaveGlyphToStreamVX14(s);
    return s.Bytes();
  }
  // Classes and glyph anchors go into one stream, so a single comparison covers both.
  std::vector<uint8_t> AnchorsForm() {
    TMemoryStream s;
    Font().GetFeatureSet().AnchorClasses().SaveToStreamVX14(s);
    Font().GlyphAnchors().SaveToProjectStream(s);
    return s.Bytes();
  }
  // Counts components only and steps over contours; the first component is number 0.
  const TCompositeMember& Member(const std::string& aGlyph, int32_t aComponent) {
    TOutlineElements& elements = MainLayer(aGlyph).Outline().Elements();
    int32_t seen = 0;
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (const TOutlineComponent* c = elements[i]->AsComponent())
        if (seen++ == aComponent) return c->Component();
    ADD_FAILURE() << aGlyph << " has no component " << aComponent;
    // Static, so that the reference returned after a failure stays valid once the function has
    // ended.
    static TCompositeMember none;
    return none;
  }
};

TEST_F(CompositeActions, TheModeChoosesTheEngine) {
  struct TCase {
    TCompleteCompositesAction Mode;
    bool AacuteAttached;                      // built by the composer
    std::vector<std::string> Dieresis;        // built from the recipe
    std::vector<std::string> Selected;
  };
  // Only aacute is built by the composer and only dieresistest by a recipe in the automatic mode,
  // so that mode shows both engines in one run. The two anchor modes leave dieresistest empty and
  // unselected.
  const TCase cases[] = {
      {TCompleteCompositesAction::ccAnchorBased, true, {}, {"aacute"}},
      {TCompleteCompositesAction::ccAnchorBasedReposition, true, {}, {"aacute"}},
      {TCompleteCompositesAction::ccCompositeData, false, {"dieresis"}, {"aacute", "dieresistest"}},
      {TCompleteCompositesAction::ccAuto, true, {"dieresis"}, {"aacute", "dieresistest"}},
  };
  for (const TCase& c : cases) {
    const std::string mode = std::to_string(static_cast<int>(c.Mode));
    // Opened again for each mode, because the previous round has already changed both glyphs.
    Open();
    AddGlyph("dieresistest");
    Empty("aacute");
    // Taken after the glyphs are prepared, so a later difference in the number of anchor classes
    // comes from the completion alone.
    const int classesBefore = Font().GetFeatureSet().AnchorClasses().Count();
    ASSERT_TRUE(Complete(c.Mode, {"aacute", "dieresistest"})) << mode;
    EXPECT_EQ(GlyphNamed("aacute").GetAutoAttach(), c.AacuteAttached) << mode;
    // Both engines give the same two components here, so the automatic attachment flag is what
    // tells them apart.
    EXPECT_EQ(ComponentNames("aacute"), (std::vector<std::string>{"a", "acutecomb"})) << mode;
    EXPECT_EQ(ComponentNames("dieresistest"), c.Dieresis) << mode;  // a name ending in comb falls back
    EXPECT_EQ(SelectedNames(), c.Selected) << mode;
    // Building from a recipe must not create anchor classes; the check is left out where the
    // composer ran, as it may add its own.
    if (!c.AacuteAttached) {
      EXPECT_EQ(Font().GetFeatureSet().AnchorClasses().Count(), classesBefore) << mode;
    }
  }
}

TEST_F(CompositeActions, RecipeRules) {
  Open();
  // The automatic mode leaves a glyph that has an outline; the composite
  // data mode rebuilds it.
  const std::vector<uint8_t> ldot = GlyphForm("ldot");
  // The action reports success although the glyph stays as it was.
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccAuto, {"ldot"}));
  EXPECT_EQ(GlyphForm("ldot"), ldot);
  // Drawn as contours, it is rebuilt from its recipe.
  MainLayer("ldot").Outline().Decompose();
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccCompositeData, {"ldot"}));
  EXPECT_EQ(ComponentNames("ldot"), (std::vector<std::string>{"l", "periodcentered"}));
  // The second member's offset equals the advance width of the l, so the dot begins where the l
  // ends.
  EXPECT_EQ(Member("ldot", 1).offsetX, MainLayer("l").Metrics().IntValueAW());  // placed after the l
  // A glyph that matches its recipe is not rebuilt.
  const std::vector<uint8_t> built = GlyphForm("ldot");
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccCompositeData, {"ldot"}));
  EXPECT_EQ(GlyphForm("ldot"), built);
  // Nothing was rebuilt, so nothing is left selected.
  EXPECT_TRUE(SelectedNames().empty());

  // A grave over a capital is raised by the cap height less the x-height and
  // put with its point two thirds from its left over the base's centre;
  // over "a" it moves sideways only.
  Empty("Agrave");
  Empty("agrave");
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccCompositeData, {"Agrave", "agrave"}));
  const TFontMaster& master = *Font().FontMasters().DefaultMaster();
  // The raise depends on the master's own heights: with a cap height of 1500 and an x-height of
  // 1100, a capital's mark would go up by 400.
  const double xh = master.Metrics().xHeight(), ch = master.Metrics().CapHeight();
  const TDoubleRect grave = MainLayer("gravecomb").Outline().BoundingBoxInk();
  for (const auto& [glyph, raise] : {std::pair<const char*, double>{"Agrave", ch - xh}, {"agrave", 0.0}}) {
    TOutlineBase& outline = MainLayer(glyph).Outline();
    // Element 0 is the base and element 1 the mark, in the order of the recipe. The boxes are
    // those of the placed components, offsets included.
    const TDoubleRect base = outline.GlyphVisualBoundingBox(0);
    const TDoubleRect mark = outline.GlyphVisualBoundingBox(1);
    EXPECT_NEAR(mark.Top, grave.Top + raise, 0.5) << glyph;
    // With a base from 0 to 1200 the centre is 600. A mark 300 wide then has its left edge at 600
    // - 200 = 400, so that its two-thirds point falls on the centre.
    EXPECT_NEAR(mark.Left + mark.Width() * 0.66666, (base.Left + base.Right) / 2, 0.5) << glyph;
  }
}

TEST_F(CompositeActions, AMemberThatWouldUseTheGlyphIsNotBuilt) {
  Open();
  // Kept as a reference because dieresis gets this very glyph as a member, which closes the circle
  // if the recipe is followed.
  TGlyphContainer& test = AddGlyph("dieresistest");
  // The recipe's only member, dieresis, refers to the glyph being built.
  MainLayer("dieresis").Outline().AddGlyphMember(&test);
  // Recorded after dieresis was changed, so the comparison sees only what the completion does.
  const std::vector<uint8_t> before = GlyphForm("dieresistest");
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccCompositeData, {"dieresistest"}));
  // Building it would make the glyph contain itself through dieresis. The member is left out, and
  // as it is the only one, the glyph stays unchanged.
  EXPECT_EQ(GlyphForm("dieresistest"), before);
  EXPECT_TRUE(SelectedNames().empty());
}

TEST_F(CompositeActions, OffsetsScaleToTheEm) {
  Open("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  // The scaling shows only in a font whose em is not 2048; there the recipe's 100 would stay 100.
  ASSERT_EQ(Font().GlobalMetrics().fUnitsPerEm, 1000);
  AddGlyph("testoffset");
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccCompositeData, {"testoffset"}));
  EXPECT_EQ(Member("testoffset", 0).offsetX, 49);  // 100 x 1000 / 2048 = 48.83
  EXPECT_EQ(Member("testoffset", 0).offsetY, 49);
}

TEST_F(CompositeActions, UndoAndRedoAreExact) {
  Open();
  Empty("aacute");
  Empty("Ccedilla");
  AddGlyph("dieresistest");
  const std::vector<std::string> names{"aacute", "Ccedilla", "dieresistest"};
  std::map<std::string, std::vector<uint8_t>> before;
  for (const std::string& n : names) before[n] = GlyphForm(n);
  // The font's own classes renamed, so that the composer makes its own.
  TAnchorClassList& classes = Font().GetFeatureSet().AnchorClasses();
  // A class such as "top" becomes "top.font", so the composer finds none under its own names and
  // has to add them. Undo then has classes to remove as well as glyphs to restore.
  for (int i = 0; i < classes.Count(); ++i) classes[i].fName += ".font";
  // Recorded after the renaming, which is not an undoable step and is expected to survive the
  // undo.
  const std::vector<uint8_t> anchorsBefore = AnchorsForm();
  const int classesBefore = classes.Count();
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccAuto, names));
  const int classesAfter = Font().GetFeatureSet().AnchorClasses().Count();
  EXPECT_GE(classesAfter, classesBefore + 2);  // the composer made classes ("top", "cedilla" ...)
  std::map<std::string, std::vector<uint8_t>> after;
  for (const std::string& n : names) after[n] = GlyphForm(n);
  const std::vector<uint8_t> anchorsAfter = AnchorsForm();
  // The second round shows that a redo leaves everything the next undo needs, which a single round
  // would miss.
  for (int round = 0; round < 2; ++round) {
    // Emptied first, so the selection found after the undo must have been put back by the undo
    // itself.
    fManager->SelectedGlyphList().Clear();
    fManager->PerformUndo();
    EXPECT_EQ(Font().GetFeatureSet().AnchorClasses().Count(), classesBefore);
    EXPECT_EQ(AnchorsForm(), anchorsBefore) << round;
    for (const std::string& n : names) EXPECT_EQ(GlyphForm(n), before[n]) << n << " undo " << round;
    // The glyphs come back in glyph order, not in the order of names above; the added dieresistest
    // comes last.
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Ccedilla", "aacute", "dieresistest"}));
    fManager->PerformRedo();
    EXPECT_EQ(Font().GetFeatureSet().AnchorClasses().Count(), classesAfter);
    EXPECT_EQ(AnchorsForm(), anchorsAfter) << round;
    for (const std::string& n : names) EXPECT_EQ(GlyphForm(n), after[n]) << n << " redo " << round;
  }
}

// Each Latin letter with marks above that DejaVu Sans builds as a
// composite, emptied and completed: the same base as the font's own
// composite, the recipe's combining mark, each mark above its base on the
// export.
TEST_F(CompositeActions, DejaVuAccentedLatinCompleted) {
  Open();
  TFontContainer& font = Font();
  struct TLetter {
    std::string Name;
    std::string OwnBase;
    std::string Mark;   // the glyph of the recipe's combining mark
    double OwnMarkX = 0, OwnMarkY = 0;
  };
  std::vector<TLetter> letters;
  const TCommonCompositesInstance& recipes = TAnchorComposites::Instance();
  // The range covers the letters of Latin-1 and the whole of Latin Extended-A.
  for (int32_t cp = 0xC0; cp <= 0x17F; ++cp) {
    TGlyphContainer* glyph = nullptr;
    const TCommonComposite* recipe = recipes.GetByGlyphCodePoint(cp);
    // Takes only recipes of one base and one mark, for letters the font has.
    if (!recipe || recipe->Count() != 2 || !font.GlyphByCodepoint(cp, glyph)) continue;
    const TUnicodeMapping* mark = UnicodeNames().GetUnicodeCodePointInfo(recipe->Get(1).FirstCodePoint());
    TGlyphContainer* markGlyph = nullptr;
    // Combining class 230 is Unicode's class for marks above. Letters with a cedilla or an ogonek
    // drop out here, because the check that the mark sits higher than the base would not hold for
    // them.
    if (!mark || mark->CanonicalCombiningClass != 230 || !font.GlyphByCodepoint(mark->UnicodeValue, markGlyph)) continue;
    TOutlineElements& elements = glyph->Layers().DefaultMaster()->Outline().Elements();
    TLetter letter{glyph->Name(), {}, markGlyph->Name()};
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (const TOutlineComponent* c = elements[i]->AsComponent()) {
        const TGlyphContainer* part = font.Items(c->Component().GetGlyph()->GetGlyphIndex());
        const TUnicodeMapping* info = UnicodeNames().GetUnicodeCodePointInfo(part->FirstCodePoint());
        // A part that is itself a letter is the base; any other part gives the font's own mark
        // position. The category decides, so the order of the components does not matter.
        if (info && (info->GeneralCategory == TGeneralCategory::gcUppercaseLetter ||
                     info->GeneralCategory == TGeneralCategory::gcLowercaseLetter))
          letter.OwnBase = part->Name();
        else
          letter.OwnMarkX = c->Component().offsetX, letter.OwnMarkY = c->Component().offsetY;
      }
    if (letter.OwnBase.empty()) continue;  // drawn, or built from another precomposed letter
    letters.push_back(letter);
  }
  // Guards against the filters letting too few letters through, which would let the checks below
  // pass on almost nothing.
  ASSERT_GT(letters.size(), 60u);
  std::vector<std::string> names;
  for (const TLetter& l : letters) {
    // Emptied only now, after the font's own base and mark offsets have been read from the
    // composites.
    Empty(l.Name);
    names.push_back(l.Name);
  }
  ASSERT_TRUE(Complete(TCompleteCompositesAction::ccAuto, names));
  EXPECT_EQ(SelectedNames().size(), letters.size());

  const test::TScratch scratch("compositeactions_dejavu");
  const std::string path = scratch.fPath + "/completed.ttf";
  TCustomTTFExportOptions options;
  options.ExportVar = TExportVar::evSingleInstance;
  TOpenTypeExporter(font, options, nullptr).ExportToFile(path);
  std::vector<std::string> args{path, "--components"};
  // The ids are passed in the order of letters, and the output is matched to the letters by that
  // order alone.
  for (const TLetter& l : letters) args.push_back(std::to_string(GlyphNamed(l.Name).GlyphIndex()));
  const test::TProcessResult peer = test::RunPython(test::FixtureText("glyph_area_bounds.py"), args);
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  // Per glyph: its line, then one line per component (name, offset, box).
  std::istringstream lines(peer.Output);
  std::string line;
  size_t i = 0;
  struct TPart {
    std::string Name;
    int32_t Id;
    double X, Y, Box[4];
  };
  std::map<std::string, std::vector<TPart>> parts;
  std::string current;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "component") {
      TPart p;
      fields >> p.Name >> p.Id >> p.X >> p.Y >> p.Box[0] >> p.Box[1] >> p.Box[2] >> p.Box[3];
      // A component line belongs to the glyph line last read, so the parts collect under that
      // letter in component order.
      parts[current].push_back(p);
    } else {
      // Each line that is not a component starts the next glyph. More glyph lines than letters
      // would make at() throw; fewer are caught by the count after the loop.
      current = letters.at(i++).Name;
    }
  }
  ASSERT_EQ(i, letters.size());
  std::ostringstream report;
  for (const TLetter& l : letters) {
    const std::vector<TPart>& p = parts[l.Name];
    // Asserted because the checks below index both parts.
    ASSERT_EQ(p.size(), 2u) << l.Name;
    // The export may rename glyphs: compared by glyph id.
    EXPECT_EQ(p[0].Id, GlyphNamed(l.OwnBase).GlyphIndex()) << l.Name << " " << p[0].Name;
    EXPECT_EQ(p[1].Id, GlyphNamed(l.Mark).GlyphIndex()) << l.Name << " " << p[1].Name;
    EXPECT_GT(p[1].Box[1], p[0].Box[1]) << l.Name;  // the mark's bottom above the base's
    EXPECT_GT(p[1].Box[3], p[0].Box[3]) << l.Name;  // and its top above the base's top
    // The offsets are only printed next to the font's own for comparison by eye; they are not
    // checked, since the composer may place a mark differently.
    report << l.Name << " mark " << p[1].Name << " at " << p[1].X << "," << p[1].Y << " (font: " << l.OwnMarkX << ","
           << l.OwnMarkY << ")\n";
  }
  std::cout << report.str();
}

TEST_F(CompositeActions, ComponentActionsUndoExactly) {
  Open();
  // Automatic attachment.
  {
    const std::vector<uint8_t> before = GlyphForm("A");
    Select({"A"});
    std::unique_ptr<TActionBase> action = fManager->CreateAction(TActionType::atGlyphAutoAttach, TSelectionTarget::stGlyphs);
    // A cast to a reference throws if the action has another type, so a wrong type cannot go
    // unnoticed.
    dynamic_cast<TActionGlyphAutoAttach&>(*action).fAutoAttach = true;
    ASSERT_TRUE(fManager->PerformSelectionAction(*action));
    EXPECT_TRUE(GlyphNamed("A").GetAutoAttach());
    fManager->PerformUndo();
    EXPECT_FALSE(GlyphNamed("A").GetAutoAttach());
    EXPECT_EQ(GlyphForm("A"), before);
    fManager->PerformRedo();
    EXPECT_TRUE(GlyphNamed("A").GetAutoAttach());
  }
  // Adding glyphs as components: to a glyph that the added one uses, nothing.
  struct TCase {
    const char* Target;
    std::vector<std::string> Added;
    std::vector<std::string> Components;  // after the action
  };
  // In the first two cases the addition would make a glyph contain itself, directly or through
  // aacute, so no component is added. In the third the marks arrive in glyph order although they
  // are named the other way round.
  const TCase cases[] = {
      {"aacute", {"aacute"}, {}},                    // itself
      {"a", {"aacute"}, {}},                         // a glyph that uses it
      {"b", {"acutecomb", "grave"}, {"grave", "acutecomb"}},  // in glyph order
  };
  for (const TCase& c : cases) {
    const std::vector<uint8_t> before = GlyphForm(c.Target);
    const std::vector<std::string> old = ComponentNames(c.Target);
    TSelectedGlyphList added;
    for (const std::string& n : c.Added) added.SetSelected(GlyphNamed(n).GlyphIndex(), true);
    Select({c.Target});
    std::unique_ptr<TActionBase> action = fManager->CreateAction(TActionType::atOutlineAddGlyphMembers, TSelectionTarget::stAllLayers);
    // The action holds only a pointer to the list, so the list must live until the action has been
    // performed.
    dynamic_cast<TActionOutlineAddComponents&>(*action).fGlyphList = &added;
    ASSERT_TRUE(fManager->PerformSelectionAction(*action));
    std::vector<std::string> expected = old;
    expected.insert(expected.end(), c.Components.begin(), c.Components.end());
    EXPECT_EQ(ComponentNames(c.Target), expected) << c.Target;
    // The new components, and only those, are selected afterwards: two for b and none in the
    // refused cases.
    EXPECT_EQ(MainLayer(c.Target).GetSelection().ElementSelection().Count(),
              static_cast<int32_t>(expected.size() - old.size())) << c.Target;
    const std::vector<uint8_t> after = GlyphForm(c.Target);
    fManager->PerformUndo();
    EXPECT_EQ(GlyphForm(c.Target), before) << c.Target;
    fManager->PerformRedo();
    EXPECT_EQ(ComponentNames(c.Target), expected) << c.Target;
    // Ends the round with the glyph as it was, so the next case starts without these additions.
    fManager->PerformUndo();
  }
  // Selected elements turned into a new glyph right after the source, which
  // uses it as a component; the wished name is made unique. Aacute's second
  // component refers to a glyph after it, whose index the insertion shifts.
  for (const char* source : {"O", "Aacute"}) {
    // Index, count, elements and width are read before the action, which inserts a glyph and
    // shifts the indexes after the source.
    const int32_t index = GlyphNamed(source).GlyphIndex();
    const int32_t count = Font().Count();
    const std::vector<uint8_t> before = GlyphForm(source);
    const int32_t elements = MainLayer(source).Outline().Elements().Count();
    const int32_t width = MainLayer(source).Metrics().IntValueAW();
    Select({source});
    MainLayer(source).GetSelection().Clear();
    MainLayer(source).GetSelection().AddElementSelection(0);
    std::unique_ptr<TActionBase> action =
        fManager->CreateAction(TActionType::atFontTurnElementsIntoComponent, TSelectionTarget::stFont);
    // The name A is already taken in the font, so the new glyph is expected to become A.001.
    dynamic_cast<TActionFontTurnElementsIntoComponent&>(*action).fGlyphName = "A";
    ASSERT_TRUE(fManager->PerformSelectionAction(*action));
    ASSERT_EQ(Font().Count(), count + 1) << source;
    // The new glyph stands directly after the source, so it is found by index and its name can be
    // checked on its own.
    TGlyphContainer& made = *Font().Items(index + 1);
    EXPECT_EQ(made.Name(), "A.001") << source;
    EXPECT_EQ(made.Layers().DefaultMaster()->Outline().Elements().Count(), 1) << source;
    EXPECT_EQ(made.Layers().DefaultMaster()->Metrics().IntValueAW(), width) << source;
    // The number of elements stays the same: the selected one moves out and the component that
    // replaces it comes in, at the end of the list.
    EXPECT_EQ(MainLayer(source).Outline().Elements().Count(), elements) << source;
    EXPECT_EQ(ComponentNames(source).back(), "A.001") << source;
    const std::vector<uint8_t> after = GlyphForm(source);
    const std::vector<std::string> components = ComponentNames(source);
    for (int round = 0; round < 2; ++round) {
      fManager->PerformUndo();
      EXPECT_EQ(Font().Count(), count) << source;
      // For Aacute this also shows that the reference to the later glyph follows the shift back
      // when the inserted glyph is removed.
      EXPECT_EQ(GlyphForm(source), before) << source << " undo " << round;
      fManager->PerformRedo();
      EXPECT_EQ(Font().Count(), count + 1) << source;
      EXPECT_EQ(ComponentNames(source), components) << source << " redo " << round;
    }
    // Removes the new glyph again, so that A.001 is free for the next source and the indexes are
    // the old ones.
    fManager->PerformUndo();
  }
  // A colour glyph with two colour layers becomes two components.
  {
    TGlyphContainer& glyph = GlyphNamed("Q");
    // The colour layers are added directly and not through an action. They are therefore part of
    // the form recorded below, and the undo must keep them.
    Font().BeginUpdate();
    glyph.ColorGlyphs().Add(&GlyphNamed("O"), 0);
    glyph.ColorGlyphs().Add(&GlyphNamed("grave"), 1);
    Font().EndUpdate();
    const std::vector<uint8_t> before = GlyphForm("Q");
    Select({"Q"});
    ASSERT_TRUE(fManager->PerformActionByType(TActionType::atGlyphCOLRtoMono, TSelectionTarget::stGlyphs, {}));
    EXPECT_EQ(ComponentNames("Q"), (std::vector<std::string>{"O", "grave"}));
    // The conversion adds components but leaves the colour layers in place.
    EXPECT_EQ(glyph.ColorGlyphs().Count(), 2);
    fManager->PerformUndo();
    // One undo takes away both components and restores the outline that Q had before.
    EXPECT_EQ(GlyphForm("Q"), before);
    fManager->PerformRedo();
    EXPECT_EQ(ComponentNames("Q"), (std::vector<std::string>{"O", "grave"}));
  }
}

}  // namespace
}  // namespace vf
