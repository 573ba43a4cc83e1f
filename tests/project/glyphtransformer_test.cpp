// The glyph transformer hand-over with a fake wizard and worker that records
// as the real one does: a run that appends glyphs is one step that undoes
// and redoes with its selections, and a cancelled or aborted run leaves the
// font as it was and no step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/namerecords.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/integerlist.h"
#include "foundation/progressthread.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/transformrecord.h"
#include "project/truetypefontmanager.h"
#include "support/undostep.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// The record the worker writes before it changes anything: every layer of
// master 0 of the listed glyphs, the added glyphs as the font's last ones,
// no characters.
void WriteTransformerTestRecord(TFontContainer& aFont, const TIntegerList& aGlyphs, int32_t aAddedCount,
                                const TSelectedGlyphList& aBefore, const TSelectedGlyphList& aAfter,
                                TStream& aStream) {
  TTransformRecordHeader header;
  // Room for the header is skipped first, because its offsets are known only once the sections
  // behind it are written.
  aStream.SetPosition(cTransformHeaderSize);
  const TIntegerList masters{0};
  header.Masters = static_cast<int32_t>(aStream.Position());
  masters.SaveToStream(aStream);
  aFont.FontMasters()[0].SaveToUndoStream(aStream);
  // The style names follow the master's data directly, with no count written here in front of
  // them.
  for (int i = 0; i < aFont.VarInstances().Count(); ++i) aFont.VarInstances()[i].StyleName().SaveToStream(aStream);
  header.Glyphs = static_cast<int32_t>(aStream.Position());
  aGlyphs.SaveToStream(aStream);
  header.AddedCount = aAddedCount;
  header.GlyphData = static_cast<int32_t>(aStream.Position());
  for (int i = 0; i < aGlyphs.Count(); ++i) {
    TGlyphContainer& glyph = *aFont.Items(aGlyphs[i]);
    // Each glyph entry is its index, its auto-attach flag, its layers of master 0 and its anchors,
    // in this order. The glyph list written above tells which entries follow.
    WriteInteger(aStream, aGlyphs[i]);
    WriteBoolean(aStream, glyph.GetAutoAttach());
    for (int32_t l = 0; l < glyph.Layers().Count(); ++l)
      if (aFont.MasterIndex(glyph.Layers().Items(l).Master()) == 0) glyph.Layers().Items(l).SaveToStreamVX14(aStream);
    aFont.GlyphAnchors().SaveToUniversalStream(aStream, &glyph);
  }
  // Both selections are stored, each at its own offset: A is the one before the run and B the one
  // after it.
  header.SelectionA = static_cast<int32_t>(aStream.Position());
  aBefore.SaveToStream(aStream);
  header.SelectionB = static_cast<int32_t>(aStream.Position());
  aAfter.SaveToStream(aStream);
  header.Added = aAddedCount > 0;
  // With all offsets filled in, the header goes into the space kept at the start. The position
  // then returns to the end, so that later writes do not overwrite the record.
  aStream.SetPosition(0);
  WriteTransformHeader(aStream, header);
  aStream.Seek(0, TSeekOrigin::soEnd);
}

double TransformerTestAdvance(TFontContainer& aFont, int32_t aGlyph) {
  return aFont.Items(aGlyph)->Layers().DefaultMaster()->Metrics().ValueAW();
}

// Widens glyph 1 and appends two glyphs, which end up selected.
class TTransformerTestWorker : public TProgressThreadEx {
public:
  // The font and the job are held by reference and must outlive the worker.
  TTransformerTestWorker(TFontContainer& aFont, TTransformationJob& aJob, bool aAbort)
      : fFont(aFont), fJob(aJob), fAbort(aAbort) {}
  // The thread is stopped here, in the most derived destructor, because Perform uses this class's
  // members and they are gone by the time a base destructor runs.
  ~TTransformerTestWorker() override { TerminateAndWait(); }
  void Perform() override {
    TSelectedGlyphList after;
    // Count is read before anything is added, so it is the index the first new glyph will get.
    // With 4 glyphs, 4 and 5 are selected.
    after.SetSelected(fFont.Count(), true);
    after.SetSelected(fFont.Count() + 1, true);
    // The record must come before the changes, since it saves glyph 1 and the job's selection as
    // they are now.
    WriteTransformerTestRecord(fFont, TIntegerList{1}, 2, *fJob.SelectedGlyphList, after, *fJob.Stream);
    fFont.BeginUpdate();
    fFont.Items(1)->Layers().DefaultMaster()->Metrics().InitAW(777);
    for (const char* name : {"added.one", "added.two"}) {
      TGlyphContainer* glyph = fFont.AddGlyph();
      glyph->SetName(name);
      glyph->Layers().DefaultMaster()->Metrics().InitAW(321);
    }
    fFont.EndUpdate();
    // The job's list is replaced only after the record has stored its old contents.
    fJob.SelectedGlyphList->Assign(after);
    // The abort comes last, when the font and the selection are already changed and the record is
    // written, so the caller has a full run to take back.
    if (fAbort) Abort();
  }

private:
  TFontContainer& fFont;
  TTransformationJob& fJob;
  bool fAbort;
};

// Stands in for the wizard and the worker factory. The flags are set by the test before Transform,
// and fWorkers counts how many threads were asked for.
class TTransformerTestTools : public TFontTools {
public:
  bool fAnswerOK = true;
  bool fAbort = false;
  int fWorkers = 0;
  // The job is filled in even when the answer is a cancel, so the return value alone decides
  // whether the run goes on.
  bool ShowTransformForm(TFontContainer&, int32_t, TTransformationJob& aJob) override {
    aJob.TransformProgram = "<transform/>";
    aJob.UseRangeSelection = true;
    return fAnswerOK;
  }
  std::unique_ptr<TProgressThreadEx> NewTransformationThread(TTrueTypeFontManager& aManager,
                                                             TTransformationJob& aJob) override {
    ++fWorkers;
    return TThreadEx::New<TTransformerTestWorker>(aManager.FontContainer(), aJob, fAbort);
  }
};

