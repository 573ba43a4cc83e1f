// The font controller's action factory, undo groups and captions, the
// selection action runner with its record and restore procedure, and the
// direct glyph-layer and hinting records, on DejaVu Sans and Inter's
// variable font.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/fonteventmanager.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/serialization.h"
#include "foundation/stream.h"
#include "foundation/streamcompression.h"
#include "foundation/streamversions.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/actionbase.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/fontblock.h"
#include "support/testactions.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

// Captions asserted below contain glyph numbers, such as 36 for A and 37 for B, so these tests
// depend on the glyph order of this particular font file as well as on its path.
const char* const kManagerDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Used where a test needs several masters. Its letters are looked up as uni0041 and uni0042, while
// the same lookups in DejaVu Sans use A and B.
const char* const kInter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// The plain bytes of an item, inflated when it is stored compressed.
std::vector<uint8_t> PlainBytes(const TUndoRedoRepeatItem& aItem) {
  // Inflating works in place, so it runs on a copy. The item in the history keeps its stored form
  // and can still be replayed after a test has looked at it.
  TMemoryStream copy;
  TMemoryStream& stored = aItem.UndoRedoRepeatMemoryStream();
  copy.WriteBuffer(stored.Memory(), static_cast<size_t>(stored.Size()));
  if (aItem.IsCompressed()) DecompressStreamInPlace(copy);
  return copy.Bytes();
}

// The newest group of a list, its only item's bytes.
std::vector<uint8_t> NewestRecord(const TUndoRedoList& aList) {
  // The group must hold at least one item, because an empty one would ask for index -1. With
  // several items this returns the last one.
  const TUndoRedoRepeatItemList& group = aList.Newest();
  return PlainBytes(group.GetUndoRedoRepeatItem(group.Count() - 1));
}

// Reads four bytes in the machine's own byte order. Copying them avoids an unaligned read, since
// record fields start at places such as 6 and 10. The caller must make sure that aAt + 4 does not
// pass the end, because nothing is checked here.
int32_t Int32At(const std::vector<uint8_t>& aBytes, size_t aAt) {
  int32_t v = 0;
  std::memcpy(&v, aBytes.data() + aAt, 4);
  return v;
}

// Record fields: 4 header bytes (no class header), has-data, is-undo, offsets.
struct TRecord {
  // The bytes are a copy taken when the record was read, so a TRecord stays valid after an undo or
  // redo has moved the history on.
  explicit TRecord(std::vector<uint8_t> aBytes) : Bytes(std::move(aBytes)) {}
  int IsUndo() const { return Bytes.at(5); }
  // The three offsets count from the start of the record and take four bytes each, at 6, 10 and
  // 14. An offset of 0 means that the block was not written, which the tests use to check for a
  // missing selection or hinting block.
  int32_t SelectionOffset() const { return Int32At(Bytes, 6); }
  int32_t HintingOffset() const { return Int32At(Bytes, 10); }
  int32_t DataOffset() const { return Int32At(Bytes, 14); }
  std::vector<uint8_t> Bytes;
};

// Serialises the outline so that two states can be compared byte for byte, which also catches
// changes that leave the bounding box alone.
std::vector<uint8_t> OutlineBytes(TBaseGlyphLayer& aLayer) {
  TMemoryStream s;
  aLayer.SaveOutlineToStream(s);
  return s.Bytes();
}

// Returns a copy, so a snapshot taken before an edit survives the stripping of the layer's own
// stream. An empty result is what the tests take as "no hinting".
std::vector<uint8_t> Instructions(TBaseGlyphLayer& aLayer) {
  TMemoryStream& s = aLayer.Outline().InstructionStream();
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// Searches in glyph order and returns the first match. A missing name is reported as a failure
// that does not stop the test, which then goes on with glyph 0, so later failures in the same test
// may merely follow from this one.
int GlyphByName(TFontContainer& aFont, const std::string& aName) {
  for (int i = 0; i < aFont.Count(); ++i)
    if (aFont.Items(i)->Name() == aName) return i;
  ADD_FAILURE() << "no glyph " << aName;
  return 0;
}

// Dereferences the default master's layer without a check, so the glyph must have one. The
// reference points into the font and must not outlive the manager that owns it.
TGlyphLayerMaster& MainLayer(TFontContainer& aFont, int aGlyph) { return *aFont.Items(aGlyph)->Layers().DefaultMaster(); }

// Counts how often the font starts a dispatch and ignores what is reported in it. That is enough
// to tell one combined notification from one per undo step.
class CountingListener : public IFontContainerEventListener {
public:
  void BeginDispatch(TFontContainerEventManager&) override { ++Dispatches; }
  void EndDispatch(TFontContainerEventManager&) override {}
  void FontChanged(TFontContainerEventManager&, TFontChangeStates) override {}
  void GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList&) override {}
  void GlyphSyncSelection(TFontContainerEventManager&) override {}
  int Dispatches = 0;
};

