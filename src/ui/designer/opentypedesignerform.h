// TOpenTypeDesignerFrm: the modal OpenType designer window on a copy of a
// font's feature set. The font controller opens it (ShowOpenTypeDesigner)
// through TDesignerForms; everything the window does changes only the copy
// until OK or Apply, when the controller compares the copy with the font's
// set and records one undo step when they differ.
//
// Left the feature-set tree (its features frame), right the page control:
// page 1 the visual designer with its flag row and the lookup editor pages
// (one per group of lookup kinds, chosen by the selected lookup's kind),
// pages 2 to 4 the feature parameter pages, page 5 the feature variations;
// below the preview and, on a variable font, the masters list with the axis
// sliders; the command buttons at the bottom.
//
// Update brackets keep tree, pages and preview in step: every path that
// changes the active lookup, subtable or page data runs inside
// BeginUpdate/EndUpdate, every path that replaces lookups of the copy inside
// BeginLookupChange/EndLookupChange; the one page refresh runs when the
// outermost bracket closes. While a lookup change is open the list painters
// are answered nothing, so no list paints from a half-replaced lookup.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/baseform.h"
#include "ui/codeeditor/guisettings.h"
#include "ui/designer/designerforms.h"

class QAction;

namespace vf {

class TAbstractFeatureSetLookup;
class TAbstractFeatureSetLookupSub;
class TActiveChainedContextData;
class TActiveData;
class TActiveGPOSMarkData;
class TActiveGPOSPairData;
class TActiveGPOSSingleData;
class TActiveGSUBReverseData;
class TActiveGSUBSimpleData;
class TBaseLayerInstance;
class TCharacterVariant;
class TDesignerEditArea;
class TDesignerPreview;
class TQscPaintBox;
class TDesignerChainPage;
class TDesignerEditorPage;
class TDesignerMarkPage;
class TDesignerPairPage;
class TFeatureParamCharacterVariantPage;
class TFeatureParamSizePage;
class TFeatureParamStylisticSetPage;
class TFeatureVariationPage;
class TDesignerReversePage;
class TDesignerSimplePage;
class TDesignerSinglePage;
class TFeaturesFrame;
class TFontContainer;
class TGlyphClass;
class TGlyphContainer;
class TKerningNewSingleForm;
enum class TFilterGlyphType : uint8_t;
enum class TKerningNewSingleFormStyle : uint8_t;
class TListBoxGlyphPainterPairGroup;
class TListBoxGlyphPainterSingleGroup;
class TListBoxGlyphPainterSubSingle;
class TOTLFDebugBase;
class TOTLFExplorerBase;
class TOpenTypeFeature;
class TOpenTypeFeatureSet;
class TOpenTypeDesignerProofingForm;
class TOpenTypeDesignerSearchForm;
class TOpenTypeFeatureVariation;
class TTrueTypeFontManager;
class TVarCoordinates;
class TVariationBox;
class TVirtualKerningFeatureTree;
struct TDesignerTarget;
struct TScriptLanguageInfo;

// What the designer borrows from the shell.
struct TDesignerShellHooks {
  // The warning with "Don't show this warning again": true for Yes; aShowAgain
  // false when the box was ticked. Without it a plain question is asked.
  std::function<bool(QWidget* aOwner, const std::string& aCaption, const std::string& aMessage, bool& aShowAgain)>
      fConfirm;
  // Shows the help topic (nothing without it).
  std::function<void(int aHelpContext)> fShowHelp;
  // Runs a modal dialog of the designer's (the kerning wizard, the progress
  // of its run) in place of exec; the dialog's result.
  std::function<int(QDialog& aDialog)> fExecDialog;
};

// The zoom box's text of a factor: factor times 100 with no decimals from
// 9.99 up, else with two, followed by "%", in the user's locale.
std::string ZoomFactorText(double aFactor);
// The factor of a text typed into the zoom box ("250", "250%"): false for a
// text that is no number or gives a negative one.
bool ZoomFactorFromText(const std::string& aText, double& aFactor);

inline constexpr double cMinZoomFactor = 0.001;
inline constexpr double cMaxZoomFactor = 10;

class TOpenTypeDesignerFrm : public TQSBaseForm, public TOpenTypeDesignerForm {
  Q_OBJECT
public:
  // The page indices of pcMain and pcEditor.
  enum TMainPage { tsMainNone = 0, tsDesign = 1, tsFPSZ = 2, tsFPSS = 3, tsFPCV = 4, tsVariations = 5 };
  enum TEditorPage { tsNone = 0, tsSingle, tsPair, tsMarkToBase, tsChainedContext, tsSimple, tsRevChainContext };

