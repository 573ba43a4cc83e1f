// Opening a document into controllers: a collection opened whole gives one
// controller per member and counts as opened when any member loaded; a given
// member opens alone; other files give one controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "foundation/progressthread.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The outcome of one open, reduced to plain values. The controllers themselves are gone by the
// time a test looks at it, so only their font indexes are kept, in the order in which they were
// opened.
struct TOpenedDocument {
  TActionStatus fStatus;
  std::vector<int32_t> fMembers;  // font index of each controller
  bool fProject = false;
};

// An index of -1 asks for the whole document, 0 or more for that one member of a collection. The
// controllers belong to the local list and are destroyed on return.
TOpenedDocument OpenDocumentForTest(const std::string& aFileName, int32_t aIndex) {
  std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
  TOpenedDocument opened;
  opened.fStatus = TTrueTypeFontManager::OpenFontDocument(aFileName, aIndex, managers, opened.fProject);
  for (const auto& manager : managers) opened.fMembers.push_back(manager->FontIndex());
  return opened;
}

TEST(OpenFontDocument, ACollectionOpenedWholeLoadsEveryMemberAndSucceedsWhenAnyLoaded) {
  TMainThreadQueue::SetMainThread();
  const std::string dejavu = test::SystemFont("truetype/dejavu/");
  if (dejavu.empty()) GTEST_SKIP() << "fonts-dejavu-core is needed";
  const test::TScratch scratch("opendocument");
  const std::string good = scratch.fPath + "/three.ttc";
  const test::TProcessResult made = test::MakeFontCollection(
      good, {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSerif.ttf", dejavu + "DejaVuSansMono.ttf"});
  ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  // The same collection with member 1's font header spoilt.
  std::vector<uint8_t> bytes = test::ReadFileBytes(good);
  // A collection header has 12 bytes before its table of 32-bit big-endian member offsets, so
  // member 0's offset is at byte 12 and member 1's at byte 16. Bytes 00 01 02 03 would give 66051.
  const size_t member1 = (size_t{bytes[16]} << 24) | (size_t{bytes[17]} << 16) | (size_t{bytes[18]} << 8) | bytes[19];
  ASSERT_LT(member1 + 12, bytes.size());
  // These six bytes are the version tag and the table count at the start of member 1. The
  // collection header and the other members stay intact, so only this member fails to load.
  for (size_t i = 0; i < 6; ++i) bytes[member1 + i] = 0xEE;
  const std::string spoilt = scratch.fPath + "/spoilt.ttc";
  test::WriteFileBytes(spoilt, bytes);

  // An index of -1 opens the whole file. A plain font is no collection member, and its controller
  // reports -1 as its own index. The collection has members 0 to 2, so 3 is the first index past
  // the end.
  const struct {
    const char* fName;
    std::string fFile;
    int32_t fIndex;
    TActionResult fResult;
    std::vector<int32_t> fMembers;
  } cases[] = {
      {"whole", good, -1, TActionResult::arSucceeded, {0, 1, 2}},
      {"member 1", good, 1, TActionResult::arSucceeded, {1}},
      {"whole with a bad member", spoilt, -1, TActionResult::arSucceeded, {0, 2}},
      {"the bad member", spoilt, 1, TActionResult::arError, {}},
      {"past the last member", good, 3, TActionResult::arError, {}},
      {"a plain font", dejavu + "DejaVuSans.ttf", -1, TActionResult::arSucceeded, {-1}},
      {"a missing file", scratch.fPath + "/none.ttc", -1, TActionResult::arError, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fName);
    const TOpenedDocument opened = OpenDocumentForTest(c.fFile, c.fIndex);
    EXPECT_EQ(opened.fStatus.fResult, c.fResult) << opened.fStatus.fInfo;
    EXPECT_EQ(opened.fMembers, c.fMembers);
    EXPECT_FALSE(opened.fProject);
    if (c.fResult == TActionResult::arError) {
      EXPECT_FALSE(opened.fStatus.fInfo.empty());
    }
  }

  // Cancelling the second member's progress stops there: the first stays
  // open and the lists are left alone.
  int runs = 0;
  // Replaces the way progress workers are run. The first call runs its worker to the end and turns
  // its finished state into a status; the second aborts without starting its worker, as a cancel
  // would.
  TTrueTypeFontManager::SetProgressWorkerRunner(
      [&runs](TProgressThreadEx& aWorker, const std::string&, TActionStatus& aStatus) {
        if (++runs == 2) {
          aStatus.Abort();
          return;
        }
        aWorker.Init();
        aWorker.Start();
        aWorker.WaitFor();
        if (aWorker.FinishedState() == TProgressThreadState::tfCompleted)
          aStatus.Success();
        else
          aStatus.Error(aWorker.FinishedText());
      });
  const TOpenedDocument cancelled = OpenDocumentForTest(good, -1);
  // The runner outlives this test and holds a reference to the local counter, so it is removed as
  // soon as the open returns.
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  EXPECT_EQ(cancelled.fStatus.fResult, TActionResult::arCancelled);
  EXPECT_EQ(cancelled.fMembers, std::vector<int32_t>{0});
  // A count of 2 shows that the third member was not even tried after the cancel.
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace vf