class ControllerTest : public ::testing::Test {
protected:
  // The move action's switches and the application settings are shared by the tests, so each test
  // starts from known values. Registering the action here lets the factory create it for any
  // manager made later.
  void SetUp() override {
    test::RegisterTestMoveAction();
    test::TestMoveSwitches() = {};
    AppSettings().EditAcrossLayers = false;
  }
  // Runs even when a fatal assertion leaves the test body early, so a switch such as RaiseAtGlyph
  // cannot leak into the next test.
  void TearDown() override {
    test::TestMoveSwitches() = {};
    AppSettings().EditAcrossLayers = false;
  }
  // A fresh controller holding the font (read once per test).
  static std::unique_ptr<TTrueTypeFontManager> Open(const char* aPath) {
    // The importer works on the container inside the manager and is gone after the statement. The
    // caller owns the manager, and references taken from its font are valid for as long as it
    // keeps it.
    auto manager = std::make_unique<TTrueTypeFontManager>();
    TOpenTypeImporter(manager->FontContainer()).ImportFromFile(aPath);
    return manager;
  }
  static void Select(TTrueTypeFontManager& aManager, const std::vector<int>& aGlyphs) {
    // Clearing first makes the list replace the old selection instead of adding to it. An empty
    // list therefore deselects everything, which some tests use before an undo.
    aManager.SelectedGlyphList().Clear();
    for (int g : aGlyphs) aManager.SelectedGlyphList().SetSelected(g, true);
  }
  // Goes through the factory and the runner like any other action. The result tells whether the
  // run completed, not whether it was recorded: a declined action returns true and leaves no undo
  // step.
  static bool Move(TTrueTypeFontManager& aManager, TSelectionTarget aTarget) {
    return aManager.PerformActionByType(test::kTestMoveActionType, aTarget, "Move");
  }
};

// --- the factory and the action header

TEST_F(ControllerTest, FactoryMapsRegisteredTypesAndRefusesTheRest) {
  TTrueTypeFontManager manager;
  EXPECT_EQ(manager.CreateAction(test::kTestMoveActionType, TSelectionTarget::stGlyphs)->ClassName(),
            "TTestMoveAction");
  // The values -1 and kActionTypeCount lie directly outside the valid range on either side, so
  // they catch a bounds check that is off by one.
  for (int ordinal : {-1, kActionTypeCount, 200})
    EXPECT_EQ(test::ExceptionMessage([&] { manager.CreateAction(ordinal, TSelectionTarget::stGlyphs); }),
              "Unknown action type")
        << ordinal;
  // Registration is static and outlasts a single manager, so this type is expected to be refused
  // only if nothing in the test program has registered it.
  if (!TTrueTypeFontManager::ActionClassRegistered(TActionType::atOutlineSwapWithMask)) {
    EXPECT_EQ(test::ExceptionMessage(
                  [&] { manager.CreateAction(TActionType::atOutlineSwapWithMask, TSelectionTarget::stGlyphs); }),
              "Unknown action type");
  }
  // A header with the first type past the enumeration fails the same way in a replay.
  TMemoryStream header;
  // The header is a two-byte type, a target byte and an edit-across-layers byte. The stream has to
  // be rewound afterwards, since reading continues from the current position.
  WriteWord(header, static_cast<uint16_t>(kActionTypeCount));
  WriteByte(header, 2);
  WriteByte(header, 0);
  header.SetPosition(0);
  EXPECT_EQ(test::ExceptionMessage([&] { manager.ReadActionHeader(header); }), "Unknown action type");
}

// Writes and reads back four combinations, two targets with the flag off and on, so that a target
// and a flag stored in each other's place would be noticed.
TEST_F(ControllerTest, ActionHeaderRoundTrip) {
  TTrueTypeFontManager manager;
  for (TSelectionTarget target : {TSelectionTarget::stFont, TSelectionTarget::stAllLayers}) {
    for (bool across : {false, true}) {
      auto action = manager.CreateAction(test::kTestMoveActionType, target);
      action->SetEditAcrossLayers(across);
      TMemoryStream s;
      manager.WriteActionHeader(s, *action);
      // Two bytes for the type, one for the target and one for the flag. TRecord relies on this
      // size when it places its own fields from byte 4 on.
      ASSERT_EQ(s.Size(), 4);
      // The type's low byte comes first, unlike the big-endian flags word that opens a direct
      // glyph-layer record.
      EXPECT_EQ(s.Bytes()[0], static_cast<uint8_t>(test::kTestMoveActionType));
      s.SetPosition(0);
      auto read = manager.ReadActionHeader(s);
      EXPECT_EQ(read->ClassName(), "TTestMoveAction");
      EXPECT_EQ(read->Target(), target);
      EXPECT_EQ(read->EditAcrossLayers(), across);
      EXPECT_EQ(read->ActionType(), test::kTestMoveActionType);
    }
  }
}

