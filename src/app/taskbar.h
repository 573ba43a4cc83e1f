// The program's presence on the desktop's task bar: its identity, the progress
// on its button and the jump list with the "New project" task.
//
// Desktops here offer neither a progress nor a jump-list interface to a
// program: the identity is the desktop file's name, the "New project" task is
// an action of the desktop file (share/applications/vellumforge.desktop), and
// progress and commits are no-ops behind the same interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/applicationprogress.h"
#include "foundation/objectex.h"

namespace vf {

inline constexpr const char* kTaskbarIdentity = "Quillstone.Vellumforge.15";

// The process's explicit task-bar identity; "<unknown>" when none was set.
std::string GetAppUserModelID();
// False: the desktop takes the identity from the desktop file, not the process.
bool SetAppUserModelID(const std::string& aIdentity);

enum class TProgressState { pbsNoProgress, pbsIndeterminate, pbsNormal, pbsError, pbsPaused };

// The system's progress flag of a state.
int TaskbarProgressFlag(TProgressState aState);

class TTaskbarProgress : public TObjectEx {
public:
  int Position() const { return fPosition; }
  int MaxPos() const { return fMaxPos; }
  TProgressState State() const { return fState; }
  void SetPosition(int aValue);
  void SetMaxPos(int aValue);
  void SetState(TProgressState aValue);
  // Normal progress at aPosition of aMax.
  void Progress(int aPosition, int aMax);
  // The whole button in the error colour.
  void SetError();

private:
  void Apply() {}  // no task-bar progress interface on this platform
  int fMaxPos = 100;
  int fPosition = 0;
  TProgressState fState = TProgressState::pbsNoProgress;
};

class TJumpListCategory;

class TAbstractJumpListItem : public TObjectEx {
public:
  std::string fTitle;
  TJumpListCategory* fParent = nullptr;
};

class TJumpListItem : public TAbstractJumpListItem {
public:
  std::string fArguments, fDescription, fLocation, fIconLocation, fWorkingDirectory;
  int32_t fIconIndex = 0;
};

class TJumpListCategory : public TObjectEx {
public:
  explicit TJumpListCategory(std::string aName) : fName(std::move(aName)) {}
  TJumpListItem& AddItem(const std::string& aTitle);
  int GetCount() const { return static_cast<int>(fItems.size()); }
  // Raises "List index out of bounds %d" for an index at or beyond the count.
  TJumpListItem& GetItem(int aIndex) const;
  const std::string& Name() const { return fName; }

private:
  std::string fName;
  std::vector<std::unique_ptr<TJumpListItem>> fItems;
};

class TJumpListCategories : public TObjectEx {
public:
  TJumpListCategory& AddCategory(const std::string& aName);
  int GetCount() const { return static_cast<int>(fList.size()); }
  TJumpListCategory& GetItem(int aIndex) const;

private:
  std::vector<std::unique_ptr<TJumpListCategory>> fList;
};

class TTaskBarJumpList : public TObjectEx {
public:
  TTaskBarJumpList();
  void BeginUpdate() { ++fUpdating; }
  // Commits when the outermost bracket closes.
  void EndUpdate();
  // A task that starts the program itself with aArguments.
  void AddSimpleTask(const std::string& aTitle, const std::string& aDescription, const std::string& aArguments);
  bool ShowRecent() const { return fShowRecent; }
  bool ShowFrequent() const { return fShowFrequent; }
  void SetShowRecent(bool aValue);
  void SetShowFrequent(bool aValue);
  void SetApplicationId(const std::string& aValue) { fApplicationId = aValue; }
  const std::string& ApplicationId() const { return fApplicationId; }
  const TJumpListCategory& Tasks() const { return fTasks; }
  TJumpListCategories& Categories() { return fCategories; }
  // How many times the list was handed to the system (each change outside a
  // bracket and each closed bracket).
  int CommitCount() const { return fCommits; }

private:
  void Changed();
  void Commit();

  std::string fApplicationId;
  int fUpdating = 0;
  bool fShowRecent = false;
  bool fShowFrequent = false;
  TJumpListCategory fTasks{"<system.tasks>"};
  TJumpListCategories fCategories;
  int fCommits = 0;
};

// Ties the task-bar parts together at start-up and shows the application's
// progress on the task bar.
class TdmGlobal : public IApplicationProcessListener {
public:
  TdmGlobal();
  void ProgressStarted(TApplicationProgress& aSender) override;
  void ProgressEnded(TApplicationProgress& aSender) override;
  void ProgressChanged(TApplicationProgress& aSender, const std::string& aAction, int32_t aPercentage) override;
  void ProgressStateChanged(TApplicationProgress& aSender, TApplicationProgressState aState) override;

  TTaskbarProgress TaskbarProgress1;
  TTaskBarJumpList& JumpList() { return *fJumpList; }

private:
  std::unique_ptr<TTaskBarJumpList> fJumpList;
};

}  // namespace vf
