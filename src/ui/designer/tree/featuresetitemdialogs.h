// The small modal dialogs that edit single items of a feature set for the
// feature-set tree, the features frame and the designer: rename, change tag,
// the delete question for features and lookups (and the plain confirmations
// for scripts, languages and variations), the subtable and rule managers, the
// lookup picker and a one-line text editor. The dialogs that check their
// input keep the user in the dialog after a refusal (an error box says why);
// OK closes them only when the input was taken. Cancel changes nothing.
#pragma once

#include <QListWidget>

#include <string>

#include "foundation/ui/baseform.h"
#include "layout/featuresetlookup.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vf {

class TAbstractContextBaseLookupSub;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;

// The item's name; OK takes the trimmed text when no other item of its list
// has it (ignoring case).
class TOTLFRenameForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TOTLFRenameForm(QWidget* aOwner = nullptr);
  TOpenTypeFeature* fFeature = nullptr;
  TAbstractFeatureSetLookup* fLookup = nullptr;
  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  std::string fOriginalName;
  void Initialize();
  void Finalize() {}
  // The OK button's check; true when the name was taken.
  bool AcceptName();

  QGroupBox* gbName;
  QLineEdit* edCustom;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// The tag of a script (fScript only), a language system (fLanguage, with
// fScript its script) or a feature (fFeature).
class TChangeTagForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TChangeTagForm(QWidget* aOwner = nullptr);
  TOpenTypeFeatureScript* fScript = nullptr;
  TOpenTypeFeatureLanguage* fLanguage = nullptr;
  TOpenTypeFeature* fFeature = nullptr;
  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  void Initialize();
  void Finalize() {}
  // The OK button's check; true when the tag was taken.
  bool AcceptTag();

  QGroupBox* gbTag;
  QRadioButton* rbDefault;
  QRadioButton* rbPredefined;
  QComboBox* lbPredefined;
  QRadioButton* rbCustom;
  QLineEdit* edCustom;
  QPushButton* btnOK;
  QPushButton* btnCancel;

protected:
  // A click into the custom edit checks Custom.
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;

private:
  bool AcceptScriptTag(uint32_t aTag);
  bool AcceptLanguageTag(uint32_t aTag);
  bool AcceptFeatureTag(uint32_t aTag);
  void Refuse(const std::string& aMessage);
};

enum class TDeleteConfirmationType : uint8_t { dctLookup, dctFeature };

// How to delete a feature or lookup: from the containing feature or
// language (left out with aOptions), from all, or the item itself.
class TDeleteFeatureLookupForm : public TQSBaseForm {
  Q_OBJECT
public:
  TDeleteFeatureLookupForm(TDeleteConfirmationType aKind, bool aOptions, QWidget* aOwner = nullptr);
  // 0 from the containing item, 1 from all, 2 delete; -1 cancelled.
  int Ask();

  QGroupBox* rgOptions;
  std::vector<QRadioButton*> fOptionButtons;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  bool fFirstLeftOut;
};

int AskDeleteFeature(QWidget* aParent, bool aNoLanguage);
int AskDeleteLookup(QWidget* aParent, bool aNoFeature);
bool ConfirmDeleteScript(QWidget* aParent);
bool ConfirmDeleteLanguage(QWidget* aParent);
bool ConfirmDeleteVariation(QWidget* aParent);

// The lookups of a feature set to choose from, less the excluded ones and
// the contextual positioning lookups.
class TSelectLookupTableForm : public TQSBaseForm {
  Q_OBJECT
public:
  TSelectLookupTableForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet);
  TOpenTypeFeatureSet* fFeatureSet;
  TLookupList fExcludeList;
  void Initialize();
  void Finalize() {}
  // The lookups of the selected items, in list order.
  std::vector<TAbstractFeatureSetLookup*> SelectedLookups() const;

  QLabel* lblLookupTables;
  QListWidget* lbLookupTables;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// The list of a lookup's subtables or of a context subtable's rules, with
// add, delete, rename and move.
class TItemManagerForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TItemManagerForm(QWidget* aOwner);
  void Initialize() { FillList(); }
  void Finalize() {}

  QListWidget* fList;
  QAction* acNewLookup;
  QAction* acDelete;
  QAction* acRename;
  QAction* acMoveUp;
  QAction* acMovedown;
  QAction* acEditSelectAll;
  QPushButton* btnClose;

  void UpdateActions();
  void Add();
  void DeleteSelected();
  void Rename();
  void Move(int aDirection);

protected:
  virtual int ItemCount() const = 0;
  virtual std::string ItemName(int aIndex) const = 0;
  virtual void SetItemName(int aIndex, const std::string& aName) = 0;
  virtual void AddItem(const std::string& aName) = 0;
  virtual void DeleteItem(int aIndex) = 0;
  virtual void SwapItems(int aIndex, int aOther) = 0;
  virtual void RenewNames() = 0;
  // "Subtable %d" / "Rule %d", the add prompt's caption and label.
  virtual std::string DefaultName() const = 0;
  virtual std::string AddCaption() const = 0;
  virtual std::string AddLabel() const = 0;
  void FillList();
};

class TSubLookupMgr : public TItemManagerForm {
  Q_OBJECT
public:
  TSubLookupMgr(QWidget* aOwner, TAbstractFeatureSetLookup& aLookup);
  TAbstractFeatureSetLookup* fLookup;

protected:
  int ItemCount() const override;
  std::string ItemName(int aIndex) const override;
  void SetItemName(int aIndex, const std::string& aName) override;
  void AddItem(const std::string& aName) override;
  void DeleteItem(int aIndex) override;
  void SwapItems(int aIndex, int aOther) override;
  void RenewNames() override;
  std::string DefaultName() const override { return "Subtable %d"; }
  std::string AddCaption() const override { return "Enter subtable name"; }
  std::string AddLabel() const override { return "Subtable name"; }
};

class TRuleMgr : public TItemManagerForm {
  Q_OBJECT
public:
  TRuleMgr(QWidget* aOwner, TAbstractContextBaseLookupSub& aLookupSub);
  TAbstractContextBaseLookupSub* fLookupSub;

protected:
  int ItemCount() const override;
  std::string ItemName(int aIndex) const override;
  void SetItemName(int aIndex, const std::string& aName) override;
  void AddItem(const std::string& aName) override;
  void DeleteItem(int aIndex) override;
  void SwapItems(int aIndex, int aOther) override;
  void RenewNames() override;
  std::string DefaultName() const override { return "Rule %d"; }
  std::string AddCaption() const override { return "Enter rule name"; }
  std::string AddLabel() const override { return "Rule name"; }
};

// One line of text with OK, Cancel and Help; Escape cancels.
class TBasicEditForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TBasicEditForm(QWidget* aOwner = nullptr);
  QLabel* lblContent;
  QLineEdit* edContent;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
};

// Shows the one-line editor; true with the edited text on OK, else false
// and the text unchanged.
bool EditBasicText(const std::string& aCaption, std::string& aText, QWidget* aParent = nullptr);

// A text prompt (caption, label, proposed value): true and the text on OK.
bool InputQueryText(const std::string& aCaption, const std::string& aLabel, std::string& aValue,
                    QWidget* aParent = nullptr);

}  // namespace vf