  TOpenTypeDesignerFrm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet, TTrueTypeFontManager& aFontManager,
                       TDesignerShellHooks aHooks = {});
  ~TOpenTypeDesignerFrm() override;

  // --- the controller's side
  void Initialize() override;
  bool ShowModal() override;
  // After OK: a copy the user did not edit gets the font's own set back, so
  // that the controller records nothing (the tree puts scripts, languages and
  // the lookups of features in its own order when it shows them).
  void Finalize() override;
  // The copy differs from what the window opened with (or last applied).
  bool HasEdits();

  // --- brackets
  void BeginUpdate();
  void EndUpdate(bool aHasChanged);
  void BeginLookupChange();
  void EndLookupChange();
  void BeginUpdateFeature();
  void EndUpdateFeature();
  bool IsUpdating() const { return fIsUpdating; }
  bool IsLookupChanging() const { return fIsLookupChanging; }
  bool IsUpdatingFeature() const { return fIsUpdatingFeature; }
  bool IsUpdatingView() const { return fUpdatingViewCount > 0; }
  // The common part of every page refresh.
  void ApplyRequiredUpdates(TActiveData& aData);

  // --- the tree drives the pages
  void LookupChanged(TVirtualKerningFeatureTree* aSender, TAbstractFeatureSetLookup* aLookup);
  void LookupSubChanged(TAbstractFeatureSetLookup* aLookup, TAbstractFeatureSetLookupSub* aSub);
  void FeatureChanged(TVirtualKerningFeatureTree* aSender, TOpenTypeFeature* aFeature);
  void VariationChanged(TVirtualKerningFeatureTree* aSender, TOpenTypeFeatureVariation* aVariation);
  void RebuildTree(bool aStoreStates, bool aScrollIntoView);
  void RefreshSubTableCombo();
  // Init of every data object, the subtable combo and the tree, as changed.
  void RefreshAllPages();

  // --- pages by lookup kind, the refresh, the flag row
  TActiveData* GetActiveData();
  TDesignerEditorPage* ActivePage() const;
  void SelectEditorPage();
  void RefreshActivePage(bool aChanged);
  void ApplyLookupFlags();
  void RebuildFilterClassList(TActiveData& aData);
  void ShowLookupFlags(uint16_t aFlags);
  void EnableLookupFlags(bool aEnabled);

  // --- layers and masters
  void SelectMaster();
  void UpdateActiveTuples();
  void ForceRepaintAll(bool aChanged);
  void ReinitActivePages();
  void LayerAdd();
  void LayerDelete();
  void MasterSelected(int aIndex);
  void VariationCoordinatesChanged(const TVarCoordinates& aCoordinates);

  // --- the proofing window: made with the designer, shown and hidden by the
  // features frame's proofing button
  TOpenTypeDesignerProofingForm& ProofingForm() const { return *fProofing; }
  void ToggleProofing();
  // The search window ("OpenType Explorer"), likewise the explorer button's.
  TOpenTypeDesignerSearchForm& SearchForm() const { return *fSearch; }
  void ToggleExplorer();

  // --- jumps from the proofing and search windows
  void GoToDebugNode(const TOTLFDebugBase* aNode);
  void GoToExplorerNode(const TOTLFExplorerBase* aNode);
  void GoToTarget(const TDesignerTarget& aTarget, bool aDebug);

  // --- the glyph edit area and the preview
  TDesignerEditArea& EditArea() const { return *fEditArea; }
  TDesignerPreview& Preview() const { return *fPreview; }
  // Repaints the preview (aComplete) and reshapes its break point run.
  void UpdatePreview(bool aComplete, bool aBreakpoint);
  void GetPreviewScriptLanguage(TScriptLanguageInfo& aInfo) const;
  // The proofing window's break point and its choice of a debug node.
  void SetProofingBreakPoint(const TOTLFDebugBase* aDebugItem);
  void SelectProofingItem(const TOTLFDebugBase* aDebugItem);

  // --- zoom
  double ZoomFactor() const { return fActualZoomFactor; }
  void SetZoomFactor(double aFactor);
  // Enter in the zoom box.
  void ZoomTextEntered();