// An empty name makes the action build its caption from type and target. The table covers the
// different ways they combine: a target with no text leaves a bare " - Clear", a type without a
// default caption falls back to the class name, and a name that was set wins over both.
TEST_F(ControllerTest, DefaultCaptions) {
  struct Case {
    TActionType Type;
    TSelectionTarget Target;
    const char* Name;
    const char* Expected;
  } cases[] = {
      {TActionType::atOutlineDecompose, TSelectionTarget::stGlyphs, "", "Decompose Glyph"},
      {TActionType::atOutlineMakeEmpty, TSelectionTarget::stFontGlyphs, "", " - Clear"},
      {TActionType::atOutlineClearMask, TSelectionTarget::stAllLayers, "", "All Layers - Clear Mask"},
      {TActionType::atTagChange, TSelectionTarget::stVisibleLayers, "", "Set Visible Layers Tag Color"},
      {TActionType::atFontAxesAdd, TSelectionTarget::stFont, "", "Add Axis"},
      {TActionType::atFontAddCharacters, TSelectionTarget::stFont, "", "TActionBase"},
      {TActionType::atFontPropertyChange, TSelectionTarget::stFont, "", "TActionBase"},
      {TActionType::atOutlineSwapWithMask, TSelectionTarget::stActiveLayer, "", "Layer - Swap with Mask"},
      {TActionType::atFontDeleteGlyphs, TSelectionTarget::stFont, "Cut Glyphs", "Cut Glyphs"},
  };
  for (const Case& c : cases) {
    // No font is needed, because these captions depend on type, target and name alone.
    TActionBase action(nullptr, c.Target, c.Type);
    action.SetName(c.Name);
    EXPECT_EQ(action.GetName(), c.Expected);
  }
}

// --- captions, undo counts and dispatch on a small new font

TEST_F(ControllerTest, GroupCaptionNamesTheSingleGlyph) {
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  font.Init(false, 0);
  while (font.Count() < 14) font.InsertGlyphEx(font.Count());
  // The font was filled to 14 glyphs so that index 12 exists. Its name is then changed to see the
  // caption with and without the part in brackets.
  font.Items(12)->SetName("A");
  Select(manager, {12});
  ASSERT_TRUE(Move(manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Glyph 12 (A) - Move");
  font.Items(12)->SetName("");
  ASSERT_TRUE(Move(manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Glyph 12 - Move");
  // The same single glyph is selected, but a layer target gets no glyph prefix. The next case
  // shows that a glyph target loses it too once two glyphs are selected.
  ASSERT_TRUE(Move(manager, TSelectionTarget::stActiveLayer));
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Move");
  Select(manager, {11, 12});
  ASSERT_TRUE(Move(manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Move");
  // A negative index leaves the number out and keeps the text around it, hence the two spaces.
  EXPECT_EQ(manager.GlyphCaptionPrefix(-1), "Glyph  - ");
  EXPECT_EQ(manager.GlyphMasterCaptionPrefix(*font.Items(3), font.FontMasters().DefaultMaster()), "Glyph 3 - ");
}

TEST_F(ControllerTest, UndoCountStopsAtTheHistoryAndDispatchesOnce) {
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  font.Init(false, 0);
  Select(manager, {0, 1});
  ASSERT_TRUE(Move(manager, TSelectionTarget::stGlyphs));
  ASSERT_TRUE(Move(manager, TSelectionTarget::stGlyphs));
  CountingListener listener;
  font.AddListener(&listener);
  // Asks for three steps when two exist. The undo ends after the second without an error, and both
  // steps are reported to listeners in a single dispatch.
  manager.PerformUndo(3);
  // The listener is a local declared after the manager and is destroyed first, so it must be taken
  // off the font before the test ends.
  font.RemoveListener(&listener);
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 0);
  EXPECT_EQ(manager.UndoRedoRepeat().RedoCount(), 2);
  EXPECT_EQ(listener.Dispatches, 1);
  EXPECT_EQ(font.UpdateCount(), 0);
}

TEST_F(ControllerTest, RenamingTheProjectUpdatesTheFileNameOnce) {
  TTrueTypeFontManager manager;
  int calls = 0;
  std::string seen;
  // The handler is expected to run when the name really changes. The first call sets a new name,
  // while the repeated one and the one through the manager pass the same text, so the count stays
  // at 1.
  manager.SetUpdateFileName([&](TObjectEx*, const std::string& aName) {
    ++calls;
    seen = aName;
  });
  manager.Project().SetFileName("/tmp/a.vfp");
  manager.Project().SetFileName("/tmp/a.vfp");
  manager.SetFilename("/tmp/a.vfp");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, "/tmp/a.vfp");
  EXPECT_EQ(manager.Filename(), "/tmp/a.vfp");
}

// --- the runner and its record on DejaVu Sans

TEST_F(ControllerTest, UndoRedoUndoRestoresTheSameFontForEveryTarget) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A");
  const int b = GlyphByName(font, "B");
  // Taken once before the first move. It holds for all three targets because each pass ends with
  // an undo that puts the outline back.
  const std::vector<uint8_t> outlineA = OutlineBytes(MainLayer(font, a));
  for (TSelectionTarget target :
       {TSelectionTarget::stGlyphs, TSelectionTarget::stActiveLayer, TSelectionTarget::stAllLayers}) {
    SCOPED_TRACE(static_cast<int>(target));
    Select(*manager, {a, b});
    ASSERT_TRUE(Move(*manager, target));
    EXPECT_NE(OutlineBytes(MainLayer(font, a)), outlineA);
    // The flag tells which way a record leads. Performing writes 1 to the undo list, undoing
    // writes a new record with 0 to the redo list, and redoing writes 1 again.
    EXPECT_EQ(TRecord(NewestRecord(manager->UndoRedoRepeat().UndoList())).IsUndo(), 1);
    manager->PerformUndo();
    EXPECT_EQ(TRecord(NewestRecord(manager->UndoRedoRepeat().RedoList())).IsUndo(), 0);
    // The whole font is captured after the first undo and compared after the second, so a redo
    // that records too little for the next undo shows up anywhere in the font, not just in A.
    const std::vector<uint8_t> afterUndo = test::FontBlockBytes(font);
    EXPECT_EQ(OutlineBytes(MainLayer(font, a)), outlineA);
    manager->PerformRedo();
    EXPECT_EQ(TRecord(NewestRecord(manager->UndoRedoRepeat().UndoList())).IsUndo(), 1);
    EXPECT_NE(OutlineBytes(MainLayer(font, a)), outlineA);
    // Emptying the selection first proves that the two glyphs found selected after the undo came
    // from the record and were not simply left over.
    Select(*manager, {});
    manager->PerformUndo();
    EXPECT_EQ(test::FontBlockBytes(font), afterUndo);
    // The selection comes back with the record.
    EXPECT_EQ(manager->SelectedGlyphList().Count(), 2);
    EXPECT_EQ(font.UpdateCount(), 0);
  }
}

TEST_F(ControllerTest, EditingAStripsTheHintingOfAAndOfItsHintedComposite) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  // Adieresis is drawn with A, so moving A changes it as well and its instructions no longer fit.
  // B does not depend on A and serves as the control.
  const int a = GlyphByName(font, "A"), adieresis = GlyphByName(font, "Adieresis"), b = GlyphByName(font, "B");
  const std::vector<uint8_t> hintsA = Instructions(MainLayer(font, a));
  const std::vector<uint8_t> hintsAdieresis = Instructions(MainLayer(font, adieresis));
  const std::vector<uint8_t> hintsB = Instructions(MainLayer(font, b));
  ASSERT_FALSE(hintsA.empty());
  ASSERT_FALSE(hintsAdieresis.empty());
  Select(*manager, {a});
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stGlyphs));
  EXPECT_TRUE(Instructions(MainLayer(font, a)).empty());
  EXPECT_TRUE(Instructions(MainLayer(font, adieresis)).empty());
  EXPECT_EQ(Instructions(MainLayer(font, b)), hintsB);
  // One entry for A and one for each hinted glyph drawn with A.
  int users = 0;
  for (int g = 0; g < font.Count(); ++g)
    if (g != a && MainLayer(font, g).Outline().UsesGlyph(a)) {
      EXPECT_TRUE(Instructions(MainLayer(font, g)).empty()) << g;
      ++users;
    }
  // Makes sure that the loop really met composites. With no users found, its check would have
  // passed without testing anything.
  EXPECT_GE(users, 2);
  TRecord record(NewestRecord(manager->UndoRedoRepeat().UndoList()));
  ASSERT_GT(record.HintingOffset(), 0);
  // The hinting block starts with its number of entries. Users that had no instructions get no
  // entry, so users + 1 is an upper limit, while A and Adieresis, both known to be hinted, give
  // the lower limit of 2.
  EXPECT_LE(Int32At(record.Bytes, static_cast<size_t>(record.HintingOffset())), users + 1);
  EXPECT_GE(Int32At(record.Bytes, static_cast<size_t>(record.HintingOffset())), 2);
  manager->PerformUndo();
  EXPECT_EQ(Instructions(MainLayer(font, a)), hintsA);
  EXPECT_EQ(Instructions(MainLayer(font, adieresis)), hintsAdieresis);
  manager->PerformRedo();
  EXPECT_TRUE(Instructions(MainLayer(font, adieresis)).empty());
  // The second undo replays a record written by the redo, so it checks that redo saves the
  // instructions before it strips them again.
  manager->PerformUndo();
  EXPECT_EQ(Instructions(MainLayer(font, adieresis)), hintsAdieresis);
  // Glyphs without instructions leave no hinting block.
  Select(*manager, {GlyphByName(font, "space")});
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(TRecord(NewestRecord(manager->UndoRedoRepeat().UndoList())).HintingOffset(), 0);
}

