// What the controller hands the font tools' dialogs and what it does with
// their answers, on DejaVu Sans: the member selection dialog never offers a
// glyph that contains the one being edited (fontTools is the judge), and the
// insert glyphs dialog's answers reach the insertion commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "project/fontactionrunner.h"
#include "tools/fonttools.h"

namespace vf {
namespace {

class TLauncherTestTools : public TFontTools {
public:
  TCompositeMemberRequest fRequest;
  std::vector<int32_t> fChoose;
  TInsertGlyphsChoice fInsert;
  bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) override {
    fRequest = aRequest;
    aChosen = fChoose;
    return true;
  }
  bool ShowInsertGlyphsForm(TFontContainer&, TInsertGlyphsChoice& aChoice) override {
    aChoice = fInsert;
    return true;
  }
};

class DialogLaunchersTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto tools = std::make_unique<TLauncherTestTools>();
    // The pointer is taken before the move, because the unique_ptr is empty afterwards. It is
    // usable only while these tools stay installed.
    fTools = tools.get();
    fSavedTools = SetFontTools(std::move(tools));
  }
  void TearDown() override { SetFontTools(std::move(fSavedTools)); }

  test::TFontActionRunner fRunner{"truetype/dejavu/DejaVuSans.ttf"};
  TLauncherTestTools* fTools = nullptr;

private:
  std::unique_ptr<TFontTools> fSavedTools;
};

TEST_F(DialogLaunchersTest, MemberSelectionHidesTheGlyphsThatContainTheEditedOne) {
  const int a = fRunner.Glyph("A");
  // The script counts a glyph as using the target when it is the target itself or when a component
  // reaches it at any depth. So A is in the set along with composites of composites, printed as
  // glyph indexes.
  const test::TProcessResult peer = test::RunPython(
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1]); g = f['glyf']; order = f.getGlyphOrder()\n"
      "def uses(n, t):\n"
      "  return n == t or (g[n].isComposite() and any(uses(c.glyphName, t) for c in g[n].components))\n"
      "print(' '.join(str(i) for i, n in enumerate(order) if uses(n, sys.argv[2])))\n",
      {test::SystemFont("truetype/dejavu/DejaVuSans.ttf"), "A"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::set<int32_t> expected;
  std::istringstream in(peer.Output);
  for (int32_t i; in >> i;) expected.insert(i);
  // Guards the comparison below: an empty or tiny peer answer would make it prove very little.
  ASSERT_GT(expected.size(), 20u);

  TSelectedGlyphList chosen;
  fTools->fChoose = {fRunner.Glyph("B"), fRunner.Glyph("C")};
  ASSERT_TRUE(fRunner.Manager().SelectCompositeGlyphMembers(fRunner.Manager().SelectedLayerInstance(), chosen,
                                                             TGlyphMemberFormStyle::gmfsCompositeMemberSingle, a,
                                                             nullptr));
  // Compared as sets, so the order of the hidden glyphs and repeated entries do not matter.
  const std::set<int32_t> hidden(fTools->fRequest.HiddenGlyphs.begin(), fTools->fRequest.HiddenGlyphs.end());
  EXPECT_EQ(hidden, expected);
  EXPECT_EQ(fTools->fRequest.Style, TGlyphMemberFormStyle::gmfsCompositeMemberSingle);
  EXPECT_EQ(chosen.Indexes(), (std::vector<int32_t>{fRunner.Glyph("B"), fRunner.Glyph("C")}));

  // Without a glyph to exclude the existing list is hidden.
  TSelectedGlyphList existing;
  // The list passed in still holds B and C from the first call, yet only glyph 7 may be hidden:
  // the hidden glyphs come from the existing list, not from the one receiving the answer.
  existing.SetSelected(7, true);
  ASSERT_TRUE(fRunner.Manager().SelectCompositeGlyphMembers(fRunner.Manager().SelectedLayerInstance(), chosen,
                                                             TGlyphMemberFormStyle::gmfsColorSelection, -1,
                                                             &existing));
  EXPECT_EQ(fTools->fRequest.HiddenGlyphs, (std::vector<int32_t>{7}));
}

TEST_F(DialogLaunchersTest, InsertGlyphsAnswersReachTheInsertion) {
  // The later counts build on this one: three glyphs by number give +3, existing names keep +3,
  // and one new name gives +4.
  const int32_t count = fRunner.Font().Count();
  fTools->fInsert.Operation = TInsertGlyphOperation::igoByNumber;
  fTools->fInsert.NumberOfGlyphs = 3;
  EXPECT_TRUE(fRunner.Manager().ShowInsertGlyphs());
  EXPECT_EQ(fRunner.Font().Count(), count + 3);
  // Three glyphs from one answer make a single undo step.
  EXPECT_EQ(fRunner.UndoCount(), 1);
  // Names that all exist insert nothing.
  fTools->fInsert.Operation = TInsertGlyphOperation::igoByName;
  fTools->fInsert.GlyphNames = {"A", "B"};
  // Only the count is checked here, not the returned value.
  fRunner.Manager().ShowInsertGlyphs();
  EXPECT_EQ(fRunner.Font().Count(), count + 3);
  // A new name is inserted.
  fTools->fInsert.GlyphNames = {"A", "zz.handover"};
  // A already exists and is passed over, so the two names add one glyph.
  EXPECT_TRUE(fRunner.Manager().ShowInsertGlyphs());
  EXPECT_EQ(fRunner.Font().Count(), count + 4);
  EXPECT_GE(fRunner.Font().GlyphIndexByName("zz.handover"), 0);
  // By Unicode is not this dialog's business.
  fTools->fInsert.Operation = TInsertGlyphOperation::igoByUnicode;
  EXPECT_FALSE(fRunner.Manager().ShowInsertGlyphs());
  EXPECT_EQ(fRunner.Font().Count(), count + 4);
}

}  // namespace
}  // namespace vf