  // --- commands of the window
  void ApplyClick();
  bool CanCloseDesigner();
  int HelpContext() const;
  void ShowSettings();
  void ClearSubtable();
  // Import: after a confirmation when the copy is not empty, a chosen file
  // opens in the code editor.
  void ImportClick();
  // Export: the copy as feature code of the language the chosen file's
  // extension names (.otlfd, .vtp, else FEA); false, after an error box, when
  // the file cannot be written (a file there is left as it was).
  void ExportClick();
  bool ExportToFile(const std::string& aFileName);
  // Clear: everything, the anchors too unless the answer was No.
  void ClearClick();
  void ManageSubtables();
  void DoClearLookup(TAbstractFeatureSetLookup* aLookup);
  // The three ways into the feature-code editor: a feature file (its set
  // replaces the copy), the whole copy (its set is merged in) and one lookup
  // with subtables (the compiled lookup replaces it; aSelect shows it).
  void OpenInCodeEditor(const std::string& aFileName);
  void EditScriptInCodeEditor();
  void EditLookupInCodeEditor(TAbstractFeatureSetLookup* aLookup, bool aSelect);
  // A file's set replaces the copy (scrolled into view), the whole set's is
  // merged in; the tree and pages follow in one lookup change.
  void TakeCodeEditorSet(TOpenTypeFeatureSet& aOutput, bool aReplace);
  // A feature-code file dropped on the window (other files are refused).
  static bool IsFeatureCodeFile(const std::string& aFileName);
  void DropFile(const std::string& aFileName);
  void PrepareScreenshot(int aIndex);

  // --- shared with the pages
  // The glyph-or-class picker preselected with aClass: true with the picked
  // class (a picked glyph gives its one-glyph class of the copy), false with
  // nil on Cancel.
  bool PickGlyphOrClass(TGlyphClass*& aClass, bool aAllowClass0);
  // The class manager on the copy's classes, opened on aClass; on OK the
  // copy takes the edited classes, and tree, pages and preview follow.
  bool ShowClassManager(TGlyphClass* aClass);
  // The automatic kerning wizard and its run: with aExisting nil into a new
  // lookup "latn_kern" of latn/kern (replacing any lookup of that name),
  // else measuring aExisting's pairs again. False on Cancel or failure.
  bool DoAutoKern(TAbstractFeatureSetLookup* aExisting);
  // The automatic features: the settings dialog, and on OK the feature
  // builder on the copy with the chosen generators. False on Cancel.
  bool DoGenerateAndUpdate();
  // The new-pair dialog of the pair page; on OK the pair of the two picks
  // joins the subtable, selected.
  void AddPairClick();
  void AddSingleClick();
  // The add dialog of the mark page's first (second) list.
  void AddMarkClassClick(bool aFirst);
  void AnchorManagerClick();
  // The glyph a list filter names: by name, else by its one character.
  TGlyphContainer* FilterGlyph(const std::string& aText);
  bool CanEditClass(const TGlyphClass* aClass) const;
  static void SelectComboObject(QComboBox& aCombo, const void* aObject);
  static int32_t SingleCodePoint(const std::string& aText);
  // A page's edit: aEdit inside the update bracket, closed as aChanged;
  // nothing while the window updates or refreshes its pages.
  void PageEdit(const std::function<void()>& aEdit, bool aChanged = true);
  // Runs a modal dialog of the pages (through the shell's hook when set).
  int ExecDialog(QDialog& aDialog);

  TTrueTypeFontManager& FontManager() const { return fFontManager; }
  TOpenTypeFeatureSet& FeatureSet() const { return fFeatureSet; }
  TAbstractFeatureSetLookup* ActiveLookup() const { return fActiveLookup; }
  TAbstractFeatureSetLookupSub* ActiveLookupSub() const { return fActiveLookupSub; }
  TOpenTypeFeatureVariation* ActiveVariation() const { return fActiveVariation; }
  TCharacterVariant* ActiveCharacterVariant() const { return fActiveCharacterVariant; }
  TBaseLayerInstance& LayerInstance() const { return *fBaseLayerInstance; }
  const TDesignerSettings& GUISettings() const { return fGUISettings; }
  TActiveData& Data(int aEditorPage) const;
  TDesignerEditorPage& Page(int aEditorPage) const;
  TVirtualKerningFeatureTree& Tree() const;
  TListBoxGlyphPainterPairGroup& PairPainter() const { return *fPairPainter; }
  TListBoxGlyphPainterSubSingle& SubSinglePainter() const { return *fSubSinglePainter; }
  // How many page refreshes (RefreshActivePage) and preview rebuilds ran.
  int RefreshCount() const { return fRefreshCount; }
  int PreviewRebuildCount() const { return fPreviewRebuildCount; }
  const std::string& FileToBeOpened() const { return FileToBeOpened_; }

