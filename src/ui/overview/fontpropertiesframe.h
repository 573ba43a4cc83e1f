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
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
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

class TAxisLocationBox;
class TActiveFormInfo;
class TBaseLayer;
struct TCombinedAxisProperties;
struct TCombinedInstanceProperties;
struct TCombinedMasterProperties;
struct TCombinedName;
struct TCombinedPanose;
class TSingleNameList;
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

  // Axes page
  QScrollArea* sbAxes = nullptr;
  QTreeWidget *vstAxes = nullptr, *vstAxisValues = nullptr, *vstAxisValuesMulti = nullptr;
  QToolBar *tbAxes = nullptr, *tbAxisValues = nullptr;
  QMenu *miAxesAdd = nullptr, *miAxisAddUnofficial = nullptr, *miAxisValuesAdd = nullptr, *miAxisValuesGenerate = nullptr;
  QAction *acAxisAdd_wght = nullptr, *acAxisAdd_wdth = nullptr, *acAxisAdd_opsz = nullptr, *acAxisAdd_ital = nullptr,
          *acAxisAdd_slnt = nullptr, *acAxisAddCustom = nullptr, *acAxisAddGlobal = nullptr, *acAxesDelete = nullptr,
          *acAxisMoveUp = nullptr, *acAxisMoveDown = nullptr, *acAxisValuesAddValue = nullptr,
          *acAxisValuesAddRange = nullptr, *acAxisValuesAddLinked = nullptr, *acAxisValuesAddMulti = nullptr,
          *acAxisValuesDelete = nullptr, *acAxisValuesGenerateFromAxes = nullptr,
          *acAxisValuesGenerateFromInstances = nullptr;
  QComboBox *cbAxisTag = nullptr, *cbAxisValueFormat = nullptr, *cbAxisValueAxis = nullptr;
  QLineEdit *edAxisName = nullptr, *edAxisOrdering = nullptr, *edAxisMappings = nullptr, *edAxisValueName = nullptr,
            *edElidedFallbackName = nullptr, *edAxisValueDefault = nullptr, *edAxisValueMin = nullptr,
            *edAxisValueMax = nullptr, *edAxisValueLinked = nullptr;
  QCheckBox *cbAxisHidden = nullptr, *cbAxisDiscrete = nullptr, *cbAxisValueElided = nullptr,
            *cbAxisValueOlderSiblingFont = nullptr;
  QLabel* lblAxisValuesCaption = nullptr;
  QWidget *cpAxisValuesCommon = nullptr, *cpAxisValuesMulti = nullptr;
  QPushButton *btnAxisValuesMultiAdd = nullptr, *btnAxisValuesMultiModify = nullptr, *btnAxisValuesMultiDelete = nullptr;

  // Masters page
  QScrollArea* sbMasters = nullptr;
  QTreeWidget* vstMasters = nullptr;
  QToolBar* tbMasters = nullptr;
  QMenu *miMastersAdd = nullptr, *pmMasters = nullptr;
  QAction *acMastersDelete = nullptr, *acMastersSetAsDefault = nullptr;
  QLineEdit* edMasterName = nullptr;
  QCheckBox *cbMasterIncludeMetrics = nullptr, *cbUseTypoMetrics = nullptr, *cbIncludeVerticalMetrics = nullptr,
            *cbAutoUpdateAdditionalMetrics = nullptr;
  QPlainTextEdit* mmMasterNote = nullptr;
  TAxisLocationBox *fMastersAxisLocationBox = nullptr, *fInstancesAxisLocationBox = nullptr;
  QLineEdit *edMasterTypoAscender = nullptr, *edMasterTypoDescender = nullptr, *edMasterTypoLineGap = nullptr,
            *edMasterWinAscent = nullptr, *edMasterWinDescent = nullptr, *edMasterAscender = nullptr,
            *edMasterDescender = nullptr, *edMasterLineGap = nullptr, *edMasterxHeight = nullptr,
            *edMasterCapHeight = nullptr, *edMasterItalicAngle = nullptr, *edMasterCaretSlope = nullptr,
            *edMasterCaretOffset = nullptr, *edMasterVertTypoAscender = nullptr, *edMasterVertTypoDescender = nullptr,
            *edMasterVertTypoLineGap = nullptr, *edMasterVertCaretSlope = nullptr, *edMasterVertCaretOffset = nullptr,
            *edMasterSubscriptXSize = nullptr, *edMasterSubscriptYSize = nullptr, *edMasterSubscriptXOffset = nullptr,
            *edMasterSubscriptYOffset = nullptr, *edMasterSuperscriptXSize = nullptr,
            *edMasterSuperscriptYSize = nullptr, *edMasterSuperscriptXOffset = nullptr,
            *edMasterSuperscriptYOffset = nullptr, *edMasterStrikeoutSize = nullptr,
            *edMasterStrikeoutPosition = nullptr, *edMasterUnderlinePosition = nullptr,
            *edMasterUnderlineThickness = nullptr;
  QLabel *lblRiseRunItalic = nullptr, *lblRiseRunCaret = nullptr, *lblRiseRunVertCaret = nullptr;
  QPushButton *btnCalculateMetrics = nullptr, *btnCalculateAdditionalMetrics = nullptr,
              *btnCalculateRecommendedSizes = nullptr, *btnDefaultVerticalMetrics = nullptr;
  QTreeWidget* lvGaspRanges = nullptr;
  QPushButton *btnGaspInsert = nullptr, *btnGaspModify = nullptr, *btnGaspDelete = nullptr, *btnGaspGenerate = nullptr;

  // Instances page
  QScrollArea* sbInstances = nullptr;
  QTreeWidget* vstInstances = nullptr;
  QToolBar* tbInstances = nullptr;
  QAction *acInstancesAdd = nullptr, *acInstancesDelete = nullptr, *acInstancesGenerate = nullptr;
  QLineEdit *edInstanceName = nullptr, *edInstanceNameTypographicFamily = nullptr,
            *edInstanceNameTypographicSubfamily = nullptr, *edInstanceNameFontFamily = nullptr,
            *edInstanceNameFullFontName = nullptr, *edInstanceNameVersion = nullptr,
            *edInstanceNameUniqueFontID = nullptr, *edInstanceNamePostscript = nullptr,
            *edInstanceNameWWSFamily = nullptr, *edInstanceNameWWSSubfamily = nullptr,
            *edInstanceNamePostScriptCIDFindfontName = nullptr, *edInstanceNameCompatibleFull = nullptr;
  QComboBox *edInstanceNameFontSubfamily = nullptr, *cbInstanceWeightClass = nullptr, *cbInstanceWidthClass = nullptr,
            *cbFontFamilyClass = nullptr, *cbFontFamilySubclass = nullptr;
  QCheckBox *cbInstanceInclude = nullptr, *cbAutoUpdateFontFamNames = nullptr, *cbAutoUpdateExtendedNaming = nullptr;
  // PANOSE
  QLabel* lblP[10] = {};
  QComboBox* cbPanose[10] = {};
  QLineEdit* edInstancePanose = nullptr;
  QCheckBox* cbHex = nullptr;

  // Edits a gasp range: aIndex -1 adds; true on OK with the limit and
  // behaviour flags filled. Set by the shell (its gasp dialog); unset counts
  // as Cancel.
  std::function<bool(int aIndex, int32_t& aRangeMaxPPEM, int32_t& aRangeGaspBehavior)> OnEditGaspRange;
  // Fills the add-master menu before it pops up (the shell's).
  std::function<void(QMenu& aMenu)> OnFillAddMasterPopup;
  // Shows a master or an instance (double-click in the lists).
  std::function<void(int aMasterIndex)> OnShowMaster;
  std::function<void(int aInstanceIndex)> OnShowInstance;
  // Asks the shell to redraw the active font's windows.
  std::function<void()> OnInvalidateActiveFont;
  // The base layer of the active window (new instances start there); the
  // default master when unset.
  std::function<const TBaseLayer*()> OnActiveBaseLayer;
  // Runs the axis-value combination dialog; tests replace it (else
  // OnExecuteDialog runs it).
  std::function<bool(QDialog& aDialog)> OnExecuteAxisValueDialog;

  // The "..." button beside a name field.
  QToolButton* NameButton(TUniversalFontProperty aProperty) const;
  // The edit of a name field.
  QLineEdit* NameEdit(TUniversalFontProperty aProperty) const;
  // The hint shown for a field whose value could not be read, empty when none.
  QString ErrorHint(QWidget* aControl) const;

