/*
 * Keeps the state of a task-bar button and a jump list in memory: the progress setters store their
 * values and call an empty Apply, and a commit only raises a counter. TdmGlobal fills the jump
 * list once at construction and then translates the application's progress events into the
 * button's position and state. Tasks and the recent and frequent switches report through Changed,
 * which commits at once unless a BeginUpdate bracket is open.
 */
#include "app/taskbar.h"

#include "app/versioninfo.h"
#include "foundation/exceptions.h"

namespace vf {

std::string GetAppUserModelID() { return "<unknown>"; }

bool SetAppUserModelID(const std::string&) { return false; }

// The flags are not the enum's ordinals: pbsError has ordinal 3 but gives 4, and pbsPaused has 4
// but gives 8.
int TaskbarProgressFlag(TProgressState aState) {
  switch (aState) {
    case TProgressState::pbsNoProgress: return 0;
    case TProgressState::pbsIndeterminate: return 1;
    case TProgressState::pbsNormal: return 2;
    case TProgressState::pbsError: return 4;
    case TProgressState::pbsPaused: return 8;
  }
  return 0;
}

void TTaskbarProgress::SetPosition(int aValue) {
  fPosition = aValue;
  Apply();
}

void TTaskbarProgress::SetMaxPos(int aValue) {
  fMaxPos = aValue;
  Apply();
}

void TTaskbarProgress::SetState(TProgressState aValue) {
  fState = aValue;
  Apply();
}

void TTaskbarProgress::Progress(int aPosition, int aMax) {
  fState = TProgressState::pbsNormal;
  fPosition = aPosition;
  fMaxPos = aMax;
  Apply();
}

void TTaskbarProgress::SetError() {
  fState = TProgressState::pbsError;
  fPosition = 100;
  fMaxPos = 100;
  Apply();
}

TJumpListItem& TJumpListCategory::AddItem(const std::string& aTitle) {
  auto item = std::make_unique<TJumpListItem>();
  item->fTitle = aTitle;
  item->fParent = this;
  // The vector holds pointers, so the returned reference stays valid when later additions make the
  // vector grow.
  fItems.push_back(std::move(item));
  return *fItems.back();
}

TJumpListItem& TJumpListCategory::GetItem(int aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount()) RaiseError("List index out of bounds %d", {aIndex});
  return *fItems[aIndex];
}

TJumpListCategory& TJumpListCategories::AddCategory(const std::string& aName) {
  fList.push_back(std::make_unique<TJumpListCategory>(aName));
  return *fList.back();
}

TJumpListCategory& TJumpListCategories::GetItem(int aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount()) RaiseError("List index out of bounds %d", {aIndex});
  return *fList[aIndex];
}

TTaskBarJumpList::TTaskBarJumpList() : fApplicationId(GetAppUserModelID()) {}

void TTaskBarJumpList::EndUpdate() {
  // Brackets nest: after two BeginUpdate calls the first EndUpdate goes from 2 to 1 and the second
  // commits. A surplus EndUpdate does nothing, so the counter cannot fall below zero.
  if (fUpdating > 0 && --fUpdating == 0) Commit();
}

void TTaskBarJumpList::AddSimpleTask(const std::string& aTitle, const std::string& aDescription,
                                     const std::string& aArguments) {
  TJumpListItem& item = fTasks.AddItem(aTitle);
  item.fDescription = aDescription;
  item.fArguments = aArguments;
  item.fLocation = OwnFileName();
  item.fIconIndex = 0;
  Changed();
}

void TTaskBarJumpList::SetShowRecent(bool aValue) {
  // Setting the same value again causes no commit.
  if (fShowRecent == aValue) return;
  fShowRecent = aValue;
  Changed();
}

void TTaskBarJumpList::SetShowFrequent(bool aValue) {
  if (fShowFrequent == aValue) return;
  fShowFrequent = aValue;
  Changed();
}

void TTaskBarJumpList::Changed() {
  if (fUpdating == 0) Commit();
}

// The desktop file's actions are the jump list here: there is nothing to hand over.
void TTaskBarJumpList::Commit() { ++fCommits; }

TdmGlobal::TdmGlobal() {
  SetAppUserModelID(kTaskbarIdentity);
  fJumpList = std::make_unique<TTaskBarJumpList>();
  // The bracket joins the changes below into one commit; without it the switch and the task would
  // each cause their own.
  fJumpList->BeginUpdate();
  fJumpList->SetApplicationId(kTaskbarIdentity);
  fJumpList->SetShowRecent(true);
  fJumpList->AddSimpleTask("New project", "Start a new Vellumforge project", "/newproject");
  fJumpList->EndUpdate();
}

void TdmGlobal::ProgressStarted(TApplicationProgress&) {
  TaskbarProgress1.SetPosition(0);
  TaskbarProgress1.SetState(TProgressState::pbsNormal);
}

// The position stays where it was; the next ProgressStarted sets it back to 0.
void TdmGlobal::ProgressEnded(TApplicationProgress&) { TaskbarProgress1.SetState(TProgressState::pbsNoProgress); }

void TdmGlobal::ProgressChanged(TApplicationProgress&, const std::string&, int32_t aPercentage) {
  // The percentage serves directly as the position, which fits the maximum of 100 that the button
  // starts with.
  TaskbarProgress1.SetPosition(aPercentage);
}

void TdmGlobal::ProgressStateChanged(TApplicationProgress&, TApplicationProgressState aState) {
  switch (aState) {
    case TApplicationProgressState::apsNormal: TaskbarProgress1.SetState(TProgressState::pbsNormal); break;
    case TApplicationProgressState::apsPause: TaskbarProgress1.SetState(TProgressState::pbsPaused); break;
    case TApplicationProgressState::apsError: TaskbarProgress1.SetState(TProgressState::pbsError); break;
  }
}

}  // namespace vf
