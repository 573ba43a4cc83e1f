// The single adjustment page: the adjustments of the subtable with a filter
// and the Add and Delete actions, a glyph of the selected adjustment's class
// in a combo, and the adjustment's value at the page's layer as four
// numbers, editable on a master where the adjustment stores a value.
#pragma once

#include "ui/designer/designerpages.h"

namespace vf {

class TActiveGPOSSingleData;

class TDesignerSinglePage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerSinglePage(TActiveGPOSSingleData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  // The filter's glyph: the font's glyph of that name, or of that one
  // character; nil when there is none.
  std::function<TGlyphContainer*(const std::string& aText)> fFindGlyph;
  // The new-adjustment dialog (acSingleAdd).
  std::function<void()> fOnAddSingle;
  // The window updates or refreshes: the value handlers do nothing.
  std::function<bool()> fIsBusy;

  QToolBar* tbSingles;
  QAction* acSingleAdd;
  QAction* acSingleDelete;
  QLineEdit* edFilterSingle;
  TGlyphListBox* lbKerningSingle;
  QLabel* lblGlyph;
  QComboBox* cmbSingle;
  QSpinBox* seSingleXAdvance;
  QSpinBox* seSingleYAdvance;
  QSpinBox* seSingleXPlacement;
  QSpinBox* seSingleYPlacement;
  QPushButton* btnSingleReset;
  QPushButton* btnSingleClear;
  QCheckBox* cbSingleHideUnused;

  // The value-format bits of the enabled value edits (0x0001 X placement,
  // 0x0002 Y placement, 0x0004 X advance, 0x0008 Y advance); the drags of
  // the picture follow it.
  uint16_t EditMask() const;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void RebuildList();
  void ShowValues();
  void FilterChanged();
  void ApplyValues();
  void Edit(const std::function<void()>& aEdit);

  TActiveGPOSSingleData& fSingle;
};

}  // namespace vf