private:
  struct TNameField;
  struct TItemNameField;
  struct TMetricField;
  void BuildAxesPage();
  void BuildMastersPage();
  void BuildMetricSections(QVBoxLayout* aColumn);
  void BuildInstancesPage();
  void BuildPanoseSection(QVBoxLayout* aColumn);
  void UpdateAxisColumns();
  void UpdateAxes(int aSelectionMode);
  void UpdateAxesSelection(int aSelectionMode);
  void UpdateAxisValues(int aSelectionMode);
  void UpdateAxisValuesSelection(int aSelectionMode);
  void UpdateAxisValuesMulti(int aSelectionMode);
  void UpdateAxisValuesMultiSelection(int aSelectionMode);
  void UpdateMasters(int aSelectionMode);
  void UpdateMastersSelection(int aSelectionMode);
  void UpdateMetrics(const TCombinedMasterProperties& aCombined, bool aReadOnly);
  void UpdateGaspRanges(const TCombinedMasterProperties& aCombined, bool aReadOnly);
  void UpdateGaspButtons();
  void UpdateInstances(int aSelectionMode);
  void UpdateInstancesSelection(int aSelectionMode);
  void ShowPanose(const TCombinedPanose& aPanose);
  void ShowFamilyClass(const TCombinedInstanceProperties& aCombined);
  void UpdateSlopeLabel(QLineEdit* aEdit, QLabel* aLabel);
  void RunListAction(const std::function<void(TTrueTypeFontManager&)>& aAction);
  void AddItemNameField(QVBoxLayout* aSection, const QString& aLabel, TUniversalFontProperty aProperty,
                        QLineEdit*& aEdit);
  void ShowItemName(TUniversalFontProperty aProperty, const TCombinedName& aName);
  void EditItemLocalizedNames(TUniversalFontProperty aProperty);
  void EditGaspRange(bool aAdd);
  void EditAxisValueCombination(bool aAdd);
  void SendImmediate(TUniversalFontProperty aProperty, bool aValue);
  void SendImmediateInteger(TUniversalFontProperty aProperty, int64_t aValue);
  // An integer change sent whatever the frame is doing.
  void SendIntegerChange(TUniversalFontProperty aProperty, int64_t aValue);
  bool DetermineAxesChange(QWidget* aControl, TChangedFontData& aData);
  bool DetermineMastersChange(QWidget* aControl, TChangedFontData& aData);
  bool DetermineInstancesChange(QWidget* aControl, TChangedFontData& aData);
  bool DeterminePanoseChange(QWidget* aControl, TChangedFontData& aData);
  QWidget* ItemSectionContent(QVBoxLayout* aSection);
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
  std::vector<TItemNameField> fItemNameFields;
  std::vector<TMetricField> fMetricFields;
  std::vector<QWidget*> fSections;
  bool fDisplayAsHex = false;
  int fPanoseKind = -1;  // family kind the digit lists are built for; -1 for "not a single kind"
  QString fInstancesSortColumnText;
  bool fInstancesSorted = false;
};

}  // namespace vf