TEST_F(ControllerTest, DeclinedStoppedAndRefusedRuns) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A"), b = GlyphByName(font, "B"), c = GlyphByName(font, "C");
  const double leftC = MainLayer(font, c).Outline().BoundingBox().Left;
  const std::vector<uint8_t> outlineC = OutlineBytes(MainLayer(font, c));
  Select(*manager, {a, b, c});

  test::TestMoveSwitches().Decline = true;
  // Declining counts as a normal outcome: the call succeeds, yet the group that was opened for it
  // must not stay in the history as an empty step.
  EXPECT_TRUE(Move(*manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 0);

  // Stopping after B: C is recorded as left out and stays as it was.
  test::TestMoveSwitches() = {};
  // The value counts from 0 in selection order: A is 0, B is 1 and C is 2, so A and B are moved
  // and C is never reached.
  test::TestMoveSwitches().StopAfterGlyphs = 1;
  // A stopped run returns false but keeps its undo step, because the glyphs handled before the
  // stop have been changed and must be restorable.
  EXPECT_FALSE(Move(*manager, TSelectionTarget::stGlyphs));
  EXPECT_EQ(MainLayer(font, c).Outline().BoundingBox().Left, leftC);
  ASSERT_EQ(manager->UndoRedoRepeat().UndoCount(), 1);
  // This is B as already moved. That it differs after the undo shows that B was changed and
  // restored, while C is compared with its state from before the run.
  const std::vector<uint8_t> outlineB = OutlineBytes(MainLayer(font, b));
  manager->PerformUndo();
  EXPECT_NE(OutlineBytes(MainLayer(font, b)), outlineB);
  EXPECT_EQ(OutlineBytes(MainLayer(font, c)), outlineC);

  // A layer action while an interpolated location is shown: a beep, nothing else.
  int beeps = 0;
  TTrueTypeFontManager::SetOnBeep([&] { ++beeps; });
  TVarTuple tuple;
  // Setting an instance, even with an empty tuple, means that no master's layer is shown, so the
  // active-layer target has nothing to edit.
  manager->SelectedLayerInstance().SetInstance(tuple);
  EXPECT_FALSE(Move(*manager, TSelectionTarget::stActiveLayer));
  // The handler is static and captures a local counter, so it has to be removed before that
  // counter goes out of scope.
  TTrueTypeFontManager::SetOnBeep(nullptr);
  EXPECT_EQ(beeps, 1);
  // The earlier undo had already moved the stopped step to the redo list. A count of 0 therefore
  // shows that the refused run added nothing.
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 0);
}

