// The feature set's glyph classes, managed: TKerningSetGroupTree lists the
// classes (not the single-glyph classes) by name with their member counts,
// optionally filtered to the classes holding one glyph and kept sorted by
// name; TClassManagerForm ("Class Manager") edits the classes of a working
// copy of a feature set (add, duplicate, rename, delete, clean up, reorder,
// and the members of one class) and copies it back only on OK;
// TDeleteKernGroupForm asks whether deleting a class deletes its entries or
// breaks them up into entries of its glyphs.
//
// Class names are the names feature code refers to classes by: a new or
// renamed class must have a name, and one no other class has.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

namespace vf {

class TGlyphClass;
class TGlyphListBox;
class TListBoxGlyphPainterSingleGroup;
class TOpenTypeFeatureSet;
class TTrueTypeFontManager;

class TKerningSetGroupTree : public QTreeWidget {
  Q_OBJECT
public:
  TKerningSetGroupTree(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet);

  TGlyphClass* ActiveGroup() const { return fActiveGroup; }
  bool KeepSortedByName() const { return fKeepSortedByName; }
  // A new value rebuilds the tree keeping the selection.
  void SetKeepSortedByName(bool aValue);
  const std::string& Filter() const { return fFilter; }
  void SetFilter(const std::string& aFilter) { fFilter = aFilter; }
  // Refills the tree (see the class comment); without aKeepSelection the
  // class named as aGlyphClass is selected.
  void Rebuild(bool aKeepSelection, const TGlyphClass* aGlyphClass);
  // Appends the selected nodes' classes, in node order.
  void GetSelection(std::vector<TGlyphClass*>& aSelection) const;
  TGlyphClass* GetNodeData(const QTreeWidgetItem* aNode) const;
  QTreeWidgetItem* NodeOf(const TGlyphClass* aClass) const;
  // The nodes' texts and hints again (after members or names changed).
  void RefreshTexts();
  static std::string NodeText(const TGlyphClass& aClass);
  static std::string NodeHint(const TGlyphClass& aClass);

  std::function<void(TKerningSetGroupTree& aSender, TGlyphClass* aClass)> fOnGroupChange;

private:
  void SelectionChanged();
  void SortByName();

  TOpenTypeFeatureSet& fFeatureSet;
  TGlyphClass* fActiveGroup = nullptr;
  bool fKeepSortedByName = false;
  std::string fFilter;
  bool fRebuilding = false;
};

class TDeleteKernGroupForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TDeleteKernGroupForm(QWidget* aOwner);
  // 0 deletes the entries that use the class, 1 breaks them up.
  int Option() const { return rbBreak->isChecked() ? 1 : 0; }
  QGroupBox* rgOptions;
  QRadioButton* rbDelete;
  QRadioButton* rbBreak;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

class TClassManagerForm : public TQSBaseForm {
  Q_OBJECT
public:
  TClassManagerForm(TTrueTypeFontManager& aFontManager, TOpenTypeFeatureSet& aFeatureSet, QWidget* aOwner = nullptr);
  ~TClassManagerForm() override;

  // The caller's class to show first (a class of the caller's set).
  TGlyphClass* fActiveGroup = nullptr;
  std::function<void(int aHelpContext)> fOnHelp;

  void Initialize() {}
  // After OK: the caller's set becomes a copy of the working copy.
  void Finalize();
  TOpenTypeFeatureSet& WorkingCopy() const { return *fFeatureSet; }
  TKerningSetGroupTree& Tree() const { return *fTree; }

  // --- the commands
  void AddClass();
  void DuplicateClass();
  void RenameClass();
  void DeleteClasses();
  void Cleanup();
  void MoveClass(int aDirection);
  void AddMembers();
  void DeleteMembers();
  void MoveMember(int aDirection);
  void SortMembers();
  void UpdateActions();

  QGroupBox* gbClasses;
  QLineEdit* edFilter;
  QToolBar* tbClasses;
  QGroupBox* gbClassInfo;
  QLabel* lblName;
  QLabel* lblSource;
  QGroupBox* gbMembers;
  TGlyphListBox* lbGlyphsMembers;
  QToolBar* tbMembers;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  QAction* acAddClass;
  QAction* acDuplicateClass;
  QAction* acDelClass;
  QAction* acRename;
  QAction* acCleanup;
  QAction* acGroupsSort;
  QAction* acGroupMoveUp;
  QAction* acGroupMoveDown;
  QAction* acAddMembers;
  QAction* acDeleteMembers;
  QAction* acMemberMoveUp;
  QAction* acMemberMoveDown;
  QAction* acSort;
  QAction* acEditSelectAll;

protected:
  void showEvent(QShowEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void CreateControls();
  QAction* NewAction(const char* aName, const char* aCaption, const char* aHint, const std::function<void()>& aRun);
  void ShowMembers(bool aKeepSelection);
  // Asks for a class name until it is usable or the user cancels; aSelf is
  // the class being renamed (its own name is allowed).
  bool AskClassName(const std::string& aCaption, const std::string& aLabel, std::string& aName,
                    const TGlyphClass* aSelf);
  bool PickGlyphs(std::vector<int32_t>& aGlyphs);
  void SelectAll();

  TTrueTypeFontManager& fFontManager;
  TOpenTypeFeatureSet& fOriginalSet;
  std::unique_ptr<TOpenTypeFeatureSet> fFeatureSet;
  TKerningSetGroupTree* fTree = nullptr;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fPainter;
  std::unique_ptr<TGlyphClass> fTempGroup;
  TGlyphClass* fWorkingGroup = nullptr;
  bool fPrepared = false;
};

// The source's name in the class information ("Font" for font and GDEF
// classes) and in the tree's hint (GDEF classes are "Unknown" there).
std::string ClassSourceInfoText(const TGlyphClass& aClass);
std::string ClassSourceHintText(const TGlyphClass& aClass);

}  // namespace vf