  // --- the form's controls
  QSplitter* splTop;
  QSplitter* splContent;
  TFeaturesFrame* FeaturesFrame1;
  QWidget* pnlLeft;
  QWidget* pnlRight;
  QStackedWidget* pcMain;
  QWidget* tsDesignPage;
  QWidget* pnlVisualDesignerTop;
  QLabel* lblSubtables;
  QComboBox* cmbSubTable;
  QPushButton* spbManageSubtables;
  QPushButton* btnClearSubtable;
  QCheckBox* cbRightToLeft;
  QCheckBox* cbIgnoreBase;
  QCheckBox* cbIgnoreLigatures;
  QCheckBox* cbIgnoreMarks;
  QLabel* lblProcessMarks;
  QComboBox* cbMarkAttachNM;
  QLabel* lblMarkFilteringSet;
  QComboBox* cbMarkFilter;
  QCheckBox* cbPairPosFormat1;
  QToolBar* tbMain;
  QComboBox* edZoomFactor;
  QAction* acZoom;
  QAction* acZoomReset;
  QAction* acZoomAnchor;
  QAction* acClassManager;
  QAction* acCodeEditor;
  QAction* acAnchorCloud;
  QAction* acSettings;
  QStackedWidget* pcEditor;
  // pcMain's pages 2 to 5.
  TFeatureParamSizePage* fSizePage;
  TFeatureParamStylisticSetPage* fStylisticSetPage;
  TFeatureParamCharacterVariantPage* fCharacterVariantPage;
  TFeatureVariationPage* fVariationPage;
  // The glyph picture shared by the lookup pages, with its scroll bars.
  QWidget* pnlEditArea;
  TQscPaintBox* pbKerningMark;
  QScrollBar* ScrollBarWidth;
  QScrollBar* ScrollBarHeight;
  QWidget* pnlPreview;
  // The preview's picture panel (the preview's own).
  QWidget* pnlPreviewPreview;
  QSplitter* SpTBXSplitter2;
  QWidget* pnlVariations;
  QToolBar* tbLayers;
  QAction* acLayerAdd;
  QAction* acLayerDelete;
  QTreeWidget* vstMasters;
  QWidget* pnlSliders;
  QWidget* pnlButtonsBottom;
  QPushButton* btnImport;
  QPushButton* btnExport;
  QPushButton* btnClear;
  QPushButton* btnCodeEditorScript;
  QPushButton* btnKernWizard;
  QPushButton* btnHelp;
  QPushButton* btnCancel;
  QPushButton* btnOk;
  QPushButton* btnApply;
  QTimer* tmrOpenFiles;

protected:
  void done(int aResult) override;
  void showEvent(QShowEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void CreateControls();
  QWidget* CreateFlagsRow(QWidget* aParent);
  QWidget* CreatePreviewPanel(QWidget* aParent);
  QWidget* CreateButtons(QWidget* aParent);
  void CreatePainters();
  void HookTreeEvents();
  void FillSubTableCombo();
  void UpdateDesignPage();
  void FillMasters();
  void RepaintMasters();
  void RebuildPreview();
  void RestoreLayout();
  void StoreLayout();
  void NotAvailable(const std::string& aWhat);
  // The single and mark pages' dialogs and hooks.
  void CreatePositioningPageHooks();
  TGlyphClass* PickItemClass(TKerningNewSingleForm& aForm, TFilterGlyphType aGlyphType,
                             TKerningNewSingleFormStyle aStyle, TGlyphClass* aSelected);
  // The pages let go of the shown lookup, aChange changes the copy's lookups
  // and names the lookup (and in aSub its subtable) to show, and tree and
  // pages follow.
  void ChangeLookupsAndShow(const std::function<TAbstractFeatureSetLookup*(int& aSub)>& aChange);
  void OpenFileTimer();
  // Runs aEdit inside the update bracket, closed as changed.
  void Updating(const std::function<void()>& aEdit);
  // The painters' item callbacks answer only while a lookup and a subtable
  // are selected and no lookup change is open.
  bool PaintersAnswer() const;
  void SetMainPage(int aPage);
  int EditorPageIndex() const;
  uint16_t FlagBoxes() const;

  TTrueTypeFontManager& fFontManager;
  TFontContainer& fFontContainer;
  TOpenTypeFeatureSet& fFeatureSet;
  TDesignerShellHooks fHooks;
  std::unique_ptr<TBaseLayerInstance> fBaseLayerInstance;
  std::unique_ptr<TOpenTypeDesignerProofingForm> fProofing;
  std::unique_ptr<TOpenTypeDesignerSearchForm> fSearch;
  // The copy as the window first showed it, and after each Apply.
  std::unique_ptr<TOpenTypeFeatureSet> fUnchanged;
  TVariationBox* fVariationBox = nullptr;
  TDesignerPreview* fPreview = nullptr;
  TDesignerEditArea* fEditArea = nullptr;
  TAbstractFeatureSetLookup* fActiveLookup = nullptr;
  TAbstractFeatureSetLookupSub* fActiveLookupSub = nullptr;
  TOpenTypeFeatureVariation* fActiveVariation = nullptr;
  TCharacterVariant* fActiveCharacterVariant = nullptr;
  std::unique_ptr<TActiveGPOSSingleData> fActiveGPOSSingle;
  std::unique_ptr<TActiveGPOSPairData> fActiveGPOSPair;
  std::unique_ptr<TActiveGPOSMarkData> fActiveGPOSMark;
  std::unique_ptr<TActiveChainedContextData> fActiveChain;
  std::unique_ptr<TActiveGSUBSimpleData> fActiveGSUBSimple;
  std::unique_ptr<TActiveGSUBReverseData> fActiveReverse;
  std::array<TDesignerEditorPage*, 7> fPages{};
  std::unique_ptr<TListBoxGlyphPainterPairGroup> fPairPainter;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fSinglePainter;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fMarkPainterLeft;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fMarkPainterRight;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterBacktrack;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterBacktrackExcl;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterInput;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterInputExcl;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterLookahead;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fChainPainterLookaheadExcl;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fRevChainPainterBacktrack;
  std::unique_ptr<TListBoxGlyphPainterSingleGroup> fRevChainPainterLookahead;
  std::unique_ptr<TListBoxGlyphPainterSubSingle> fSubSinglePainter;
  TDesignerSettings fGUISettings;
  double fActualZoomFactor = 1;
  int fUpdateCount = 0;
  bool fIsUpdating = false;
  int fLookupChangeCount = 0;
  bool fIsLookupChanging = false;
  int fUpdateFeatureCount = 0;
  bool fIsUpdatingFeature = false;
  int fUpdatingViewCount = 0;
  int fMastersUpdateCount = 0;
  std::string fCaptionOrg;
  bool fReadyToRock = false;
  bool fShown = false;
  std::string FileToBeOpened_;
  // The name the export dialog proposes (the last import's or export's).
  std::string fExportFileName;
  bool fPendingChanged = false;
  int fRefreshCount = 0;
  int fPreviewRebuildCount = 0;
  int fSavedTreeWidth = 0;
};

// The designer library's dialogs, put in use by the shell at start-up: the
// OpenType designer, the anchor manager and the variation sequence dialog.
class TOpenTypeDesignerForms : public TDesignerForms {
public:
  TOpenTypeDesignerForms(QWidget* aOwner, TDesignerShellHooks aHooks);
  std::unique_ptr<TOpenTypeDesignerForm> NewOpenTypeDesignerForm(TOpenTypeFeatureSet& aFeatureSet,
                                                                 TTrueTypeFontManager& aManager) override;
  std::unique_ptr<TAnchorManagerForm> NewAnchorManagerForm() override;
  std::unique_ptr<TUVSForm> NewUVSForm(TFontContainer& aFontContainer) override;
  QWidget* Owner() const { return fOwner; }

private:
  QPointer<QWidget> fOwner;
  TDesignerShellHooks fHooks;
};

// Puts the designer's dialogs in use, owned by aMainWindow.
void InstallOpenTypeDesignerForms(QWidget* aMainWindow, TDesignerShellHooks aHooks);
// The built-in dialogs again, when the ones in use are aMainWindow's (a
// window that goes after another was made leaves the other's in use).
void RemoveOpenTypeDesignerForms(QWidget* aMainWindow);

}  // namespace vf