TEST_F(ControllerTest, AnActionThatRaisesClosesTheGroupAndLeavesNoBrokenRecord) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A"), b = GlyphByName(font, "B");
  Select(*manager, {a});
  // A good step goes in first, so the checks after the failure can tell "the broken group was
  // dropped" from "the history was emptied".
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stGlyphs));
  for (TSelectionTarget target : {TSelectionTarget::stGlyphs, TSelectionTarget::stActiveLayer}) {
    SCOPED_TRACE(static_cast<int>(target));
    test::TestMoveSwitches().RaiseAtGlyph = 1;
    Select(*manager, {a, b});
    EXPECT_EQ(test::ExceptionMessage([&] { Move(*manager, target); }), "test action failed");
    // Both nesting counters must be back at rest after the exception. An update left open on the
    // font or on the history would affect whatever edit comes next.
    EXPECT_EQ(font.UpdateCount(), 0);
    EXPECT_FALSE(manager->UndoRedoRepeat().IsUpdating());
    EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 1);
    EXPECT_EQ(manager->UndoRedoRepeat().GetCurrentUndoName(), "Glyph 36 (A) - Move");
  }
  // The history still works.
  test::TestMoveSwitches() = {};
  // The selection is still A and B. This adds a second step to the one from the start, so undoing
  // two must empty the list.
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stGlyphs));
  manager->PerformUndo(2);
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 0);
}

// --- variable font: layer scopes

TEST_F(ControllerTest, AllLayersScopeFollowsLayerCompatibility) {
  auto manager = Open(kInter);
  TFontContainer& font = manager->FontContainer();
  ASSERT_GT(font.FontMasters().Count(), 1);
  const int a = GlyphByName(font, "uni0041"), b = GlyphByName(font, "uni0042");
  // In a variable font the prefixes name the master.
  TFontMaster* main = font.FontMasters().DefaultMaster();
  // This prefix is built from the glyph's number and the master's name. The glyph's own name is
  // left out, unlike in the prefix for a single selected glyph.
  const std::string prefix = "Glyph " + std::to_string(a) + " - " + main->GetName() + " - ";
  EXPECT_EQ(manager->GlyphMasterCaptionPrefix(*font.Items(a), main), prefix);
  EXPECT_EQ(manager->GlyphLayerCaptionPrefix(*font.Items(a)->Layers().DefaultMaster()), prefix);
  // A loses a path in one layer only: its layers no longer interpolate.
  TGlyphLayers& layersA = font.Items(a)->Layers();
  ASSERT_GT(layersA.Count(), 1);
  // Picks a layer that is not the default one: index 1 if the default is at 0, otherwise index 0.
  // The count was checked above, so both exist.
  TGlyphLayerMaster& other = layersA.DefaultMaster() == &layersA[0] ? layersA[1] : layersA[0];
  TOutlineBase& outline = other.Outline();
  const int elements = outline.Elements().Count();
  ASSERT_GT(elements, 0);
  outline.Elements().Delete(elements - 1);
  // The element was deleted directly in the outline, so the layer has to be told, and the
  // compatibility result invalidated, before the assertions ask for it.
  other.OutlineChanged(nullptr);
  layersA.InvalidateCompatibility();
  ASSERT_FALSE(layersA.CompatibleLayers());
  ASSERT_TRUE(font.Items(b)->Layers().CompatibleLayers());

  AppSettings().EditAcrossLayers = true;
  Select(*manager, {a, b});
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stAllLayers));
  TRecord record(NewestRecord(manager->UndoRedoRepeat().UndoList()));
  EXPECT_EQ(record.Bytes.at(3), 1);  // edit across layers
  // Each glyph's entry in the data block starts with the target used for that glyph. The int32 two
  // bytes further on gives the entry's end, counted from the start of the record, which is where
  // the next glyph's entry begins.
  const size_t data = static_cast<size_t>(record.DataOffset());
  EXPECT_EQ(record.Bytes.at(data), static_cast<uint8_t>(TSelectionTarget::stActiveLayer));  // A
  const int32_t endA = Int32At(record.Bytes, data + 2);
  // One action can thus use a different scope for each glyph. A, whose layers no longer match, is
  // handled layer by layer, while B, whose layers still interpolate, is handled as a whole glyph.
  EXPECT_EQ(record.Bytes.at(static_cast<size_t>(endA)), static_cast<uint8_t>(TSelectionTarget::stGlyphs));  // B
  manager->PerformUndo();
  const std::vector<uint8_t> afterUndo = test::FontBlockBytes(font);
  manager->PerformRedo();
  manager->PerformUndo();
  EXPECT_EQ(test::FontBlockBytes(font), afterUndo);
}

