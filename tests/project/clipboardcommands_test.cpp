// Copying and pasting glyphs through the clipboard: the glyph stream's
// layout, pastes between fonts of other sizes and kinds, the destinations
// of a paste, undo and redo, and clipboard data that cannot be trusted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/stream.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlineelements.h"
#include "project/clipboardaccess.h"
#include "project/fontactionrunner.h"
#include "project/fontreplaystate.h"
#include "support/mapclipboard.h"
#include "variation/fontmasters.h"

namespace vf::test {
namespace {

// Reads four bytes in the machine's own byte order. memcpy is used because the offset need not be
// aligned, and a position whose four bytes do not all fit yields 0, so a short buffer fails the
// expected counts rather than being read past its end.
int32_t ClipInteger(const std::string& aBytes, size_t aAt) {
  int32_t value = 0;
  if (aAt + 4 <= aBytes.size()) std::memcpy(&value, aBytes.data() + aAt, 4);
  return value;
}


class ClipboardCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // The manager's clipboard and hooks are static and outlive one test. The clipboard is a member
    // of this fixture and the error hook captures this, so TearDown has to take both back before
    // the object goes away.
    TTrueTypeFontManager::SetClipboard(&fClipboard);
    TFontDocumentHooks hooks;
    hooks.fShowError = [this](const std::string& m) { fErrors.push_back(m); };
    TTrueTypeFontManager::SetFontDocumentHooks(hooks);
  }
  void TearDown() override {
    TTrueTypeFontManager::SetClipboard(nullptr);
    TTrueTypeFontManager::SetFontDocumentHooks({});
  }
  TMapClipboard fClipboard;
  std::vector<std::string> fErrors;
};

TEST_F(ClipboardCommands, ThreeGlyphsGiveTheNameListAtOffset24AndTablesOfThree) {
  TFontActionRunner source("truetype/dejavu/DejaVuSans.ttf");
  source.Select({source.Glyph("A"), source.Glyph("B"), source.Glyph("C")});
  const TReplayState before = ReplayState(source.Font());
  source.Manager().CopySelectedGlyphs();
  EXPECT_EQ(ReplayDifference(before, ReplayState(source.Font())), "") << "a copy changes nothing";
  EXPECT_EQ(source.UndoCount(), 0);
  const std::string data = fClipboard.Data(kMimeGlyphData);
  // The header is six four-byte integers: the glyph count, the offset of the name list and the
  // offsets of four tables, together 24 bytes. The name list follows directly, hence the 24 at
  // position 4.
  ASSERT_GE(data.size(), 24u);
  EXPECT_EQ(ClipInteger(data, 0), 3);
  EXPECT_EQ(ClipInteger(data, 4), 24);
  EXPECT_EQ(ClipInteger(data, 24), 3);
  for (size_t table = 8; table <= 20; table += 4)
    EXPECT_EQ(ClipInteger(data, static_cast<size_t>(ClipInteger(data, table))), 3) << "table at " << table;
  EXPECT_EQ(fClipboard.Data(kMimeText), "A\nB\nC");
  const std::string identification = fClipboard.Data(kMimeFontIdentification);
  ASSERT_EQ(identification.size(), 11u);
  EXPECT_EQ(ClipInteger(identification, 0), 7);
  // The em size is put together from two bytes, low byte first: 0 and 8 give 8 * 256 = 2048.
  // ClipInteger at position 8 would return 0 here, as it needs 12 bytes and there are 11.
  EXPECT_EQ(static_cast<uint8_t>(identification[8]) | static_cast<uint8_t>(identification[9]) << 8, 2048);
}