// Gives each test a manager whose font has named glyphs, with 1 and 2 selected, and the fake tools
// in place of the installed ones. The two Expect helpers describe the states on either side of a
// run.
class GlyphTransformerTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto tools = std::make_unique<TTransformerTestTools>();
    // The raw pointer is taken before ownership moves to SetFontTools, which hands back the
    // previous tools for TearDown.
    fTools = tools.get();
    fSavedTools = SetFontTools(std::move(tools));
    fManager = std::make_unique<TTrueTypeFontManager>();
    Font().Init(false, 0);
    while (Font().Count() < 4) Font().AddGlyph();
    for (int32_t i = 0; i < Font().Count(); ++i) Font().Items(i)->SetName("g" + std::to_string(i));
    fManager->SelectedGlyphList().SetSelected(1, true);
    fManager->SelectedGlyphList().SetSelected(2, true);
  }
  void TearDown() override {
    // The manager is destroyed while the fake tools are still installed; only then are the saved
    // ones put back.
    fManager.reset();
    SetFontTools(std::move(fSavedTools));
  }
  TFontContainer& Font() { return fManager->FontContainer(); }
  std::vector<int32_t> Selection() { return fManager->SelectedGlyphList().Indexes(); }
  void ExpectAsBefore(double aAdvance) {
    EXPECT_EQ(Font().Count(), 4);
    EXPECT_EQ(TransformerTestAdvance(Font(), 1), aAdvance);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1, 2}));
  }
  void ExpectTransformed() {
    // A failed ASSERT returns from this helper only, which is enough to keep Items(4) and Items(5)
    // from being read when they do not exist.
    ASSERT_EQ(Font().Count(), 6);
    EXPECT_EQ(Font().Items(4)->Name(), "added.one");
    EXPECT_EQ(Font().Items(5)->Name(), "added.two");
    EXPECT_EQ(TransformerTestAdvance(Font(), 5), 321);
    EXPECT_EQ(TransformerTestAdvance(Font(), 1), 777);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{4, 5}));
  }

  std::unique_ptr<TTrueTypeFontManager> fManager;
  TTransformerTestTools* fTools = nullptr;

private:
  std::unique_ptr<TFontTools> fSavedTools;
};

TEST_F(GlyphTransformerTest, AddedGlyphsUndoAndRedoWithTheirSelections) {
  const double advance = TransformerTestAdvance(Font(), 1);
  ASSERT_TRUE(fManager->Transform());
  // The widening, the two added glyphs and the new selection together count as one step.
  EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), 1);
  EXPECT_EQ(test::NewestUndoStep(*fManager).Caption, "Glyph Transformer");
  ExpectTransformed();
  // The second round checks that an undo and a redo leave the step fit to be used again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    fManager->PerformUndo();
    ExpectAsBefore(advance);
    fManager->PerformRedo();
    ExpectTransformed();
  }
}

TEST_F(GlyphTransformerTest, CancelledOrAbortedRunLeavesNoStep) {
  const double advance = TransformerTestAdvance(Font(), 1);
  struct TCase {
    const char* What;
    bool AnswerOK, Abort;
    // The worker count tells the cases apart: a cancel must stop before a thread is made, while an
    // abort needs one that ran.
    int Workers;
  } const cases[] = {{"wizard cancelled", false, false, 0}, {"worker aborted", true, true, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fTools->fAnswerOK = c.AnswerOK;
    fTools->fAbort = c.Abort;
    fTools->fWorkers = 0;
    EXPECT_FALSE(fManager->Transform());
    EXPECT_EQ(fTools->fWorkers, c.Workers);
    EXPECT_EQ(fManager->UndoRedoRepeat().UndoCount(), 0);
    // In the aborted case the worker had already set the width to 777 and appended two glyphs, so
    // this holds only if Transform restored them. Both cases share one manager, and the second
    // starts from what the first left.
    ExpectAsBefore(advance);
  }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// The steps the worker calls: only what is missing is added, at the end.
TEST(GlyphTransformerSteps, InsertOnlyWhatIsMissing) {
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  font.Init(false, 0);
  // The font is not empty after Init, so all expectations are relative to this count.
  const int32_t count = font.Count();
  // In the program-wide notation; the space exists.
  manager.TransformGlyphInsertCharacters(CodePointToStr(0x20) + ", " + CodePointRangeToStr(0x41, 0x43));
  ASSERT_EQ(font.Count(), count + 3);
  // An index of at least the old count shows that the glyph was appended and not found among the
  // existing ones.
  for (const int32_t codepoint : {0x41, 0x42, 0x43}) EXPECT_GE(font.GlyphIndexByCodepoint(codepoint), count);
  const int32_t existing = font.Items(count)->GlyphIndex();
  // The list has one name per line. The first name already exists and the blank line adds nothing,
  // so only two of the four lines raise the count, from count + 3 to count + 5.
  manager.TransformGlyphInsertGlyphs(font.Items(existing)->Name() + "\nzz.one\n\nzz.two", false);
  ASSERT_EQ(font.Count(), count + 5);
  EXPECT_EQ(font.Items(count + 3)->Name(), "zz.one");
  EXPECT_EQ(font.Items(count + 4)->Name(), "zz.two");
  // Called directly, these steps record no undo step.
  EXPECT_EQ(manager.UndoRedoRepeat().UndoCount(), 0);
}

}  // namespace
}  // namespace vf
