/*
 * Checks how a font model is created, changed, cleared and copied, mostly through the events its
 * listeners hear. TFontFixture builds a font of named glyphs and registers its TRecorder last, so
 * the log starts empty. A test then opens an update bracket, changes glyphs and compares the log
 * once the outermost EndUpdate has dispatched. That dispatch also carries out deletions and resets
 * the glyph states, so results are read after it. The remaining tests cover layer lists made on
 * demand, copying between fonts and the code points that character lists leave on glyphs.
 */
#include "font/fontcontainer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fonteventmanager.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "layout/featuresetanchors.h"
#include "layout/opentypefeatureset.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Records every event as a line: the listener's tag, the event, and the
// glyph indexes or change kinds it carried.
class TRecorder : public IFontContainerEventListener {
public:
  // The log is held by reference, so several recorders can share one and show the order in which
  // they were called. It has to outlive them.
  TRecorder(std::vector<std::string>& aLog, std::string aTag) : fLog(aLog), fTag(std::move(aTag)) {}
  void BeginDispatch(TFontContainerEventManager&) override { Note("Begin"); }
  void EndDispatch(TFontContainerEventManager&) override { Note("End"); }
  void FontChanged(TFontContainerEventManager&, TFontChangeStates aStates) override {
    Note("Font " + std::to_string(aStates.Bits()));
    // Thrown after the line is logged, so the log still shows the event that failed.
    if (fRaise) throw std::runtime_error("listener failed");
  }
  void GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Inserted", g); }
  void GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Changed", g); }
  void GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList& g) override { Note("Deleted", g); }
  void GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList& g) override {
    Note("Properties", g);
  }
  void GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList& g) override {
    Note("Selection", g);
  }
  void GlyphSyncSelection(TFontContainerEventManager&) override { Note("Sync"); }

  // Makes FontChanged throw. The other events never do, so a test has to cause a font change as
  // well.
  bool fRaise = false;

private:
  void Note(const std::string& aEvent) { fLog.push_back(fTag + aEvent); }
  void Note(const std::string& aEvent, const TGlyphContainerList& aGlyphs) {
    std::string line = fTag + aEvent;
    // Reads the names during the dispatch, when glyphs being deleted must still exist. A glyph
    // without a name leaves just the space, as in "Inserted ".
    for (const TGlyphContainer* g : aGlyphs) line += " " + g->fName;
    fLog.push_back(line);
  }
  std::vector<std::string>& fLog;
  std::string fTag;
};

// The raw mask, in the form in which the recorder prints it.
constexpr uint64_t Bits(std::initializer_list<TFontChangeState> aStates) { return TFontChangeStates(aStates).Bits(); }

// A font of aCount glyphs named g0, g1, ... and a recording listener; the
// bracket that made it has been dispatched already.
struct TFontFixture {
  // Init already makes two glyphs, so a smaller count still gives two. Their names .notdef and
  // space are replaced by g0 and g1.
  explicit TFontFixture(int aCount) {
    Font.Init(false, 8);
    Font.BeginUpdate();
    while (Font.Count() < aCount) Font.AddGlyph();
    for (int i = 0; i < Font.Count(); ++i) Font.Items(i)->SetName("g" + std::to_string(i));
    Font.EndUpdate();
    Font.AddListener(&Recorder);
  }
  // Members are destroyed in reverse order, the recorder before the font, so the font must not
  // keep a pointer to it.
  ~TFontFixture() { Font.RemoveListener(&Recorder); }
  TFontContainer Font;
  std::vector<std::string> Log;
  TRecorder Recorder{Log, ""};
};

TEST(FontContainer, CreatedEmpty) {
  TFontContainer font;
  EXPECT_EQ(font.Count(), 0);
  EXPECT_EQ(font.FontMasters().Count(), 0);
  // A font gets its first master from Init, so until then callers have to expect null here.
  EXPECT_EQ(font.DefaultMaster(), nullptr);
  EXPECT_EQ(font.Palettes().Count(), 0);
  EXPECT_FALSE(font.IsVariable());
  EXPECT_TRUE(font.AutoUpdateLinkedMetrics());
  // The feature set sees this font through every one of its links.
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  EXPECT_EQ(set.fFontContainer, &font);
  EXPECT_EQ(set.fLayoutFont, &font.LayoutFont());
  EXPECT_EQ(set.fValueFont, &font.ValueFont());
  ASSERT_NE(set.fAnchors, nullptr);
  EXPECT_TRUE(set.fAnchors->IsEmpty());
}

