// The lookup editor pages of the visual designer, one per group of lookup
// kinds: each shows its data object's items in glyph lists on the left and
// holds the place (the visual area) that the shared glyph picture moves into.
// A page rebuilds its lists in its own refresh; the designer runs the
// refresh (TOpenTypeDesignerFrm::RefreshActivePage) once at the outer end of
// its update bracket, after the part common to every page.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vf {

class TActiveChainedContextData;
class TActiveData;
class TActiveGPOSMarkData;
class TActiveGPOSPairData;
class TActiveGPOSSingleData;
class TActiveGSUBReverseData;
class TActiveGSUBSimpleData;
class TGlyphClass;
class TGlyphClassReferenceList;
class TGlyphContainer;
class TGlyphListBox;

// Pieces the pages are built of.
// A page split into its list panel (left) and visual area (right).
void MakeSplitPage(QWidget& aPage, const char* aPrefix, QWidget*& aListPanel, QWidget*& aVisualArea);
QLabel* PageLabel(const char* aName, const char* aText, QWidget* aParent);
// A signed 16-bit value edit.
QSpinBox* PageSpin(const char* aName, QWidget* aParent);
int16_t SpinValue(const QSpinBox* aSpin);
// The value and state without a change signal.
void SetSpin(QSpinBox* aSpin, int aValue, bool aEnabled);
// The class's glyphs by name, aSelected chosen (none when not listed).
void FillGlyphCombo(QComboBox& aCombo, const TGlyphClass* aClass, const TGlyphContainer* aSelected);

class TDesignerEditorPage : public QWidget {
  Q_OBJECT
public:
  TDesignerEditorPage(TActiveData& aData, const char* aName, QWidget* aParent);
  TActiveData& Data() const { return fData; }
  // The panel the glyph picture moves into (none on the context pages).
  QWidget* VisualArea() const { return fVisualArea; }
  // The panel of the item lists whose width the designer keeps.
  QWidget* ListPanel() const { return fListPanel; }
  const std::vector<TGlyphListBox*>& Lists() const { return fLists; }
  // Rebuilds the page's own controls from the data object.
  virtual void RefreshPage() = 0;
  // A click on an item of one of the page's lists.
  virtual void ItemClicked(TGlyphListBox&, int) {}
  // The designer's update bracket around the page's own edits.
  std::function<void(const std::function<void()>& aEdit)> fUpdate;

protected:
  // A list with its caption in the list panel.
  TGlyphListBox* AddList(QWidget* aParent, const char* aName, QLabel* aCaption = nullptr);
  // The list shows aObjects (kept when they are the same) with aSelected chosen.
  static void ShowItems(TGlyphListBox& aList, std::vector<void*> aObjects, void* aSelected);
  static std::vector<void*> ClassObjects(const TGlyphClassReferenceList* aList);

  TActiveData& fData;
  QWidget* fVisualArea = nullptr;
  QWidget* fListPanel = nullptr;
  std::vector<TGlyphListBox*> fLists;
};

// The pair page: the pair list with its filter and the Add and Delete
// actions, a glyph of each class in two combos, and the two values of the
// page's layer, as one kerning value while the whole subtable is plain
// kerning, else (or on request) as eight numbers.
class TDesignerPairPage : public TDesignerEditorPage {
  Q_OBJECT
public:
  TDesignerPairPage(TActiveGPOSPairData& aData, QWidget* aParent);
  void RefreshPage() override;
  void ItemClicked(TGlyphListBox& aList, int aIndex) override;
  // The filter's glyph: the font's glyph of that name, or of that one
  // character; nil when there is none.
  std::function<TGlyphContainer*(const std::string& aText)> fFindGlyph;
  // The new-pair dialog (acPairAdd).
  std::function<void()> fOnAddPair;
  // The window updates or refreshes: the value handlers do nothing.
  std::function<bool()> fIsBusy;

  QLineEdit* edFilterPair;
  QToolBar* tbPairs;
  QAction* acPairAdd;
  QAction* acPairDelete;
  TGlyphListBox* lbKerningPairs;
  QLabel* lblFirstGlyph;
  QLabel* lblSecondGlyph;
  QComboBox* cmbPairLeft;
  QComboBox* cmbPairRight;
  QWidget* pnlPairValuesBasic;
  QSpinBox* seKerning;
  QWidget* pnlPairValuesAdvanced;
  QLabel* lblPairValuesLeft;
  QLabel* lblPairValuesRight;
  QSpinBox* seLeftXAdvance;
  QSpinBox* seLeftYAdvance;
  QSpinBox* seLeftXPlacement;
  QSpinBox* seLeftYPlacement;
  QSpinBox* seRightXAdvance;
  QSpinBox* seRightYAdvance;
  QSpinBox* seRightXPlacement;
  QSpinBox* seRightYPlacement;
  QCheckBox* cbPairShowAdvanced;
  QPushButton* btnPairReset;
  QPushButton* btnPairClear;
  QLabel* lblWarnPairBehaviour;

  // Whether the eight numbers show (else the one kerning value).
  bool AdvancedMode() const { return fAdvanced; }

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void RebuildPairList();
  void RebuildCombos();
  void ShowValues();
  void UpdateEnabled();
  void FilterChanged();
  void ApplyAdvanced();
  void ApplyBasic();
  // aEdit in the update bracket, unless the window is busy.
  void Edit(const std::function<void()>& aEdit);

  TActiveGPOSPairData& fPair;
  bool fAdvanced = false;
};

}  // namespace vf