TEST_F(ControllerTest, ReplaySkipsAGlyphThatLostTheRecordedLayer) {
  auto manager = Open(kInter);
  TFontContainer& font = manager->FontContainer();
  TFontMasters& masters = font.FontMasters();
  TFontMaster* shown = nullptr;
  // Stops at the first master that is not the default, so the replay is tested on a layer that has
  // to be found by its master.
  for (int i = 0; i < masters.Count() && !shown; ++i)
    if (&masters[i] != masters.DefaultMaster()) shown = &masters[i];
  ASSERT_NE(shown, nullptr);
  manager->SelectedLayerInstance().SetLayer(shown);
  const int a = GlyphByName(font, "uni0041"), b = GlyphByName(font, "uni0042");
  TGlyphLayerMaster* layerB = font.Items(b)->Layers().FindByMaster(shown);
  ASSERT_NE(layerB, nullptr);
  const std::vector<uint8_t> outlineB = OutlineBytes(*layerB);
  Select(*manager, {a, b});
  ASSERT_TRUE(Move(*manager, TSelectionTarget::stActiveLayer));
  // Without a real change here, the comparison after the undo would pass even if B's data had
  // never been read.
  ASSERT_NE(OutlineBytes(*layerB), outlineB);
  // A's layer for that master goes without a record: the replay cannot
  // place A's data and must still read B's from the right place.
  font.Items(a)->Layers().DeleteMaster(shown);
  // A's entry is still in the record although its layer is gone. The replay has to step over the
  // entry by its stored end. Reading on from where A's entry starts would load A's data into B.
  manager->PerformUndo();
  EXPECT_EQ(OutlineBytes(*font.Items(b)->Layers().FindByMaster(shown)), outlineB);
  manager->PerformRedo();
  EXPECT_NE(OutlineBytes(*font.Items(b)->Layers().FindByMaster(shown)), outlineB);
}

// --- the shared action bases

// Moves each layer right by 10, keeping the placement pair of its base.
class TPlacedMove : public TActionOutlineBaseEx {
public:
  using TActionOutlineBaseEx::TActionOutlineBaseEx;
  std::string ClassName() const override { return "TPlacedMove"; }
  void PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) override {
    // The outline is saved before the move, because the stream must hold the state that an undo
    // returns to.
    aLayer.SaveOutlineToStream(aStream);
    aLayer.Outline().MoveOutline(10, 0);
  }
  // Swaps the two states: the current outline goes to aOut before aIn replaces it. The same method
  // therefore serves undo and redo, and reversing the two lines would record the restored outline
  // in place of the current one.
  void UndoLayerEx(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) override {
    aLayer.SaveOutlineToStream(aOut);
    aLayer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
  }
};

// Renames the glyph and moves its outline up.
class TRenameGlyph : public TActionGlyphBase {
public:
  using TActionGlyphBase::TActionGlyphBase;
  std::string ClassName() const override { return "TRenameGlyph"; }
  // Saves nothing itself. Name and outline come back because the base class keeps the whole glyph,
  // which is what the snapshot test relies on.
  void ChangeGlyph(TGlyphContainer& aGlyph) override {
    aGlyph.SetName("renamed");
    aGlyph.Layers().DefaultMaster()->Outline().MoveOutline(0, 20);
  }
};

TEST_F(ControllerTest, PlacementIsRestoredBeforeTheActionsOwnUndo) {
  // The registration is static and stays in force for tests that run later in the same process,
  // not just for this manager.
  TTrueTypeFontManager::RegisterActionClass(TActionType::atOutlineMovePoints,
                                            [](TFontContainer* f, TSelectionTarget t, TActionType a) {
                                              return std::make_unique<TPlacedMove>(f, t, a);
                                            });
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  TGlyphLayerMaster& layer = MainLayer(font, GlyphByName(font, "A"));
  const double left = layer.Outline().BoundingBox().Left;
  // Starts without selected elements, so the action has to fall back to the complete outline.
  layer.GetSelection().Clear();
  Select(*manager, {GlyphByName(font, "A")});
  ASSERT_TRUE(manager->PerformActionByType(TActionType::atOutlineMovePoints, TSelectionTarget::stActiveLayer));
  // No element was selected: the action worked on all and leaves them selected.
  EXPECT_EQ(layer.GetSelection().ElementSelection().ItemCount(), layer.Outline().Elements().Count());
  EXPECT_DOUBLE_EQ(layer.Outline().BoundingBox().Left, left + 10);
  // Something else moves the outline before the undo (linked side bearings).
  layer.Outline().MoveOutline(5, 0);
  // The outline now stands at left + 15. Its placement is first put back to left + 10, so
  // UndoLayerEx saves that position for the redo and then loads the outline at left. Without the
  // first step the redo would end at left + 15.
  manager->PerformUndo();
  EXPECT_DOUBLE_EQ(layer.Outline().BoundingBox().Left, left);
  // The redo puts back the outline as the action left it, not as moved later.
  manager->PerformRedo();
  EXPECT_DOUBLE_EQ(layer.Outline().BoundingBox().Left, left + 10);
  manager->PerformUndo();
  EXPECT_DOUBLE_EQ(layer.Outline().BoundingBox().Left, left);
}

