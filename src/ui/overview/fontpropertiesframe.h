// The font properties frame: edits the font-wide data of the active window's
// font. It reads every value from the font and hands every edit to the
// font's controller, which makes it an undoable step.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimeEdit;
class QUrl;
class QToolButton;
class QVBoxLayout;

namespace vf {

class TActiveFormInfo;
class TFontContainer;
class TTrueTypeFontManager;
class TVellumforgeProject;
struct TChangedFontData;
enum class TUniversalFontProperty : uint8_t;

class TFontPropertiesFrame : public QWidget {
  Q_OBJECT
public:
  explicit TFontPropertiesFrame(QWidget* aParent);
  ~TFontPropertiesFrame() override;
  void Initialize();
  // Shows the font of the record's active window; aManager is the record's
  // font manager (the record's class lives in a library above this one).
  void SetData(TActiveFormInfo& aInfo, TTrueTypeFontManager* aManager);
  // Shows aManager's font (nothing for null); SetData ends here.
  void SetFontManager(TTrueTypeFontManager* aManager);
  // Translates the last edited control into a change request; true when
  // aControl is one of the frame's fields and yields a property.
  bool DetermineChangedFontData(QWidget* aControl, TChangedFontData& aData);
  void StyleChanged() {}
  void RefreshAll(int aSelectionMode);
  int SetDataCount() const { return fSetDataCount; }

  // Opens the localized-name dialog for the font-wide list of aProperty.
  void EditLocalizedNames(TUniversalFontProperty aProperty);
  // Opens a link button's text when it is a safe link; tells the user
  // otherwise. True when something was opened.
  bool OpenLink(const QString& aText);

  // Runs one of the frame's dialogs modally, true on OK; tests replace it.
  std::function<bool(QDialog& aDialog)> OnExecuteDialog;
  // Shows an error or information message; tests replace it.
  std::function<void(const QString& aText, bool aError)> OnMessage;
  // Opens a checked link; tests replace it.
  std::function<void(const QUrl& aUrl)> OnOpenUrl;
  // Asks the shell to process the focused control at once.
  std::function<void()> OnForceProcessControl;

  QTabWidget* pcFontProperties = nullptr;
  QScrollArea* sbFont = nullptr;
  QLineEdit *edFontPreferredFamily = nullptr, *edFontUnitsPerEm = nullptr, *edFontRevisionMajor = nullptr,
            *edFontRevisionMinor = nullptr;
  QDateEdit *dtFontCreatedDate = nullptr, *dtFontModifiedDate = nullptr;
  QTimeEdit *dtFontCreatedTime = nullptr, *dtFontModifiedTime = nullptr;
  QPushButton *btnFontCreatedNow = nullptr, *btnFontModifiedNow = nullptr;
  QCheckBox* cbAutoUpdateModifiedTimestamp = nullptr;
  QLineEdit *edFontNameCopyright = nullptr, *edFontDescription = nullptr, *edFontDesigner = nullptr,
            *edFontDesignerLink = nullptr, *edFontVendor = nullptr, *edFontVendorLink = nullptr,
            *edFontLicenseAgreement = nullptr, *edFontLicenseAgreementLink = nullptr, *edFontTrademark = nullptr,
            *edFontSample = nullptr, *edFontVariationsPostScriptNamePrefix = nullptr;
  QToolButton *btnFontDesignerLinkOpen = nullptr, *btnFontVendorLinkOpen = nullptr,
              *btnFontLicenseAgreementLinkOpen = nullptr, *btnFontSampleCheck = nullptr;
  QComboBox *cbFontVendorID = nullptr, *cbFontEmbedding = nullptr;
  QCheckBox *cbFontEmbeddingNoSubsetting = nullptr, *cbFontEmbeddingBitmapOnly = nullptr;
  // Coverage
  QListWidget *lbUnicodeRanges = nullptr, *lbCodePageRanges = nullptr;
  QToolButton *btnUnicodeCRToggleSort = nullptr, *btnCalculateUnicodeCharacterRanges = nullptr,
              *btnEditUnicodeCharacterRanges = nullptr, *btnCodePageCRToggleSort = nullptr,
              *btnCalculateCodePageCharacterRanges = nullptr, *btnEditCodePageCharacterRanges = nullptr;
  QCheckBox *cbAutoUpdateCharacterRanges = nullptr, *cbFontLastResort = nullptr;
  QLineEdit *edDesignLanguages = nullptr, *edSupportedLanguages = nullptr;

  // The "..." button beside a name field.
  QToolButton* NameButton(TUniversalFontProperty aProperty) const;
  // The edit of a name field.
  QLineEdit* NameEdit(TUniversalFontProperty aProperty) const;
  // The hint shown for a field whose value could not be read, empty when none.
  QString ErrorHint(QWidget* aControl) const;

private:
  struct TNameField;
  TFontContainer* GetFontContainer() const;
  TVellumforgeProject* GetProject() const;
  bool IsUpdatingUI() const { return fUpdateUICount > 0; }
  void BeginUpdateUI() { ++fUpdateUICount; }
  void EndUpdateUI() { --fUpdateUICount; }
  void CommitPendingEdit();
  void SendChange(const TChangedFontData& aData);
  QVBoxLayout* AddSection(QVBoxLayout* aColumn, const QString& aName, const QString& aCaption, const QString& aHint);
  void AddNameField(QVBoxLayout* aSection, const QString& aLabel, TUniversalFontProperty aProperty, QLineEdit*& aEdit,
                    QToolButton** aOpenButton = nullptr, const QString& aOpenHint = {});
  void RefreshExportOptions();
  void RefreshFontPage();
  void SetErrorHint(QWidget* aControl, const QString& aHint);
  void SendNow(TUniversalFontProperty aProperty);
  void CheckSampleText();
  void AddCoverageSection(QVBoxLayout* aColumn);
  void RefreshCoverage();
  void SendUnicodeRanges(const struct TUnicodeRanges& aRanges);
  void SendCodePageRanges(const struct TCodePageRanges& aRanges);
  void EditUnicodeRanges();
  void EditCodePageRanges();
  void WriteExportOption(const char* aKey, bool aValue);

  TActiveFormInfo* fActiveFormInfo = nullptr;
  TTrueTypeFontManager* fFontManager = nullptr;
  int fUpdateUICount = 0;
  int fSetDataCount = 0;
  bool fUnicodeRangesSort = false, fCodePageRangesSort = false;
  std::vector<TNameField> fNameFields;
  std::vector<QWidget*> fSections;
};

}  // namespace vf
