// The glyph-and-class pickers of the designer's pages: TKerningNewPairForm
// ("New Pair Adjustment", also "New Substitution") picks a first and a second
// item for a new pair or substitution and refuses a choice the subtable
// already has; TKerningNewSingleForm ("New Single Adjustment", "Select Glyph
// or Class") picks one item for a single adjustment, a mark, a base or any
// glyph-or-class choice. Each side is a filter edit, a kind and a glyph-type
// box and a glyph list (TKernListBoxView painted by a glyph painter).
//
// The pattern of the designer's dialogs: the caller sets fields, calls
// Initialize, shows the dialog modally and, on OK, calls Finalize and reads
// the choice.
#pragma once

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"
#include "ui/designer/kerning/kernlistboxview.h"

namespace vf {

class TAbstractFeatureSetLookupSub;
class TActiveGPOSPairData;
class TActiveGSUBSimpleData;
class TGlyphListBox;
class TGPOSSingleLookupSub;
class TGPOSXXXLookupSub;
class TListBoxGlyphPainterSingleGroup;

enum class TTextDirection : uint8_t { tdLeftToRight, tdRightToLeft };
enum class TKerningNewSingleFormStyle : uint8_t { knsfSingleEntry, knsfItemSelect };

// One side of a picker: its filter, kind and type boxes, list and view.
struct TKernPickerSide {
  QLineEdit* edFilter = nullptr;
  QComboBox* cbKind = nullptr;
  QComboBox* cbGlyphType = nullptr;
  TGlyphListBox* lbGlyphs = nullptr;
  TKernListBoxView fView;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fPainter;
};

class TKerningNewPairForm : public TQSBaseForm {
  Q_OBJECT
public:
  TKerningNewPairForm(QWidget* aOwner, TFontContainer& aFontContainer, TOpenTypeFeatureSet& aFeatureSet,
                      TAbstractFeatureSetLookupSub* aSub);
  ~TKerningNewPairForm() override;

  TTextDirection fTextDirection = TTextDirection::tdLeftToRight;
  // The calling page's state (at most one set): its pair or item is chosen.
  TActiveGPOSPairData* fActiveGPOSPairData = nullptr;
  TActiveGSUBSimpleData* fActiveGSUBSimple = nullptr;
  std::function<void(int aHelpContext)> fOnHelp;

  void Initialize();
  void Finalize();
  // The first and the second item in logical order (nil without one).
  TKernListBoxItem* GetLeftSelected() const;
  TKernListBoxItem* GetRightSelected() const;

  QLabel* lbLeftGlyph;
  QLabel* lbRightGlyph;
  TKernPickerSide fLeft;
  TKernPickerSide fRight;
  QLineEdit* edLeftName;
  QLineEdit* edRightName;
  QLabel* lblInformation;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

private:
  void BuildSide(TKernPickerSide& aSide, bool aKeepSelection);
  void UpdateState();
  bool IsSubstitution() const;
  TKernListBoxItem* Selected(const TKernPickerSide& aSide) const;

  TFontContainer& fFontContainer;
  TOpenTypeFeatureSet& fFeatureSet;
  TAbstractFeatureSetLookupSub* fSub;
  // Paints a glyph item as its own one-glyph class.
  std::unique_ptr<TGlyphClass> fTempGroup;
};

class TKerningNewSingleForm : public TQSBaseForm {
  Q_OBJECT
public:
  TKerningNewSingleForm(QWidget* aOwner, TFontContainer& aFontContainer, TOpenTypeFeatureSet& aFeatureSet);
  ~TKerningNewSingleForm() override;

  // The subtables whose items a choice must not repeat (nil: none).
  TGPOSSingleLookupSub* fSubSingle = nullptr;
  TGPOSXXXLookupSub* fSubMark = nullptr;
  TGPOSXXXLookupSub* fSubBase = nullptr;
  std::function<void(int aHelpContext)> fOnHelp;

  void SetGlyphType(TFilterGlyphType aGlyphType);
  void Initialize(TKerningNewSingleFormStyle aStyle, bool aAllowMulti, bool aAllowClass0);
  // Selects the item of the class (or its glyph).
  void SetSelected(TGlyphClass* aItem);
  void Finalize();
  TKernListBoxItem* GetSelected() const;
  std::vector<TKernListBoxItem*> GetSelectedItems() const;
  // OK's check: false (with an error box) while the choice is refused.
  bool CheckSelection();

  QLineEdit* edFilter;
  QComboBox* cbKind;
  QComboBox* cbGlyphType;
  TGlyphListBox* lbGlyphs;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

private:
  void Build(bool aKeepSelection);

  bool fAllowClass0 = false;
  TKerningNewSingleFormStyle fStyle = TKerningNewSingleFormStyle::knsfSingleEntry;
  TFontContainer& fFontContainer;
  TOpenTypeFeatureSet& fFeatureSet;
  TKernPickerSide fSide;
  std::unique_ptr<TGlyphClass> fTempGroup;
};

// The button row of the kerning dialogs: "&Help" (when aHelp is given) on
// the left, OK and Cancel on the right, added to aLayout.
void AddKernDialogButtons(QWidget& aDialog, QBoxLayout& aLayout, QPushButton*& aOk, QPushButton*& aCancel,
                          QPushButton** aHelp, const char* aOkCaption, const char* aCancelCaption);

// The class a picked item stands for in aFeatureSet: its class, or for a glyph
// its one-glyph class (created when missing).
TGlyphClass* ForceClassOfItem(TOpenTypeFeatureSet& aFeatureSet, const TKernListBoxItem& aItem);

}  // namespace vf
