/*
 * Checks how the program presents itself to the desktop: the installed desktop file, the jump list
 * and the progress shown on the taskbar button. The desktop file is checked by the system's
 * validator and by reading its groups. The other tests build a TdmGlobal, whose construction
 * already fills the jump list, and then call its progress handlers directly, as an application
 * progress would. Commits are counted to show when list changes are published.
 */
#include "app/taskbar.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/versioninfo.h"
#include "foundation/exceptions.h"
#include "support/peers.h"

namespace vf {
namespace {

// The path starts at the source directory fixed at build time, so the test doesn't depend on its
// working directory.
const std::string kDesktopFile = std::string(VF_SOURCE_DIR) + "/share/applications/vellumforge.desktop";

// The groups of a desktop file as key-value maps.
std::map<std::string, std::map<std::string, std::string>> ReadDesktopFile(const std::string& aPath) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::ifstream in(aPath);
  std::string line, group;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      // "[Desktop Action new-project]" becomes the group "Desktop Action new-project"; the keys
      // that follow go there until the next header.
      group = line.substr(1, line.size() - 2);
      continue;
    }
    // Splits at the first equals sign, so a value may contain further ones. Lines without one are
    // dropped.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) groups[group][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return groups;
}

TEST(DesktopFile, PassesTheValidatorAndOffersNewProject) {
  const test::TProcessResult check = test::RunProcess({"desktop-file-validate", kDesktopFile});
  EXPECT_EQ(check.ExitCode, 0) << check.Output << check.Errors;
  // The validator can exit with 0 and still print hints, so its output has to be empty as well.
  EXPECT_EQ(check.Output + check.Errors, "");  // not even a hint
  auto groups = ReadDesktopFile(kDesktopFile);
  EXPECT_EQ(groups["Desktop Entry"]["Exec"], "vellumforge %F");
  // The name in this list must match the end of the group name "Desktop Action new-project", or
  // the desktop can't find the action.
  EXPECT_EQ(groups["Desktop Entry"]["Actions"], "new-project;");
  EXPECT_EQ(groups["Desktop Action new-project"]["Name"], "New project");
  EXPECT_EQ(groups["Desktop Action new-project"]["Exec"], "vellumforge /newproject");
}

TEST(Taskbar, StartUpModuleAddsTheNewProjectTaskInOneCommit) {
  TdmGlobal global;
  TTaskBarJumpList& list = global.JumpList();
  EXPECT_EQ(list.ApplicationId(), kTaskbarIdentity);
  EXPECT_TRUE(list.ShowRecent());
  // The settings and the task were made inside one update bracket; without it each change would
  // have committed separately.
  EXPECT_EQ(list.CommitCount(), 1);
  ASSERT_EQ(list.Tasks().GetCount(), 1);
  const TJumpListItem& task = list.Tasks().GetItem(0);
  EXPECT_EQ(task.fTitle, "New project");
  EXPECT_EQ(task.fDescription, "Start a new Vellumforge project");
  EXPECT_EQ(task.fArguments, "/newproject");
  EXPECT_EQ(task.fLocation, OwnFileName());
  EXPECT_EQ(task.fParent, &list.Tasks());
  try {
    list.Tasks().GetItem(1);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds 1");
  }
  // Setting a value it already has commits nothing; a change outside a bracket commits.
  list.SetShowRecent(true);
  EXPECT_EQ(list.CommitCount(), 1);
  list.SetShowFrequent(true);
  EXPECT_EQ(list.CommitCount(), 2);
  // Brackets nest. The inner EndUpdate leaves the count at 2, and the outer one publishes the
  // change as commit 3.
  list.BeginUpdate();
  list.BeginUpdate();
  list.SetShowRecent(false);
  list.EndUpdate();
  EXPECT_EQ(list.CommitCount(), 2);
  list.EndUpdate();
  EXPECT_EQ(list.CommitCount(), 3);
  EXPECT_EQ(GetAppUserModelID(), "<unknown>");
}

TEST(Taskbar, ApplicationProgressReachesTheTaskbarButton) {
  TdmGlobal global;
  TApplicationProgress progress;
  TTaskbarProgress& bar = global.TaskbarProgress1;
  EXPECT_EQ(bar.State(), TProgressState::pbsNoProgress);
  EXPECT_EQ(bar.MaxPos(), 100);
  global.ProgressStarted(progress);
  EXPECT_EQ(bar.State(), TProgressState::pbsNormal);
  EXPECT_EQ(bar.Position(), 0);
  global.ProgressChanged(progress, "Saving", 42);
  EXPECT_EQ(bar.Position(), 42);
  // Each state differs from the one before it, starting from normal, so a handler that ignored a
  // change would be noticed.
  const std::pair<TApplicationProgressState, TProgressState> states[] = {
      {TApplicationProgressState::apsPause, TProgressState::pbsPaused},
      {TApplicationProgressState::apsError, TProgressState::pbsError},
      {TApplicationProgressState::apsNormal, TProgressState::pbsNormal}};
  for (const auto& [from, to] : states) {
    global.ProgressStateChanged(progress, from);
    EXPECT_EQ(bar.State(), to);
  }
  global.ProgressEnded(progress);
  EXPECT_EQ(bar.State(), TProgressState::pbsNoProgress);
  // One call sets position and maximum, and brings the button back from no progress to normal.
  bar.Progress(3, 7);
  EXPECT_EQ(bar.State(), TProgressState::pbsNormal);
  EXPECT_EQ(bar.MaxPos(), 7);
  bar.SetError();  // the whole button in the error colour
  EXPECT_EQ(bar.State(), TProgressState::pbsError);
  // An error fills the bar: the position moves from 3 to the maximum of 7.
  EXPECT_EQ(bar.Position(), bar.MaxPos());
  // The flags are separate bits with zero for no progress, so they are pinned here by value.
  const std::pair<TProgressState, int> flags[] = {{TProgressState::pbsNoProgress, 0},
                                                  {TProgressState::pbsIndeterminate, 1},
                                                  {TProgressState::pbsNormal, 2},
                                                  {TProgressState::pbsError, 4},
                                                  {TProgressState::pbsPaused, 8}};
  for (const auto& [state, flag] : flags) EXPECT_EQ(TaskbarProgressFlag(state), flag);
}

}  // namespace
}  // namespace vf