TEST_F(ClipboardCommands, GlyphsFromALargerEmScaleAndFindTheirComponentsByName) {
  TFontActionRunner source("truetype/dejavu/DejaVuSans.ttf");
  TFontActionRunner target("");
  target.Font().GlobalMetrics().fUnitsPerEm = 1000;
  const int32_t before = target.Font().Count();
  // Taken after the em size is set directly, so an undo must come back to the font with 1000
  // units.
  const TReplayState empty = ReplayState(target.Font());
  // Resolves each component to a glyph name through the runner's own font. Pasted glyphs need not
  // have the indexes they had in the source, so names are what the two fonts can be compared by.
  const auto partsOf = [](TFontActionRunner& aRunner, const std::string& aName) {
    TOutlineElements& elements =
        aRunner.Font().Items(aRunner.Glyph(aName))->Layers().DefaultMaster()->Outline().Elements();
    std::vector<std::string> parts;
    for (int32_t i = 0; i < elements.Count(); ++i)
      if (const TOutlineComponent* c = elements[i]->AsComponent())
        parts.push_back(aRunner.Font().Items(c->Component().GetGlyph()->GetGlyphIndex())->Name());
    return parts;
  };
  const std::vector<std::string> sourceParts = partsOf(source, "Aacute");
  ASSERT_EQ(sourceParts.size(), 2u);
  std::vector<int> copied{source.Glyph("Aacute")};
  for (const std::string& part : sourceParts) copied.push_back(source.Glyph(part));
  source.Select(copied);
  source.Manager().CopySelectedGlyphs();
  TPasteSpecialChoice choice;
  choice.Destination = TPasteDestination::pdNewGlyphs;
  choice.GlyphProperties = {TGlyphPropertyFlag::gpActiveLayer, TGlyphPropertyFlag::gpfName, TGlyphPropertyFlag::gpType,
                            TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMetrics,
                            TGlyphPropertyFlag::gpAnchors};
  choice.MetricsProperties = {TMetricsPropertyFlag::mpLSB, TMetricsPropertyFlag::mpAW};
  // The callback stands in for the dialog and refers to the local choice, so it is removed again
  // right after the paste. aVariable is false as neither font is variable.
  TTrueTypeFontManager::SetPasteSpecialDialog([&](bool aVariable, TPasteSpecialChoice& aChoice) {
    EXPECT_FALSE(aVariable);
    aChoice = choice;
    return true;
  });
  ASSERT_TRUE(target.Manager().PasteSelectedGlyphs(true));
  TTrueTypeFontManager::SetPasteSpecialDialog({});
  ASSERT_EQ(target.Font().Count(), before + 3);
  const auto check = [&] {
    TGlyphContainer& a = *target.Font().Items(target.Glyph("A"));
    const double width = source.Font().Items(source.Glyph("A"))->Layers().DefaultMaster()->Metrics().ValueAW();
    // The width shrinks with the em size, and 0.51 leaves room for rounding to a whole unit: 1401
    // in the source would scale to 684.08, so a stored 684 passes.
    EXPECT_NEAR(a.Layers().DefaultMaster()->Metrics().ValueAW(), width * 1000 / 2048, 0.51);
    EXPECT_EQ(partsOf(target, "Aacute"), sourceParts);
  };
  check();
  EXPECT_EQ(target.UndoCount(), 1);
  const TReplayState pasted = ReplayState(target.Font());
  // The second round undoes what a redo has built rather than the first paste, so a redo that
  // fails to prepare the next undo is caught.
  for (int round = 0; round < 2; ++round) {
    target.Undo();
    EXPECT_EQ(target.Font().Count(), before);
    EXPECT_EQ(ReplayDifference(empty, ReplayState(target.Font())), "") << "round " << round;
    target.Redo();
    ASSERT_EQ(target.Font().Count(), before + 3);
    check();
    EXPECT_EQ(ReplayDifference(pasted, ReplayState(target.Font())), "") << "round " << round;
  }
}

TEST_F(ClipboardCommands, DestinationsChooseTheTargetGlyphs) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Copied;
    std::vector<int> Selected;  // positions from the glyph of "a"
    std::vector<int> Overwritten;
  };
  // With fewer selected glyphs than copied ones the paste runs on through the following glyphs, so
  // one start at 0 fills 0, 1 and 2. With more, it stops when the copies run out: of five, the
  // first three are used. A single copied glyph goes to each selected one.
  const TCase cases[] = {
      {"three onto one", {"A", "B", "C"}, {0}, {0, 1, 2}},
      {"three onto five", {"A", "B", "C"}, {0, 2, 4, 6, 8}, {0, 2, 4}},
      {"one onto four", {"A"}, {0, 1, 2, 3}, {0, 1, 2, 3}},
  };
  for (const TCase& c : cases) {
    TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
    std::vector<int> copied;
    for (const std::string& name : c.Copied) copied.push_back(font.Glyph(name));
    font.Select(copied);
    font.Manager().CopySelectedGlyphs();
    font.Font().Items(0)->SetName(font.Font().Items(0)->Name());  // nothing recorded
    const int first = font.Glyph("a");
    std::vector<int> selected, overwritten;
    for (int at : c.Selected) selected.push_back(first + at);
    for (int at : c.Overwritten) overwritten.push_back(first + at);
    font.Select(selected);
    std::vector<double> widths;
    for (int g : overwritten) widths.push_back(font.Font().Items(g)->Layers().DefaultMaster()->Metrics().ValueAW());
    ASSERT_TRUE(font.Manager().PasteSelectedGlyphs(false)) << c.Name;
    EXPECT_EQ(font.Manager().SelectedGlyphList().Indexes(), std::vector<int32_t>(overwritten.begin(), overwritten.end()))
        << c.Name;
    for (size_t i = 0; i < overwritten.size(); ++i) {
      const std::string& from = c.Copied[c.Copied.size() == 1 ? 0 : i];
      EXPECT_EQ(font.Font().Items(overwritten[i])->Layers().DefaultMaster()->Metrics().ValueAW(),
                font.Font().Items(font.Glyph(from))->Layers().DefaultMaster()->Metrics().ValueAW())
          << c.Name << " " << i;
    }
    font.Undo();
    for (size_t i = 0; i < overwritten.size(); ++i)
      EXPECT_EQ(font.Font().Items(overwritten[i])->Layers().DefaultMaster()->Metrics().ValueAW(), widths[i])
          << c.Name << " " << i;
  }
}

