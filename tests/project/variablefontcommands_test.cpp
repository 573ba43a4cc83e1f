// Replacing a font's variable-font definitions is one undo step.
#include <gtest/gtest.h>

#include <memory>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "support/undostep.h"
#include "variation/variablefonts.h"

namespace vf {
namespace {

// Checks that a font's variable-font list is replaced as one undoable step and that the list
// refuses positions outside its range. The first test edits a separate list, applies it through
// the manager and compares serialized snapshots after each undo and redo, so whatever SaveToStream
// writes takes part in the comparison. The second works on a bare list without a manager.
std::vector<uint8_t> VariableFontsBytesOf(const TTrueTypeFontManager& aManager) {
  TMemoryStream stream;
  aManager.FontContainer().VariableFonts().SaveToStream(stream);
  return stream.Bytes();
}

TEST(VariableFontCommands, ReplacingTheDefinitionsIsOneStepThatUndoesAndRedoes) {
  TTrueTypeFontManager manager;
  manager.FontContainer().Init(false, 0);
  TVFVariableFont& kept = manager.FontContainer().VariableFonts().Add();
  kept.SetName("Old");
  kept.AddSubset().SetName("wght");
  const std::vector<uint8_t> before = VariableFontsBytesOf(manager);

  TVFVariableFonts edited;
  edited.Assign(manager.FontContainer().VariableFonts());
  EXPECT_FALSE(manager.ApplyVariableFonts(edited)) << "the same list records nothing";
  EXPECT_TRUE(manager.UndoRedoRepeat().UndoList().Empty());

  edited.Get(0).Get(0).SetUserMinimum(100);
  edited.Get(0).Get(0).SetUserMaximum(700);
  edited.Add().SetName("Narrow");
  // Add puts Narrow at index 1 and the exchange moves it to 0, so new limits, a new entry and a
  // new order all belong to one step.
  edited.Exchange(0, 1);
  ASSERT_TRUE(manager.ApplyVariableFonts(edited));
  const std::vector<uint8_t> after = VariableFontsBytesOf(manager);
  EXPECT_NE(after, before);
  ASSERT_EQ(manager.FontContainer().VariableFonts().Count(), 2);
  EXPECT_EQ(manager.FontContainer().VariableFonts().Get(0).Name(), "Narrow");
  EXPECT_EQ(test::NewestUndoStep(manager).Caption, "Variable Font Subsets");
  EXPECT_EQ(manager.UndoRedoRepeat().UndoList().Count(), 1);

  manager.PerformUndo();
  EXPECT_EQ(VariableFontsBytesOf(manager), before);
  manager.PerformRedo();
  EXPECT_EQ(VariableFontsBytesOf(manager), after);
  // Shows that the step can be undone again after a redo.
  manager.PerformUndo();
  EXPECT_EQ(VariableFontsBytesOf(manager), before);
}

TEST(VariableFontCommands, DeletingAndExchangingOutsideTheListRaise) {
  TVFVariableFonts fonts;
  fonts.Add().AddSubset();
  // With one entry only index 0 is valid: 1 lies past the end and -1 before the start.
  EXPECT_ANY_THROW(fonts.Delete(1));
  EXPECT_ANY_THROW(fonts.Exchange(0, -1));
  EXPECT_ANY_THROW(fonts.Get(0).DeleteSubset(2));
  fonts.Get(0).DeleteSubset(0);
  EXPECT_EQ(fonts.Get(0).Count(), 0);
  fonts.Delete(0);
  EXPECT_EQ(fonts.Count(), 0);
}

}  // namespace
}  // namespace vf
