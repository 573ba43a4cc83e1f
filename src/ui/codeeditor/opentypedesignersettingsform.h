// TFormOpenTypeDesignerSettings: the "OpenType Designer Settings" dialog. One
// page edits the visual designer's colours and view switches (application
// settings), the other the code editor's font, colours and view options (its
// own copy of TOpenTypeFeatureEditorSettings). The opener shows one page:
// Initialize(0) the visual editor, Initialize(1) the code editor. Nothing is
// stored before Finalize, which the opener calls after OK.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

#include "foundation/ui/baseform.h"
#include "ui/codeeditor/codesettings.h"

namespace vf {

class TSpTBXColorButton;

// The editor font as a Qt font: the family when it is installed, else the
// system's fixed-pitch font, at the stored size.
QFont EditorQFont(const TEditorFont& aFont);

class TFormOpenTypeDesignerSettings : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFormOpenTypeDesignerSettings(QWidget* aOwner = nullptr);
  ~TFormOpenTypeDesignerSettings() override;

  // 0 the visual editor page, 1 the code editor page.
  void Initialize(int aTabIndex);
  void Finalize();
  void PrepareScreenshot();

  TOpenTypeFeatureEditorSettings& CodeSettings() { return *fCodeSettings; }
  // The help button's action (none by default).
  std::function<void(int aHelpContext)> fOnHelp;

  QTabWidget* pcTabs;
  // Visual editor
  TSpTBXColorButton* btnGrid;
  TSpTBXColorButton* btnBackground;
  TSpTBXColorButton* btnBaseLine;
  TSpTBXColorButton* btnGlyphFillColor;
  TSpTBXColorButton* btnAnchorCloud;
  QCheckBox* cbShowGrid;
  QCheckBox* cbShowBearings;
  QCheckBox* cbShowBaseLine;
  QCheckBox* cbFillGlyphOutlines;
  QCheckBox* cbShowAnchorCloud;
  // Code editor
  QLabel* lblSelectedFont;
  QPushButton* btnSelectFont;
  QCheckBox* cbShowLineNumbers;
  QCheckBox* cbUseLineWrapping;
  QComboBox* cbQuickPick;
  QComboBox* cbElement;
  TSpTBXColorButton* btnForeGroundColor;
  TSpTBXColorButton* btnBackgroundColor;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // The colour buttons' handlers (also for tests).
  void ForegroundColorChanged(const QColor& aColor);
  void BackgroundColorChanged(const QColor& aColor);
  void QuickPickChanged(int aIndex);
  void ElementChanged();

private:
  QWidget* CreateVisualPage();
  QWidget* CreateCodePage();
  TSpTBXColorButton* CreateColorButton(QWidget* aParent, const char* aName);
  void ShowCodeSettings();
  void ElementColorChanged(bool aForeground, const QColor& aColor);

  std::unique_ptr<TOpenTypeFeatureEditorSettings> fCodeSettings;
  bool fChanging = false;
  bool fLoading = false;
};

}  // namespace vf