TEST_F(ControllerTest, WholeGlyphSnapshotsComeBack) {
  TTrueTypeFontManager::RegisterActionClass(TActionType::atGlyphCustomFormula,
                                            [](TFontContainer* f, TSelectionTarget t, TActionType a) {
                                              return std::make_unique<TRenameGlyph>(f, t, a);
                                            });
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int b = GlyphByName(font, "B");
  const std::vector<uint8_t> outline = OutlineBytes(MainLayer(font, b));
  Select(*manager, {b});
  ASSERT_TRUE(manager->PerformActionByType(TActionType::atGlyphCustomFormula, TSelectionTarget::stGlyphs));
  // The caption still says B although the glyph is called "renamed" by now, so the prefix has to
  // be made before the action runs.
  EXPECT_EQ(manager->UndoRedoRepeat().GetCurrentUndoName(), "Glyph 37 (B) - Custom Formula");
  EXPECT_EQ(font.Items(b)->Name(), "renamed");
  manager->PerformUndo();
  EXPECT_EQ(font.Items(b)->Name(), "B");
  // The state after the first undo is compared with the state after the second, which also tests
  // the snapshot that the redo took.
  const std::vector<uint8_t> afterUndo = test::FontBlockBytes(font);
  manager->PerformRedo();
  EXPECT_EQ(font.Items(b)->Name(), "renamed");
  manager->PerformUndo();
  EXPECT_EQ(font.Items(b)->Name(), "B");
  EXPECT_EQ(test::FontBlockBytes(font), afterUndo);
  // The outline is back as it was, instructions included.
  TMemoryStream elements;
  MainLayer(font, b).SaveOutlineToStream(elements);
  EXPECT_EQ(elements.Bytes(), outline);
}

// Renames the first glyph: a font-wide action.
class TRenameFirst : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TRenameFirst"; }
  void PerformFont(TStream& aStream) override {
    // The old name is written before it is overwritten. It is the only data in this action's
    // stream.
    StreamWriteString(aStream, fFontContainer->Items(0)->Name());
    fFontContainer->Items(0)->SetName("first");
  }
  void UndoFont(TStream& aIn, TStream& aOut) override {
    // Writes the present name before reading the stored one, so each replay leaves what the
    // opposite replay needs. The format must match the one in PerformFont, since aIn may come from
    // either method.
    StreamWriteString(aOut, fFontContainer->Items(0)->Name());
    fFontContainer->Items(0)->SetName(StreamReadString(aIn));
  }
};

TEST_F(ControllerTest, FontTargetsStoreTheSelectionOnlyWithTheirGlyphs) {
  TTrueTypeFontManager::RegisterActionClass(TActionType::atFontGlyphNew,
                                            [](TFontContainer* f, TSelectionTarget t, TActionType a) {
                                              return std::make_unique<TRenameFirst>(f, t, a);
                                            });
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  font.Init(false, 0);
  const std::string name = font.Items(0)->Name();
  // Selects glyph 1 while the action renames glyph 0. A font-wide action does not take its glyph
  // from the selection, and the caption gets no glyph prefix although a single glyph is selected.
  Select(manager, {1});
  for (TSelectionTarget target : {TSelectionTarget::stFont, TSelectionTarget::stFontGlyphs}) {
    SCOPED_TRACE(static_cast<int>(target));
    ASSERT_TRUE(manager.PerformActionByType(TActionType::atFontGlyphNew, target));
    EXPECT_EQ(manager.UndoRedoRepeat().GetCurrentUndoName(), "Insert Glyphs by Number");
    TRecord record(NewestRecord(manager.UndoRedoRepeat().UndoList()));
    // The plain font target leaves the offset at 0, so a replay has no selection to restore. The
    // font-glyphs target stores one.
    EXPECT_EQ(record.SelectionOffset() > 0, target == TSelectionTarget::stFontGlyphs);
    EXPECT_EQ(record.HintingOffset(), 0);
    EXPECT_EQ(font.Items(0)->Name(), "first");
    manager.PerformUndo();
    EXPECT_EQ(font.Items(0)->Name(), name);
    manager.PerformRedo();
    EXPECT_EQ(font.Items(0)->Name(), "first");
    manager.PerformUndo();
    EXPECT_EQ(font.Items(0)->Name(), name);
  }
}

// --- direct records