TEST(FontContainer, InitMakesTheNewFont) {
  for (bool symbol : {false, true}) {
    SCOPED_TRACE(symbol ? "symbol" : "Unicode");
    TFontContainer font;
    // The second argument ends up as the embedding value of the metrics, checked below.
    font.Init(symbol, 4);
    ASSERT_EQ(font.Count(), 2);
    EXPECT_EQ(font.Items(0)->Name(), ".notdef");
    EXPECT_EQ(font.Items(1)->Name(), "space");
    EXPECT_TRUE(font.Items(0)->MainOutline()->GetHasOutlines());
    EXPECT_EQ(font.Items(1)->DefaultMetrics()->IntValueAW(), 550);
    EXPECT_EQ(font.FontMasters().Count(), 1);
    EXPECT_NE(font.DefaultMaster(), nullptr);
    EXPECT_EQ(font.VarInstances().Count(), 1);
    EXPECT_EQ(font.VarInstances()[0].NameTypographicSubfamily().GetDefaultName(), "Regular");
    const TGlobalMetrics& m = font.GlobalMetrics();
    EXPECT_EQ(m.fUnitsPerEm, 2048);
    EXPECT_EQ(m.fFontEmbedding, 4);
    EXPECT_EQ(m.fFontName.GetDefaultName(), "New Font");
    EXPECT_EQ(m.fFontRevision.ToDouble(), 1.0);
    EXPECT_GT(m.fCreated, 3'700'000'000);  // after 2021 in seconds since 1904
    ASSERT_EQ(font.GaspRanges().Count(), 1);
    EXPECT_EQ(font.GaspRanges()[0].RangeMaxPPEM, 65535);
    EXPECT_EQ(font.GaspRanges()[0].RangeGaspBehavior, 10);
    // The default master's metrics repeat the upper limit of the single gasp range.
    EXPECT_EQ(font.DefaultMaster()->Metrics().f_gsp0, 65535);
    EXPECT_FALSE(font.IsUpdating());
    EXPECT_EQ(font.Items(1)->States(), TGlyphContainerStates{});

    // A symbol font maps its space from the private-use code point alone; a Unicode font maps both
    // the space and the no-break space to glyph 1.
    const std::vector<int32_t> expected = symbol ? std::vector<int32_t>{0xF020} : std::vector<int32_t>{0x20, 0xA0};
    ASSERT_EQ(font.Characters().Count(), static_cast<int>(expected.size()));
    for (int32_t cp : expected) EXPECT_EQ(font.GlyphIndexByCodepoint(cp), 1);
    // Bit 31 marks the symbol character set, and the PANOSE family type differs to match.
    EXPECT_EQ(m.fCodePageRange1, symbol ? 0x80000000u : 0u);
    EXPECT_EQ(font.VarInstances()[0].Panose().FamilyType, symbol ? 5 : 2);
  }
}

TEST(FontContainer, ClearAllKeepsIdentityMetricsAndSymbolFlag) {
  TFontContainer font;
  // Made as a symbol font so that the flag has something to lose in ClearAll.
  font.Init(true, 8);
  const uint32_t id = font.FontId();
  font.BeginUpdate();
  font.ClearAll();
  font.EndUpdate();
  EXPECT_EQ(font.Count(), 0);
  EXPECT_EQ(font.Characters().Count(), 0);
  EXPECT_EQ(font.FontMasters().Count(), 0);
  EXPECT_EQ(font.FontId(), id);
  EXPECT_TRUE(font.IsSymbol());
  EXPECT_EQ(font.GlobalMetrics().fUnitsPerEm, 2048);
}

// --- update bracket and events

TEST(FontContainer, ListenersHearLastRegisteredFirstOncePerBracket) {
  TFontFixture f(3);
  std::vector<std::string>& log = f.Log;
  TRecorder b(log, "B:"), c(log, "C:");
  f.Font.AddListener(&b);
  f.Font.AddListener(&c);
  // The inner pair only changes the depth of the bracket, and the changes collect until the outer
  // one ends.
  f.Font.BeginUpdate();
  f.Font.BeginUpdate();
  f.Font.Items(1)->SetName("one");
  f.Font.MastersChanged();
  f.Font.EndUpdate();
  EXPECT_TRUE(log.empty());  // only the outermost end dispatches
  f.Font.EndUpdate();
  // Both kinds of change arrive in one event with a merged mask, not in one event each.
  const std::string font = "Font " + std::to_string(Bits({TFontChangeState::fsSettings, TFontChangeState::fsMasters}));
  // An event reaches the three listeners before the next one begins. C was registered last and
  // comes first; the fixture's recorder, registered first, comes last.
  EXPECT_EQ(log, (std::vector<std::string>{"C:Begin", "B:Begin", "Begin", "C:" + font, "B:" + font, font,
                                           "C:Properties one", "B:Properties one", "Properties one", "C:End",
                                           "B:End", "End"}));
  // These recorders are destroyed before the fixture's font, so they have to leave its listener
  // list here.
  f.Font.RemoveListener(&b);
  f.Font.RemoveListener(&c);
}

TEST(FontContainer, EmptyBracketDispatchesOnlyItsFrame) {
  TFontFixture f(2);
  f.Font.BeginUpdate();
  f.Font.EndUpdate();
  // Begin and End are sent even when nothing changed, so a listener cannot take them as a sign of
  // a change.
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", "End"}));
  f.Log.clear();
  f.Font.BeginUpdate();
  f.Font.Items(0)->SetName("quiet");
  // Ends the bracket without any event, the frame included. The change is still settled: the
  // glyph's states are cleared and a later bracket will not report it.
  f.Font.EndUpdate(false);
  EXPECT_TRUE(f.Log.empty());
  EXPECT_EQ(f.Font.Items(0)->States(), TGlyphContainerStates{});
  EXPECT_FALSE(f.Font.IsUpdating());
}

TEST(FontContainer, DeletedGlyphsLeaveRenumberedAndReportedLastFirst) {
  TFontFixture f(10);
  f.Font.BeginUpdate();
  f.Font.AddCharacter('A', 3);
  f.Font.EndUpdate();
  f.Log.clear();

  f.Font.BeginUpdate();
  // Marking does not remove the glyph yet, so index 7 on the next line still means g7.
  f.Font.Items(3)->MarkForDeletion();
  f.Font.Items(7)->MarkForDeletion();
  f.Font.EndUpdate();
  ASSERT_EQ(f.Font.Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.Font.Items(i)->GlyphIndex(), i);
  // One removed glyph lies before g4, so it moves from 4 to 3; two lie before g9, so it moves from
  // 9 to 7.
  EXPECT_EQ(f.Font.Items(3)->Name(), "g4");
  EXPECT_EQ(f.Font.Items(7)->Name(), "g9");
  // The removal adds no fsIndexes; the character of the deleted glyph went with it.
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", "Deleted g7 g3", "End"}));
  EXPECT_EQ(f.Font.GlyphIndexByCodepoint('A'), -1);
  TGlyphContainer* g = nullptr;
  EXPECT_FALSE(f.Font.GlyphByName("g7", g));
}

TEST(FontContainer, NewGlyphIsReportedOnlyAsInserted) {
  TFontFixture f(2);
  f.Font.BeginUpdate();
  TGlyphContainer* added = f.Font.AddGlyph();
  added->SetName("new");
  // A name and an outline change on a glyph that is itself new add neither a Properties nor a
  // Changed line.
  added->Layers().DefaultMaster()->MarkOutlineChanged();
  f.Font.Items(0)->AnchorsChanged();
  f.Font.ForceSyncSelection();
  f.Font.EndUpdate();
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", "Inserted new", "Changed g0", "Sync", "End"}));
}

// A glyph's layer list is made on first use. The update bracket's walks over
// every glyph (states, dependencies, linked metrics, attachment) only ask: a
// glyph nothing gave a layer keeps none and is reported by its own states. A
// list made later takes its master as one made with the glyph, and the glyph's
// project form, written and read back, is the same.
TEST(FontContainer, LayerListsAreMadeOnFirstUse) {
  TFontFixture f(2);
  TGlyphContainer* bare = nullptr;
  f.Font.BeginUpdate();
  // The false argument makes the glyph without a layer list, whereas AddGlyph makes one at once.
  bare = f.Font.Insert(f.Font.Count(), std::make_unique<TGlyphContainer>(&f.Font, false));
  bare->SetName("bare");
  f.Font.Items(0)->Layers().DefaultMaster()->MarkOutlineChanged();
  f.Font.EndUpdate();
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", "Inserted bare", "Changed g0", "End"}));
  // LayersIfMade asks without creating. Layers() would make the list and spoil the check, so the
  // test avoids it on this glyph up to this point.
  EXPECT_EQ(bare->LayersIfMade(), nullptr);
  EXPECT_FALSE(f.Font.HasDependancy(1));
  f.Log.clear();
  f.Font.BeginUpdate();
  bare->MarkChanged();
  f.Font.EndUpdate();
  EXPECT_EQ(bare->LayersIfMade(), nullptr);
  // The states are reset even though the glyph has no layers to walk through.
  EXPECT_EQ(bare->States(), TGlyphContainerStates{});

  TGlyphContainer* eager = f.Font.AddGlyph();
  ASSERT_NE(eager->LayersIfMade(), nullptr);
  f.Font.BeginUpdate();
  // Gives the late list the same master that AddGlyph gave the other glyph, so that the two can be
  // compared.
  bare->Layers().AddMaster(f.Font.DefaultMaster());
  // Both glyphs get the same name, width and component, because the saved forms are compared byte
  // by byte.
  for (TGlyphContainer* g : {bare, eager}) {
    g->SetName("same");
    g->DefaultMetrics()->InitAW(600);
    // The component refers to glyph 0, which is what makes HasDependancy(0) true below.
    g->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component().SetGlyph(f.Font.Items(0));
    g->Layers().DefaultMaster()->Outline().Changed();
  }
  f.Font.EndUpdate();
  // Copies the bytes out before the local stream and its memory are gone.
  const auto form = [](TGlyphContainer& aGlyph) {
    TMemoryStream stream;
    aGlyph.SaveGlyphToStreamVX14(stream);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(bytes, bytes + stream.Size());
  };
  EXPECT_EQ(bare->Layers().Count(), 1);
  EXPECT_TRUE(f.Font.HasDependancy(0));
  EXPECT_EQ(form(*bare), form(*eager));

  // Read into a glyph without a list, the project form makes it.
  TMemoryStream stream;
  eager->SaveGlyphToStreamVX14(stream);
  TGlyphContainer* read = nullptr;
  f.Font.BeginUpdate();
  read = f.Font.Insert(f.Font.Count(), std::make_unique<TGlyphContainer>(&f.Font, false));
  // Saving left the position at the end, so the stream is rewound before reading.
  stream.SetPosition(0);
  read->LoadGlyphFromStreamVX14(stream, cGlyphRecordVersion);
  f.Font.EndUpdate();
  ASSERT_NE(read->LayersIfMade(), nullptr);
  EXPECT_EQ(form(*read), form(*eager));
}

TEST(FontContainer, GlyphIndexesChangedOutsideABracketDispatchesAtOnce) {
  TFontFixture f(2);
  // No bracket is open, so the call dispatches by itself. Unlike a deletion, an insertion reports
  // fsIndexes, and g0 moves from 0 to 1.
  f.Font.InsertGlyph(0);
  const std::string indexes = "Font " + std::to_string(Bits({TFontChangeState::fsIndexes}));
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", indexes, "Inserted ", "End"}));
  EXPECT_EQ(f.Font.Items(1)->GlyphIndex(), 1);
  EXPECT_EQ(f.Font.Items(1)->Name(), "g0");
}

TEST(FontContainer, RaisingListenerLeavesTheFontIdle) {
  TFontFixture f(4);
  f.Recorder.fRaise = true;
  f.Font.BeginUpdate();
  f.Font.Items(2)->MarkForDeletion();
  f.Font.Items(1)->SetName("renamed");
  // Causes the FontChanged event, the one in which the recorder throws.
  f.Font.FontSettingsChanged();
  EXPECT_THROW(f.Font.EndUpdate(), std::runtime_error);
  EXPECT_FALSE(f.Font.IsUpdating());
  EXPECT_EQ(f.Font.UpdateCount(), 0);
  // The deletion is complete despite the exception. Glyph 1 lies before the removed glyph 2 and
  // keeps its index for the next check.
  EXPECT_EQ(f.Font.Count(), 3);
  EXPECT_EQ(f.Font.Items(1)->States(), TGlyphContainerStates{});
  EXPECT_EQ(f.Log.back(), "End");  // the frame still closed
  EXPECT_FALSE(f.Font.Events().IsDispatching());

  // The next bracket works and carries nothing over.
  f.Recorder.fRaise = false;
  f.Log.clear();
  f.Font.BeginUpdate();
  f.Font.EndUpdate();
  EXPECT_EQ(f.Log, (std::vector<std::string>{"Begin", "End"}));
}

TEST(FontContainer, UnpairedEndUpdateIsIgnored) {
  TFontFixture f(2);
  // A surplus end must not push the depth below zero, or the next bracket would not be counted as
  // the outermost one. The same goes for the dispatch frame on the next line.
  f.Font.EndUpdate();
  f.Font.Events().EndDispatch();
  EXPECT_TRUE(f.Log.empty());
  EXPECT_FALSE(f.Font.IsUpdating());
  f.Font.BeginUpdate();
  f.Font.FontOptionsChanged();
  f.Font.EndUpdate();
  // Begin, one font event and End.
  EXPECT_EQ(f.Log.size(), 3u);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(FontContainer, CopyKeepsIdentityGlyphsCharactersAndColour) {
  TFontContainer source;
  source.Init(false, 8);
  source.BeginUpdate();
  // Becomes glyph 2, behind .notdef and space; the colour glyph is 3.
  TGlyphContainer* a = source.AddCharacterEx(0x41);
  a->SetName("A");
  TGlyphContainer* color = source.AddGlyph();
  color->SetName("A.color");
  source.Palettes().Add().Add(0xFF112233);
  color->ColorGlyphs().Add(a, 0);
  source.EndUpdate();

  TFontContainer copy;
  std::vector<std::string> log;
  TRecorder recorder(log, "");
  copy.AddListener(&recorder);
  // The recorder listens on the receiving font throughout, and its empty log shows that a copy is
  // not announced as a change.
  copy.AssignVX14(source);
  copy.RemoveListener(&recorder);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(copy.FontId(), source.FontId());
  ASSERT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.Items(2)->Name(), "A");
  EXPECT_EQ(copy.GlyphIndexByCodepoint(0x41), 2);
  EXPECT_EQ(copy.GlyphIndexByCodepoint(0xA0), 1);
  EXPECT_EQ(copy.FontMasters().Count(), 1);
  ASSERT_EQ(copy.Items(3)->ColorGlyphs().Count(), 1);
  // The links have to lead to the copy's own glyph and, below, its own master. Pointers into the
  // source would dangle once that font is gone.
  EXPECT_EQ(copy.Items(3)->ColorGlyphs().Items(0).fGlyph, copy.Items(2));
  EXPECT_EQ(copy.Items(0)->Layers().DefaultMaster()->Master(), copy.DefaultMaster());
  EXPECT_TRUE(copy.Items(0)->MainOutline()->GetHasOutlines());
  EXPECT_EQ(copy.Palettes()[0].GetColor(0), 0xFF112233u);
  EXPECT_EQ(copy.Items(2)->States(), TGlyphContainerStates{});
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// Clearing a character map takes off the glyphs exactly the code points of
// its entries, duplicates counted, and leaves those of another list's
// entries on the same glyphs.
TEST(FontContainer, ClearingACharacterMapTakesItsCodePointsOffTheGlyphs) {
  TFontContainer font;
  for (int g = 0; g < 3; ++g) font.AddGlyph();
  // A second list on the same font: its entries put code points on the same glyphs as the font's
  // own map.
  TCharacterList other(&font);
  other.Add(0x41, 1);
  const std::pair<int32_t, int32_t> entries[] = {{0x42, 1}, {0x41, 1}, {0x41, 1}, {0x43, 2}};
  for (const auto& [codepoint, glyph] : entries) font.Characters().Add(codepoint, glyph);
  // The other list's 0x41 was added first, then the font's entries for glyph 1 in their order,
  // with the duplicate kept.
  EXPECT_EQ(font[1]->CodePoints().Items(), (std::vector<int32_t>{0x41, 0x42, 0x41, 0x41}));
  // Takes off one 0x42 and two of the three 0x41, one for each entry of this map, so the code
  // point of the other list is left.
  font.Characters().Clear();
  EXPECT_EQ(font.Characters().Count(), 0);
  EXPECT_EQ(font[1]->CodePoints().Items(), (std::vector<int32_t>{0x41}));
  EXPECT_TRUE(font[2]->CodePoints().Empty());
  other.Clear();
  EXPECT_TRUE(font[1]->CodePoints().Empty());
}

}  // namespace
}  // namespace vf
