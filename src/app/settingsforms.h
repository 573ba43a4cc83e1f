// The view-settings dialogs of a project: "Grid Options", "Metrics Options",
// "Guidelines Options" and the single-guideline editor "Guideline". Each
// dialog works on a private copy of the settings it is given; OK writes the
// controls into the copy and assigns the copy back (one change reported),
// Cancel leaves the real settings untouched.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <memory>

#include "foundation/ui/baseform.h"
#include "fontdata/fontdatatypes.h"

class QButtonGroup;
class QGroupBox;

namespace vf {

class TGridSettings;
class TGuideline;
class TGuideLineSettings;
class TMetricsSettings;
class TSpTBXColorButton;

// The shared part of the four dialogs: the buttons and the colour button's
// choice through the colour dialog.
class TSettingsFormBase : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TSettingsFormBase(QWidget* aOwner, int aHelpContext);
  QPushButton* btnHelp;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  int HelpContext;

protected:
  // The row of Help, OK and Cancel; OK runs OkClick and then closes with OK.
  QLayout* CreateButtonRow();
  virtual void OkClick() {}
  TSpTBXColorButton* CreateColorButton(QWidget* aParent, const char* aName);
  // The "&Color" group holding a colour button.
  QGroupBox* CreateColorGroup(QWidget* aParent, const char* aName, TSpTBXColorButton*& aButton);
};

class TGridForm : public TSettingsFormBase {
  Q_OBJECT
public:
  TGridForm(QWidget* aOwner, TGridSettings& aSettings);
  ~TGridForm() override;
  void Initialize();

  QCheckBox* cbShowGrid;
  QWidget* pnlGridOptions;
  QSpinBox* edDistanceInUnits;
  QSpinBox* edDistanceInPixels;
  TSpTBXColorButton* btnColorGridLines;
  QRadioButton* rbLineStyleSolid;
  QRadioButton* rbLineStyleDots;
  QCheckBox* cbSlanted;

protected:
  void OkClick() override;

private:
  void UpdateEnabled();
  std::unique_ptr<TGridSettings> fGuiSettings;
  TGridSettings& fSettings;
};

class TMetricsForm : public TSettingsFormBase {
  Q_OBJECT
public:
  TMetricsForm(QWidget* aOwner, TMetricsSettings& aSettings);
  ~TMetricsForm() override;
  void Initialize();

  QCheckBox* cbShowFixedGridLines;
  QWidget* pnlFixedGridOptions;
  TSpTBXColorButton* btnColorRefLines;
  QRadioButton* rbLineStyleSolid;
  QRadioButton* rbLineStyleDot;
  QRadioButton* rbLineStyleDashDotDot;
  QListWidget* clbInclude;
  QCheckBox* cbLockMetrics;

protected:
  void OkClick() override;

private:
  void UpdateEnabled();
  std::unique_ptr<TMetricsSettings> fGUISettings;
  TMetricsSettings& fSettings;
};

class TGuideLinesForm : public TSettingsFormBase {
  Q_OBJECT
public:
  TGuideLinesForm(QWidget* aOwner, TGuideLineSettings& aSettings);
  ~TGuideLinesForm() override;
  void Initialize();

  QCheckBox* cbShowGuideLines;
  QWidget* pnlGuideLinesOptions;
  TSpTBXColorButton* btnColorGuideLines;
  QRadioButton* rbLineStyleSolid;
  QRadioButton* rbLineStyleDots;
  QCheckBox* cbSnapToGuidelines;
  QCheckBox* cbLockGuidelines;
  QListWidget* lbGuidelines;
  QPushButton* btnNew;
  QPushButton* btnModify;
  QPushButton* btnDelete;
  QPushButton* btnClear;

  // The guideline editor the New and Modify buttons run; replaceable for
  // tests (by default the modal "Guideline" dialog).
  std::function<TGuideline*(TGuideLineSettings& aSettings, TGuideline* aGuideline)> fEditGuideline;
  // The copy the dialog edits.
  TGuideLineSettings& GuiSettings() { return *fGUISettings; }
  static TGuideline* LineGuideline(const QListWidgetItem* aItem);

protected:
  void OkClick() override;

private:
  void UpdateButtons();
  void AddLine(TGuideline* aGuideline);
  void NewClick();
  void ModifyClick();
  void DeleteClick();
  void ClearClick();
  std::unique_ptr<TGuideLineSettings> fGUISettings;
  TGuideLineSettings& fSettings;
};

class TGuideLineModifyForm : public TSettingsFormBase {
  Q_OBJECT
public:
  explicit TGuideLineModifyForm(QWidget* aOwner);
  // Fills the controls from aGuideline (none: a horizontal one at 0).
  void Initialize(const TGuideline* aGuideline);
  // Removes aGuideline from aSettings (freeing it in any case) and adds the
  // guideline the controls describe at the end of its list.
  TGuideline* Apply(TGuideLineSettings& aSettings, TGuideline* aGuideline);

  QButtonGroup* rgLineType;
  QRadioButton* rbType[4];
  QDoubleSpinBox* edX1;
  QDoubleSpinBox* edY1;
  QDoubleSpinBox* edX2;
  QDoubleSpinBox* edY2;
  QDoubleSpinBox* edAngle;

  TGuideType TheGuideType = TGuideType::gtHorizontal;
  TIntPoint Point1;
  TIntPoint Point2;
  double Angle = 0;

private:
  void UpdateEnabled();
};

// Each shows its dialog modally over aSettings; true when closed with OK.
bool ShowGridOptions(QWidget* aOwner, TGridSettings& aSettings);
bool ShowMetricsOptions(QWidget* aOwner, TMetricsSettings& aSettings);
bool ShowGuideLinesOptions(QWidget* aOwner, TGuideLineSettings& aSettings);
// The guideline that now stands in aSettings, or none when cancelled.
TGuideline* EditGuideline(TGuideLineSettings& aSettings, TGuideline* aGuideline, QWidget* aOwner = nullptr);

}  // namespace vf
