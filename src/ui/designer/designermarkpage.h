// The mark and cursive attachment page: the subtable's first and second
// class lists side by side, each with Add, Delete and Edit Class; the
// anchor class of the selected mark class with the anchor manager; a glyph
// of each selected class in two combos with stepping through every
// combination; and the two anchors that join the glyphs at the page's layer
// (with the ligature component for mark to ligature), editable on a master.
#pragma once

#include "ui/designer/designerpages.h"

namespace vf {

class TActiveGPOSMarkData;

class TDesignerMarkPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerMarkPage(TActiveGPOSMarkData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;

  // The add dialog of the first (second) list.
  std::function<void(bool aFirst)> fOnAdd;
  // The class manager opened on the class.
  std::function<void(TGlyphClass* aClass)> fOnEditClass;
  // The anchor manager.
  std::function<void()> fOnAnchorManager;
  // A Yes/No question; true for Yes.
  std::function<bool(const std::string& aQuestion)> fConfirm;
  // The lookup flags applied (the Lock boxes).
  std::function<void()> fOnLock;
  // The window updates or refreshes: the value handlers do nothing.
  std::function<bool()> fIsBusy;

  QLabel* lblMarkGroupFirst;
  QLabel* lblMarkGroupSecond;
  QToolBar* tbMarkFirst;
  QToolBar* tbMarkSecond;
  QAction* acMarkAddFirst;
  QAction* acMarkDeleteFirst;
  QAction* acMarkClassEditFirst;
  QAction* acMarkAddSecond;
  QAction* acMarkDeleteSecond;
  QAction* acMarkClassEditSecond;
  TGlyphListBox* lbKerningMarkLeft;
  TGlyphListBox* lbKerningMarkRight;
  QLabel* lblAnchor;
  QComboBox* cmbAnchor;
  QPushButton* btnAnchorManager;
  QLabel* lblMarkFirst;
  QLabel* lblMarkSecond;
  QComboBox* cmbMarkLeft;
  QComboBox* cmbMarkRight;
  QPushButton* btnPrevMark;
  QPushButton* btnNextMark;
  QLabel* lblMarkValuesFirst;
  QLabel* lblMarkValuesSecond;
  QSpinBox* seMarkLeftX;
  QSpinBox* seMarkLeftY;
  QSpinBox* seMarkRightX;
  QSpinBox* seMarkRightY;
  QCheckBox* cbAnchorFirstNULL;
  QCheckBox* cbAnchorSecondNULL;
  QCheckBox* cbAnchorFirstLock;
  QCheckBox* cbAnchorSecondLock;
  QLabel* lblCompIndex;
  QComboBox* cmbMarkCompIndex;
  QPushButton* btnMarkReset;
  QPushButton* btnMarkClear;
  QPushButton* btnMarkSameFirst;
  QPushButton* btnMarkSecond;

  // The captions of the lookup kind (3 mark to base, 4 mark to mark, 6 mark
  // to ligature, 7 cursive).
  void SetCaptions(int aLookupKind);

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void ShowSide(bool aLeft);
  void ApplyValues();
  void Edit(const std::function<void()>& aEdit);
  void Delete(bool aFirst);

  TActiveGPOSMarkData& fMark;
};

}  // namespace vf
