// The anchor manager: the anchor classes of a copy of a feature set, listed
// by name, with add, rename and delete. Each action changes the copy at once;
// the font controller takes the copy back after Close (one undo step).
// Names are taken trimmed; an empty or blank name and a name another class
// has already (compared exactly, so letter case counts) are refused with a
// message. The cursive entry/exit class is never renamed or deleted here.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>

#include "foundation/ui/baseform.h"
#include "ui/designer/designerforms.h"

class QAction;

namespace vf {

class TAnchorClass;

class TAnchorManagerFrm : public TQSBaseForm, public TAnchorManagerForm {
  Q_OBJECT
public:
  explicit TAnchorManagerFrm(QWidget* aOwner = nullptr);

  void Initialize(TOpenTypeFeatureSet& aFeatureSet) override;
  bool ShowModal() override;
  void Finalize() override {}

  // The prompt for a name (caption, label, proposed text): true with the
  // text on OK. The one-line prompt unless replaced.
  std::function<bool(const std::string& aCaption, const std::string& aLabel, std::string& aValue)> fInputQuery;

  // The actions of the buttons (the prompts and questions included).
  void AddClick();
  void RenameClick();
  void DeleteClick();
  // Adds (renames the selected class to) aName after the checks; false, after
  // a message, when the name is refused.
  bool AddClass(const std::string& aName);
  bool RenameSelected(const std::string& aName);
  // Deletes the selected class with its uses, without the question.
  void DeleteSelected();
  // The class of the selected row (nil without one).
  TAnchorClass* SelectedClass() const;
  void UpdateActions();

  QListWidget* lbClasses;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QPushButton* btnRename;
  QPushButton* btnClose;

private:
  void FillList();
  // The refusal message for aName, empty when the name is fine; aOwn is a
  // class that may keep its own name.
  std::string NameProblem(const std::string& aName, const TAnchorClass* aOwn) const;

  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  bool fFilled = false;
};

}  // namespace vf
