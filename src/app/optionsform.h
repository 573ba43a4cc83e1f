// TOptionsForm: the "Options" dialog over the per-user application settings,
// in eight pages. Initialize fills every control from the settings; Finalize
// writes them back (called after OK only). Picking a language switches the
// interface at once; RestoreSettings switches it back after Cancel. The
// active page is stored whichever way the dialog ends.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

class QTabWidget;
class QButtonGroup;

namespace vf {

// The update-check intervals in list order, in days.
inline constexpr int kUpdateCheckIntervals[] = {1, 7, 30, 182, 365, 0};

// The address of a link field (a bare host gets http), or an invalid address
// unless it is http, https or mailto.
QUrl OptionsWebLink(const QString& aText);

// Copies the installed data files and folders into aUserFolder, never over
// anything already there; each is looked for in aSourceRoots in order.
// Returns the number of files and folders copied.
int CopyDataFilesToFolder(const std::vector<std::string>& aSourceRoots, const std::string& aUserFolder);

class TOptionsForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int kPageCount = 8;
  static constexpr int kHelpContexts[kPageCount] = {191, 196, 351, 357, 226, 219, 197, 231};

  explicit TOptionsForm(QWidget* aOwner = nullptr);
  ~TOptionsForm() override;

  void Initialize();
  void Finalize();
  void RestoreSettings();
  // The help context of the active page (0 for none).
  int ActiveHelpContext() const;
  void SetActivePage(int aIndex);
  int ActivePage() const;

  // The preview texts the dialog edits: filled by the owner, read after OK.
  std::vector<std::string> PreviewTexts() const;
  void SetPreviewTexts(const std::vector<std::string>& aTexts);

  // What the link and folder buttons open; replaceable for tests.
  std::function<void(const QUrl& aUrl)> fOpenInShell;
  // The naming-field editor: the edited text, or false for Cancel.
  std::function<bool(const std::string& aCaption, std::string& aText)> fEditNamingField;

  QTabWidget* pcOptions;
  // General
  QCheckBox* cbOnStartupShowWelcome;
  QCheckBox* cbOnStartupOpenFonts;
  QComboBox* cbUpdateCheckInterval;
  QComboBox* cbLanguage;
  QComboBox* cmbInterfaceFillMode;
  QCheckBox* cbForceLightGlyphBackground;
  QLineEdit* edSamplesFontFileName;
  QToolButton* btnSamplesFontFileName;
  // View
  QCheckBox* cbShowSample;
  QComboBox* cbSamples;
  QComboBox* cbHexPrefix;
  // Preview
  QListWidget* lbPreviewText;
  QLineEdit* edPreviewText;
  QPushButton* btnAddPreviewText;
  QPushButton* btnDeletePreviewText;
  // Font
  QCheckBox* cbFontOpenFriendlyGlyphNames;
  QCheckBox* cbFontExportExcludeLegacy;
  QCheckBox* cbFontExportExcludeUnused;
  QCheckBox* cbFontExportCompressOTLF;
  QCheckBox* cbFontExportForceNotdef;
  QCheckBox* cbFontExportFlattenComponents;
  QCheckBox* cbFontExportCalcOverlap;
  QCheckBox* cbFontEnableOpenContours;
  // Personalize
  QCheckBox* cbNamingCopyright;
  QLineEdit* edNamingCopyright;
  QCheckBox* cbNamingTrademark;
  QLineEdit* edNamingTrademark;
  QCheckBox* cbNamingFontDesigner;
  QLineEdit* edNamingFontDesigner;
  QCheckBox* cbNamingFontDesignerLink;
  QLineEdit* edNamingFontDesignerLink;
  QCheckBox* cbNamingLicenseAgreement;
  QLineEdit* edNamingLicenseAgreement;
  QCheckBox* cbNamingLicenseAgreementLink;
  QLineEdit* edNamingLicenseAgreementLink;
  QComboBox* cbFontEmbedding;
  QCheckBox* cbPersVendorID;
  QComboBox* cbVendor;
  QCheckBox* cbPersVendor;
  QLineEdit* edPersVendor;
  QCheckBox* cbPersVendorURL;
  QLineEdit* edPersVendorURL;
  // Validation
  QCheckBox* cbMaxOnCurveDistance;
  QDoubleSpinBox* edMaximumRedundantOnCurvePointsDistance;
  QCheckBox* cbMaxOffCurveDistance;
  QDoubleSpinBox* edMaximumRedundantOffCurvePointsDistance;
  QSpinBox* seDisableValidationMaxNumberOfPoints;
  QSpinBox* seDisableValidationMaxNumberOfContours;
  QSpinBox* seDisableValidationMaxNumberOfCompositeGlyphMembers;
  QRadioButton* rgLocalExtremeCoordinatesDetection[2];
  // Exchange
  QDoubleSpinBox* seEPSPixelsPerEm;
  QDoubleSpinBox* seEPSOriginX;
  QDoubleSpinBox* seEPSOriginY;
  QCheckBox* cbImportForceRepositioning;
  QCheckBox* cbImportReset;
  QComboBox* cbExchangeOutlineFormat;
  // Advanced
  QCheckBox* cbWarnWhenOpening10OrMoreFonts;
  QCheckBox* cbAlwaysCreateBackupCopy;
  QCheckBox* cbWarnBeforeCloseOpenTypeDesigner;
  QCheckBox* cbWarnBeforeAnchorDelete;
  QCheckBox* cbWarnImportSmallImage;
  QPushButton* btnOpenUserDataFolder;
  QPushButton* btnCopyDataFiles;

  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  const std::string& LangOrg() const { return fLangOrg; }
  const std::string& LangNew() const { return fLangNew; }

protected:
  void done(int aResult) override;

private:
  struct TNamingRow;
  QWidget* CreateGeneralPage();
  QWidget* CreateViewPage();
  QWidget* CreatePreviewPage();
  QWidget* CreateFontPage();
  QWidget* CreatePersonalizePage();
  QWidget* CreateValidationPage();
  QWidget* CreateExchangePage();
  QWidget* CreateAdvancedPage();
  void ApplyEnableStates();
  void UpdatePreviewEdit();
  void LanguageChosen(int aIndex);

  // Check box -> the controls it enables.
  std::vector<std::pair<QCheckBox*, std::vector<QWidget*>>> fEnableRules;
  std::string fLangOrg;
  std::string fLangNew;
  bool fFilling = false;
};

}  // namespace vf