TEST_F(ClipboardCommands, SameNameDestinationsSkipOrAppendAMissingName) {
  for (const TPasteDestination destination :
       {TPasteDestination::pdGlyphsSameName, TPasteDestination::pdGlyphsSameNameAndNonMatching}) {
    TFontActionRunner source("truetype/dejavu/DejaVuSans.ttf");
    TFontActionRunner target("truetype/dejavu/DejaVuSans.ttf");
    // Renaming leaves the target without a glyph called B, while A still matches. The count and
    // state below are taken after it, so the undo must keep the new name.
    target.Font().Items(target.Glyph("B"))->SetName("B.renamed");
    const int32_t before = target.Font().Count();
    const TReplayState original = ReplayState(target.Font());
    source.Select({source.Glyph("A"), source.Glyph("B")});
    source.Manager().CopySelectedGlyphs();
    TPasteSpecialChoice choice;
    choice.Destination = destination;
    choice.GlyphProperties = {TGlyphPropertyFlag::gpActiveLayer, TGlyphPropertyFlag::gpfName,
                              TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMetrics};
    TMemoryStream data;
    const std::string bytes = fClipboard.Data(kMimeGlyphData);
    data.WriteBuffer(bytes.data(), bytes.size());
    ASSERT_TRUE(target.Manager().ActionFontGlyphsFromStream("Paste", data, false, 1.0, choice));
    const bool append = destination == TPasteDestination::pdGlyphsSameNameAndNonMatching;
    // A lands on the glyph of its name in both rounds. B is skipped by the first destination and
    // appended by the second, which gives before + 0 or before + 1, and the name B exists
    // afterwards in the second round only.
    EXPECT_EQ(target.Font().Count(), before + (append ? 1 : 0));
    EXPECT_EQ(target.Font().GlyphIndexByName("B") >= 0, append);
    target.Undo();
    EXPECT_EQ(target.Font().Count(), before);
    EXPECT_EQ(ReplayDifference(original, ReplayState(target.Font())), "");
  }
}

TEST_F(ClipboardCommands, AVariablePasteAddsTheMissingMasterAndUndoRemovesIt) {
  TFontActionRunner source("truetype/inter-vf/Inter-roman.var.ttf");
  TFontActionRunner target("truetype/inter-vf/Inter-roman.var.ttf");
  TFontMasters& masters = target.Font().FontMasters();
  ASSERT_GT(masters.Count(), 1);
  // Picks the last master, or the one before it when the last is the default, which must stay. The
  // check for more than one master keeps the index from falling below 0.
  int removed = masters.Count() - 1;
  if (&masters[removed] == masters.DefaultMaster()) --removed;
  // Deleted as the master commands delete one: the axes follow the masters
  // that remain.
  target.Font().DeleteMaster(removed);
  target.Font().MastersChanged();
  const int count = masters.Count();
  const TReplayState before = ReplayState(target.Font());
  TGlyphContainer* letter = nullptr;
  ASSERT_TRUE(source.Font().GlyphByCodepoint(U'A', letter));
  source.Select({letter->GlyphIndex()});
  source.Manager().CopySelectedGlyphs();
  TPasteSpecialChoice choice;
  choice.Destination = TPasteDestination::pdGlyphsSameName;
  // gpAllLayers, unlike the gpActiveLayer of the other choices, takes the layers of the other
  // masters along, including the one for the master that the target lacks.
  choice.GlyphProperties = {TGlyphPropertyFlag::gpAllLayers, TGlyphPropertyFlag::gpOutline,
                            TGlyphPropertyFlag::gpMetrics, TGlyphPropertyFlag::gpAnchors};
  TTrueTypeFontManager::SetPasteSpecialDialog([&](bool aVariable, TPasteSpecialChoice& aChoice) {
    EXPECT_TRUE(aVariable);
    aChoice = choice;
    return true;
  });
  ASSERT_TRUE(target.Manager().PasteSelectedGlyphs(true));
  TTrueTypeFontManager::SetPasteSpecialDialog({});
  EXPECT_EQ(masters.Count(), count + 1);
  const TReplayState pasted = ReplayState(target.Font());
  target.Undo();
  EXPECT_EQ(masters.Count(), count);
  EXPECT_EQ(ReplayDifference(before, ReplayState(target.Font())), "");
  target.Redo();
  EXPECT_EQ(masters.Count(), count + 1);
  EXPECT_EQ(ReplayDifference(pasted, ReplayState(target.Font())), "");
}