TEST_F(ControllerTest, LayerGroupStripsTheHintingOfTheLayerAndItsUsers) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A"), adieresis = GlyphByName(font, "Adieresis");
  const std::vector<uint8_t> hintsA = Instructions(MainLayer(font, a));
  const std::vector<uint8_t> hintsAdieresis = Instructions(MainLayer(font, adieresis));
  // Opening the group already records and strips the instructions of A and its users. Nothing is
  // edited before the group closes, so the changes checked below come from this call alone.
  manager->BeginLayerUndoGroup(MainLayer(font, a), "Edit");
  manager->UndoEndUpdate();
  // The layer prefix gives the number without the glyph's name, although this glyph is called A.
  EXPECT_EQ(manager->UndoRedoRepeat().GetCurrentUndoName(), "Glyph 36 - Edit");
  EXPECT_TRUE(Instructions(MainLayer(font, a)).empty());
  EXPECT_TRUE(Instructions(MainLayer(font, adieresis)).empty());
  manager->PerformUndo();
  EXPECT_EQ(Instructions(MainLayer(font, a)), hintsA);
  EXPECT_EQ(Instructions(MainLayer(font, adieresis)), hintsAdieresis);
  manager->PerformRedo();
  EXPECT_TRUE(Instructions(MainLayer(font, a)).empty());
  EXPECT_TRUE(Instructions(MainLayer(font, adieresis)).empty());
  manager->PerformUndo();
  EXPECT_EQ(Instructions(MainLayer(font, adieresis)), hintsAdieresis);
}

TEST_F(ControllerTest, GlyphLayerRecords) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A");
  TGlyphLayerMaster& layer = MainLayer(font, a);
  const std::vector<uint8_t> original = OutlineBytes(layer);

  // Flags 3: the stored outline comes back and the selection is cleared.
  manager->UndoBeginUpdate("Replace Contours");
  {
    // Names the procedure that will replay the item and returns the item's stream to fill. The
    // order is fixed: flags first, then the layer header, then the data that the flags announce.
    TMemoryStream& record = manager->AddUndoItem(&TTrueTypeFontManager::RestoreGlyphLayerChange);
    WriteBigEndianWord(record, 3);
    manager->WriteHeaderGlyphLayer(record, layer);
    // The outline has to be stored before the move that follows, otherwise the undo would restore
    // the moved one.
    layer.SaveOutlineToStream(record);
  }
  layer.Outline().MoveOutline(0, 50);
  manager->UndoEndUpdate();
  // Selects everything so that the clearing done by the undo can be seen. An already empty
  // selection would pass without it.
  layer.GetSelection().SelectAllElements();
  manager->PerformUndo();
  EXPECT_EQ(OutlineBytes(layer), original);
  EXPECT_TRUE(layer.GetSelection().ElementSelection().Empty());
  manager->PerformRedo();
  EXPECT_NE(OutlineBytes(layer), original);
  manager->PerformUndo();
  EXPECT_EQ(OutlineBytes(layer), original);

  // Bits 16 and 32: undo and redo alternate between the two selections.
  TElementSelection first, second;
  // The two selections hold different elements, 0 and 1, so the index found later tells which of
  // them was applied.
  first.AddSelection(0);
  second.AddSelection(1);
  manager->UndoBeginUpdate("Select");
  {
    TMemoryStream& record = manager->AddUndoItem(&TTrueTypeFontManager::RestoreGlyphLayerChange);
    // The combined flags announce two selections, and they are read in the order written: the
    // first is for undo and the second for redo.
    WriteBigEndianWord(record, kLayerRecordElementSelection | kLayerRecordSecondElementSelection);
    manager->WriteHeaderGlyphLayer(record, layer);
    first.SaveToStream(record);
    second.SaveToStream(record);
  }
  manager->UndoEndUpdate();
  // Reads the first selected element, so the selection must not be empty. It is called only after
  // a replay has set one.
  auto selected = [&] { return layer.GetSelection().ElementSelection().Item(0).ElementIndex; };
  manager->PerformUndo();
  EXPECT_EQ(selected(), 0);
  manager->PerformRedo();
  EXPECT_EQ(selected(), 1);
  manager->PerformUndo();
  EXPECT_EQ(selected(), 0);
}

TEST_F(ControllerTest, ACommandThatRaisesKeepsWhatItRecordedAsOneStep) {
  auto manager = Open(kManagerDejaVu);
  TFontContainer& font = manager->FontContainer();
  const int a = GlyphByName(font, "A");
  const std::vector<uint8_t> hintsA = Instructions(MainLayer(font, a));
  const auto command = [&] {
    // The group is opened outside the try block, so the handler closes only a group that was
    // really opened.
    manager->BeginLayerUndoGroup(MainLayer(font, a), "Edit");
    try {
      throw std::runtime_error("command failed");
    } catch (...) {
      // The group must be closed before the exception goes on, or the font and the history would
      // both stay in an update.
      manager->UndoEndUpdate();
      throw;
    }
  };
  EXPECT_EQ(test::ExceptionMessage(command), "command failed");
  EXPECT_EQ(font.UpdateCount(), 0);
  // Unlike an action that raises inside the runner, whose group is dropped, this group stays. The
  // instructions were already stripped when it opened, and its record is the means of getting them
  // back.
  EXPECT_EQ(manager->UndoRedoRepeat().UndoCount(), 1);
  manager->PerformUndo();
  EXPECT_EQ(Instructions(MainLayer(font, a)), hintsA);
}

}  // namespace
}  // namespace vf