TEST_F(ClipboardCommands, UntrustedClipboardDataIsRefusedWithoutAStep) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  font.Select({font.Glyph("A"), font.Glyph("B"), font.Glyph("C")});
  font.Manager().CopySelectedGlyphs();
  const std::map<std::string, std::string> good = fClipboard.fData;
  const auto patched = [&](const char* aMime, size_t aAt, int32_t aValue) {
    std::map<std::string, std::string> data = good;
    std::memcpy(data[aMime].data() + aAt, &aValue, 4);
    return data;
  };
  struct TCase {
    const char* Name;
    std::map<std::string, std::string> Data;
    const char* Message;
  };
  const char* invalid = "The clipboard contains invalid data.";
  const char* unsupported = "The clipboard contains data that is not supported with this version.";
  std::map<std::string, std::string> noIdentification = good;
  noIdentification.erase(kMimeFontIdentification);
  std::map<std::string, std::string> truncated = good;
  // Forty bytes keep the 24-byte header whole and leave 16 for the name list and the tables.
  truncated[kMimeGlyphData].resize(40);
  // The positions follow the layout tested above: 0 is the glyph count, 4 the name list's offset,
  // 8 the first table's offset. The table case goes to that offset and changes the count there
  // from 3 to 4, so it no longer agrees with the header. Identification version 8 is one above the
  // 7 that a copy writes, and it is the one case with the other message.
  const TCase cases[] = {
      {"no identification", noIdentification, invalid},
      {"identification version 8", patched(kMimeFontIdentification, 0, 8), unsupported},
      {"name list past the end", patched(kMimeGlyphData, 4, 1 << 28), invalid},
      {"glyph count too large", patched(kMimeGlyphData, 0, 1 << 20), invalid},
      {"table count off", patched(kMimeGlyphData, static_cast<size_t>(ClipInteger(good.at(kMimeGlyphData), 8)), 4),
       invalid},
      {"truncated glyph data", truncated, invalid},
  };
  const TReplayState before = ReplayState(font.Font());
  for (const TCase& c : cases) {
    fClipboard.fData = c.Data;
    fErrors.clear();
    EXPECT_FALSE(font.Manager().PasteSelectedGlyphs(false)) << c.Name;
    EXPECT_EQ(fErrors, std::vector<std::string>{c.Message}) << c.Name;
    EXPECT_EQ(font.UndoCount(), 0) << c.Name;
    EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "") << c.Name;
  }
}

TEST_F(ClipboardCommands, AClipboardHeldElsewhereRaisesAfterTheRetriesAndTheNamesStay) {
  TFontActionRunner font("truetype/dejavu/DejaVuSans.ttf");
  font.Font().Items(font.Glyph("A"))->SetName("B");  // a duplicate the copy renames for the stream only
  font.Select({font.Glyph("B")});
  // Taken with the duplicate name in place: if the copy gave up without putting its temporary name
  // back, the comparison at the end would show it.
  const TReplayState before = ReplayState(font.Font());
  // From here the clipboard refuses to open, so the copy goes through its retries before it
  // raises. The steady clock measures that wait, and a change of the system time cannot disturb
  // it; at least 1.4 seconds must pass.
  fClipboard.fOpenable = false;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(font.Manager().CopySelectedGlyphs(), std::exception);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
  EXPECT_EQ(ReplayDifference(before, ReplayState(font.Font())), "");
  // The clipboard could not be opened, so nothing, not even part of the glyph data, may have been
  // stored.
  EXPECT_TRUE(fClipboard.fData.empty());
}

}  // namespace
}  // namespace vf::test
