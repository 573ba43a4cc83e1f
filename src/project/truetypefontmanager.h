// TTrueTypeFontManager: the controller of one open font. It owns the font,
// its project document, its undo history and its selections, and every
// command on the font is one of its methods.
//
// Recording: one command is one undo group and one update bracket of the
// font (UndoBeginUpdate .. UndoEndUpdate; nested brackets of a command that
// calls another join the outer group). Inside, each piece of old state is an
// item of the streamer bound to the restore procedure that can put it back;
// a restore procedure first adds the record of the opposite direction to
// the group the streamer opened for it, then restores, so undo and redo
// share one code path.
//
// Records (native little-endian unless said otherwise):
//   action header:      u16 action type, u8 target, u8 edit across layers,
//                       then the action's own header
//   glyph-layer header: i32 glyph index, i32 master item index
//   selection action:   action header; u8 has data, u8 is undo; three i32
//                       block positions (selection, hinting, data; 0 when
//                       absent); the selection (count, indexes, and for the
//                       layer targets the master item index or -1); the
//                       stripped hinting (count, then glyph index, master
//                       index and the big-endian sized instructions); the
//                       data: the action's font data, or per selected glyph
//                       [u8 scope for stAllLayers] u8 included and, when
//                       included, i32 end position and the glyph's or
//                       layer's data. The end position lets a replay skip a
//                       glyph whose layer it cannot find.
//   glyph-layer change: BE16 flags, layer header, then by flag bits: 2
//                       outline, 4 mask, (8 swap outline and mask), 16
//                       element selection (32: a second one), 64 point
//                       selection (128: a second one), 256 control point.
//   hinting:            layer header and sized instructions (re-add), or
//                       the layer header alone (re-remove).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "foundation/exceptions.h"
#include "foundation/objectex.h"
#include "foundation/progressthread.h"
#include "geometry/pointactions.h"
#include "project/actionbase.h"
#include "project/actiontypes.h"

namespace vf {

class TBaseGlyphLayer;
class TBaseLayer;
class TCharMetricsObjectList;
class TOutlineContours;
class TOutlineElements;
class TOpenTypeFeatureSet;
class TBitmap;
struct TBitmapTraceOptions;
class TSingleNameList;
class TVarTuple;
class TVariationAxis;
struct TCombinedGlyphProperties;
class TBaseLayerInstance;
class TCharacterContainer;
class TFontContainer;
class TFontMaster;
class TGlyphContainer;
class TGlyphLayerMaster;
class TMemoryStream;
class TSelectedGlyphList;
class TStream;
class TUndoRedoRepeatItem;
class TVellumforgeProject;
class TqscUndoRedoRepeatStreamer;
struct TPrintGlyphOptions;
enum class TOpenContours : uint8_t;

class TTrueTypeFontManager;
class TTrueTypeFontExportThread;
class TAbstractFontExportThread;
class TOpenTypeImporter;
// Runs a worker (created paused) to its end and sets the status from the way
// it ended; the shell runs it under the modal progress dialog.
using TProgressWorkerRunner =
    std::function<void(TProgressThreadEx& aWorker, const std::string& aCaption, TActionStatus& aStatus)>;
// What the document operations ask of the user interface; each has a
// default fit for running without one.
struct TFontDocumentHooks {
  // A yes/no warning; true for Yes (default: No).
  std::function<bool(const std::string& aQuestion)> fAskYesNo;
  // Opens an address (the help forum, the web-font test page) (default:
  // nothing).
  std::function<void(const std::string& aAddress)> fOpenAddress;
  // Shows an error message with an OK button (default: nothing).
  std::function<void(const std::string& aMessage)> fShowError;
  // Shows an information message with an OK button (default: nothing).
  std::function<void(const std::string& aMessage)> fShowInformation;
  // An open dialog for one existing file, owned by the main window, with
  // its title, filter ("Name|*.a;*.b|..."), the filter entry selected first
  // (1-based) and initial folder; true with the chosen file on OK
  // (default: Cancel).
  std::function<bool(const std::string& aTitle, const std::string& aFilter, int aFilterIndex,
                     const std::string& aInitialDir, std::string& aFileName)>
      fChooseOpenFile;
};
// What the automatic metrics wizard hands back on OK.
struct TAutoMetricsChoice {
  TAutoMetricsOption Option = TAutoMetricsOption::amoFixedBearings;
  TAutoMetricsData Data;
  TSelectionTarget Target = TSelectionTarget::stFontGlyphs;
  // The range box shows "All" rather than "Selected".
  bool AllGlyphs = true;
};
// Shows the automatic metrics wizard for a controller; true on OK with the
// choice filled in.
using TAutoMetricsWizard = std::function<bool(TTrueTypeFontManager& aManager, TAutoMetricsChoice& aChoice)>;
// The characters the user selected; the font owns them.
using TCharacterRange = std::vector<TCharacterContainer*>;
// Makes the action class of an action type.
using TActionCreator =
    std::function<std::unique_ptr<TActionBase>(TFontContainer* aFontContainer, TSelectionTarget aTarget,
                                               TActionType aActionType)>;

// Glyph-layer record flags.
inline constexpr uint16_t kLayerRecordOutline = 2;
inline constexpr uint16_t kLayerRecordMask = 4;
inline constexpr uint16_t kLayerRecordSwapMask = 8;
inline constexpr uint16_t kLayerRecordElementSelection = 16;
inline constexpr uint16_t kLayerRecordSecondElementSelection = 32;
inline constexpr uint16_t kLayerRecordPointSelection = 64;
inline constexpr uint16_t kLayerRecordSecondPointSelection = 128;
inline constexpr uint16_t kLayerRecordControlPoint = 256;

class TTrueTypeFontManager : public TObjectEx {
public:
  TTrueTypeFontManager();
  ~TTrueTypeFontManager() override;
  TTrueTypeFontManager(const TTrueTypeFontManager&) = delete;
  TTrueTypeFontManager& operator=(const TTrueTypeFontManager&) = delete;
  std::string ClassName() const override { return "TTrueTypeFontManager"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TVellumforgeProject& Project() const { return *fProject; }
  TFontContainer& FontContainer() const { return *fFontContainer; }
  const std::string& Filename() const { return fFileName; }
  void SetFilename(const std::string& aValue);
  int32_t FontIndex() const { return fFontIndex; }
  void SetFontIndex(int32_t aValue) { fFontIndex = aValue; }
  void SetUpdateFileName(TUpdateFileName aHandler) { fUpdateFileName = std::move(aHandler); }
  TqscUndoRedoRepeatStreamer& UndoRedoRepeat() const { return *fUndoRedoRepeat; }
  TBaseLayerInstance& SelectedLayerInstance() const { return *fSelectedLayerInstance; }
  TSelectedGlyphList& SelectedGlyphList() const { return *fSelectedGlyphList; }
  TCharacterRange& SelectedCharacterList() const { return *fSelectedCharacterList; }
  bool ValidInternalCopyState() const { return fValidInternalCopyState; }
  void SetValidInternalCopyState(bool aValue) { fValidInternalCopyState = aValue; }

  // --- the action factory
  // Binds an action type to its class; the action units do this once at
  // start-up.
  static void RegisterActionClass(TActionType aActionType, TActionCreator aCreator);
  static bool ActionClassRegistered(TActionType aActionType);
  // Binds the program's own action classes, once per process (every new
  // controller makes sure of it).
  static void RegisterBuiltInActionClasses();
  // A new action of the type's class; a type without a class, or an ordinal
  // outside the enumeration, raises FontException "Unknown action type".
  std::unique_ptr<TActionBase> CreateAction(TActionType aActionType, TSelectionTarget aTarget);
  std::unique_ptr<TActionBase> CreateAction(int aActionTypeOrdinal, TSelectionTarget aTarget);
  std::unique_ptr<TActionBase> ReadActionHeader(TStream& aStream);
  void WriteActionHeader(TStream& aStream, TActionBase& aAction);
  void WriteHeaderGlyphLayer(TStream& aStream, const TGlyphLayerMaster& aLayerMaster);
  void WriteHeaderAnchorLayer(TStream& aStream, const TGlyphContainer& aGlyph, const TFontMaster& aLayer);
  // The glyph's layer for the recorded master; nullptr when the glyph has
  // no such layer. A glyph index outside the font raises.
  TGlyphLayerMaster* ReadHeaderGlyphLayer(TStream& aStream);
  void ReadHeaderAnchorLayer(TStream& aStream, TGlyphContainer*& aGlyph, TFontMaster*& aMaster);
  uint16_t ReadLayerRecordFlags(TStream& aStream);

  // --- undo groups
  void UndoBeginUpdate(const std::string& aCaption);
  void UndoEndUpdate();
  void BeginActionUndoGroup(TActionBase& aAction);
  void BeginGlyphMasterUndoGroup(TGlyphContainer& aGlyph, const TFontMaster* aMaster, const std::string& aText);
  // Also strips the hinting of the layer and of the layers that use it.
  void BeginLayerUndoGroup(TGlyphLayerMaster& aLayer, const std::string& aText);
  void FontBeginUpdate();
  void EndFontUpdate();
  void PerformUndo(int aCount = 1);
  void PerformRedo(int aCount = 1);
  // Repeat is not offered: nothing records a repeat item.
  void PerformRepeat() {}

  // --- actions
  bool PerformActionByType(TActionType aActionType, TSelectionTarget aTarget, const std::string& aCaption = {});
  bool PerformSelectionAction(TActionBase& aAction);
  void RestorePerformSelectionAction(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  TSelectionTarget ResolveGlyphTarget(TGlyphContainer& aGlyph, const TActionBase& aAction);

  // --- direct records
  void ReplayGlyphLayerChange(TStream& aIn, TStream& aOut);
  void RestoreGlyphLayerChange(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestorePerformGenericOutlineOperation(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RemoveLayerHinting(TGlyphLayerMaster& aLayer);
  void RemoveHintingOfLayerAndUsers(TGlyphLayerMaster& aLayer);
  void RestoreAddHinting(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreRemoveHinting(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Adds a new item of the open group bound to one of this controller's
  // restore procedures.
  TMemoryStream& AddUndoItem(void (TTrueTypeFontManager::*aProcedure)(TUndoRedoRepeatItem&, TMemoryStream&));

  // --- captions and selection lookups
  std::string GlyphCaptionPrefix(int32_t aGlyphIndex) const;
  std::string GlyphMasterCaptionPrefix(const TGlyphContainer& aGlyph, const TFontMaster* aMaster) const;
  std::string GlyphLayerCaptionPrefix(const TGlyphLayerMaster& aLayer) const;
  TGlyphContainer* SingleSelectedGlyph() const;
  TGlyphLayerMaster* SingleSelectedGlyphLayer() const;
  // The layer the user is shown: the layer instance's, or the default
  // master while the instance holds none.
  const TBaseLayer* ShownLayer() const;

  // --- glyph and outline commands (glyphcommands.cpp)
  // Outline actions without parameters, each with its own caption.
  bool ActionOutlineAddToMask(TSelectionTarget aTarget);
  bool ActionOutlineClearMask(TSelectionTarget aTarget);
  bool ActionOutlineSetAsMask(TSelectionTarget aTarget);
  bool ActionOutlineSwapWithMask(TSelectionTarget aTarget);
  bool ActionGlyphDecompose(TSelectionTarget aTarget);
  bool ActionGlyphMakeEmpty(TSelectionTarget aTarget);
  bool ActionOutlineAutoSideBearings();
  bool ActionDecomposeComponents();
  bool DeleteSelectedElements();
  bool AddSelectedPoints();
  bool ActionOutlineContoursDirection();
  bool JoinContours();
  bool SplitContours();
  bool OptimizeContours();
  bool ActionOutlineRemoveMarginalElements();
  bool ActionOutlineCorrectContourDirections();
  bool ToggleOpenContours();
  bool ExtendCorner();
  bool AddOverlap();
  bool SplitSelfIntersectingContours();
  bool SetFirstPoint();
  // Outline actions with parameters.
  bool ActionConvertCurves(TBezierCurve aConvertTo, TSelectionTarget aTarget);
  bool ActionOutlineTransformElements(const std::string& aTitle, const TCM& aMatrix);
  bool ActionOutlineTransformPoints(const std::string& aTitle, const TCM& aMatrix);
  bool GlyphTransformSelectedElements(const std::string& aTitle, TCM aMatrix);
  bool GlyphTransformSelectedPoints(const std::string& aTitle, TCM aMatrix);
  bool GlyphMoveSelectedElements(double aDiffX, double aDiffY);
  bool GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions);
  bool GlyphSelectedPointsChangeCurveKind(bool aCurveKind);
  bool ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX, double aValueY,
                          bool aOnCurve);
  bool GlyphDuplicateSelectedElements(double aDiffX, double aDiffY);
  bool DeleteSelectedPoints(bool aSmart);
  bool SplitContourSegmentAtPos(TCoordinatePoint aPos, double aMargin);
  bool SegmentMove(TCoordinatePoint aPosStart, TCoordinatePoint aPosEnd, double aMargin);
  bool KnifeOperation(TCoordinatePoint aPosStart, TCoordinatePoint aPosEnd);
  bool ContoursOperation(TMSIOperation aOperation, TSelectionTarget aTarget, bool aAll);
  bool ActionOutlineElementsOrder(TOrderAction aOrderAction);
  bool ActionOutlineElementsAlign(TAlignAction aAlignAction);
  bool ActionOutlinePointsAlign(TAlignAction aAlignAction);
  bool ActionOutlineElementsDistribute(TDistributeAction aDistributeAction);
  bool ActionOutlinePointsDistribute(TDistributeAction aDistributeAction);
  // Nothing happens for an empty element or contour list.
  bool ActionOutlineAddElements(const std::string& aUndoRedoText, TOutlineElements& aElements,
                                bool aFixContourDirection, TSelectionTarget aTarget);
  bool ActionOutlineAddContours(const std::string& aUndoRedoText, const TOutlineContours& aOutlineContours,
                                bool aPerformExchangeTransform, bool aFixContourDirection, TSelectionTarget aTarget);
  bool AddContoursToGlyphEx(TGlyphLayerMaster* aLayerMasterSrc, const std::string& aTitle);
  bool ReplaceGlyphMember(int32_t aMemberIndex, int32_t aGlyphIndex);
  // The glyphs of the list, in order, as components of the selected glyphs.
  bool AddGlyphMembers(TSelectedGlyphList& aGlyphList, const std::string& aCaption);
  // Glyph-level commands.
  bool ActionGlyphType(TGlyphOpenTypeType aType);
  bool ActionGlyphCustomFormula(const std::string& aFormula);
  // The composite commands set their action's parameters through its header.
  bool CompositesAutoAttach(bool aActivate);
  bool CompleteComposites(TCompleteCompositesAction aAction);
  // The selected elements of the first selected glyph move into a new glyph
  // (named aGlyphName, made unique) that the glyph then uses as a component.
  bool ActionTurnIntoComponent(const std::string& aGlyphName);
  bool ActionGlyphTagIndex(int32_t aTag, bool aToggle, TSelectionTarget aTarget);
  bool ActionGlyphTagCustom(TAlphaColor aTagColor, TSelectionTarget aTarget);
  // Exactly one glyph selected. Text that does not parse shows the error
  // and changes nothing.
  bool ActionGlyphCodepointsChange(const std::string& aCodepointsText);
  // gpNote and gpName; any other property raises "Unsupported Glyph
  // Property" before any change.
  bool ActionGlyphPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue);
  bool ActionGlyphPropertyChange(TGlyphProperty aGlyphProperty, int32_t aValue);
  bool ActionLayerPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue);
  bool ActionFontGlyphNew(TInsertGlyphTarget aInsertGlyphTarget, int32_t aCount);
  bool ActionFontFormulaNew(int32_t aStartIndex, const std::vector<std::string>& aFormulas);
  bool DeleteSelectedGlyphs();
  // The merged properties of the selected glyphs on the shown layer (every
  // layer with EditAcrossLayers).
  TCombinedGlyphProperties CalcCombinedGlyphProperties();
  bool InsertGlyphsByDefinition(TInsertGlyphTarget aInsertGlyphTarget, std::vector<std::string> aDefinitions);
  void RemoveExistingGlyphDefinitions(std::vector<std::string>& aDefinitions);
  // True (after the error message) when glyphs outside the list use glyphs
  // of it as colour layers.
  bool CheckUsedByColorGlyphs(const std::vector<int32_t>& aGlyphs);
  bool CanDeleteSelectedGlyphs();
  // True (after the message) when the glyph places its members itself.
  bool CheckAutoAttach(const TGlyphContainer& aGlyph);
  void ActionGlyphExportChange(int32_t aTag);
  void RestoreExportOptions(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void ReplaceContoursInGlyph(TGlyphLayerMaster* aLayerMaster, TGlyphLayerMaster* aLayerMasterSrc,
                              const std::string& aTitle);
  // The master's enabled state is part of the step: undo brings it back.
  void LayerState(TGlyphLayerMaster* aLayerMaster, bool aEnable);
  void RestoreLayerState(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void ToggleAutoUpdateLinkedMetrics();
  void InvertGlyphSelection();
  void SelectComposites();
  void SetSelectedGlyph(TGlyphContainer& aGlyph);
  void SetSelectedGlyphLayer(TGlyphLayerMaster& aGlyphLayer);

  // --- font, master, axis and instance commands (fontcommands.cpp)
  // Records nothing when the value would change nothing.
  bool ActionFontPropertyChange(const TChangedFontData& aChangedFontData);
  bool ActionFontSetSingleName(TUniversalFontProperty aFontProperty, const TSingleNameList& aSingleNameList);
  bool ActionFontAxesAdd(const TTag& aAxisTag);
  bool ActionFontAxesAddGlobal();
  bool ActionFontAxesDelete();
  bool ActionFontAxisMove(TOrderAction aOrderAction);
  bool ActionFontAxisValuesAdd(int32_t aFormat);
  bool ActionFontAxisValuesDelete();
  bool ActionFontAxisValuesGenerate(bool aFromInstances);
  bool ActionFontAxisValuesMultiAdd(int32_t aStatAxisValueIndex, const TVariationAxis& aAxis, double aValue);
  bool ActionFontAxisValuesMultiChange(int32_t aStatAxisValueIndex, const TVariationAxis& aAxis, double aValue);
  bool ActionFontAxisValuesMultiDelete(int32_t aStatAxisValueIndex);
  bool ActionFontMastersAdd(TFontContainer* aFontContainer, TFontMaster* aFontMaster, const TVarTuple* aTuple);
  bool ActionFontMastersDelete();
  bool ActionFontMastersSetAsDefault();
  bool ActionFontMastersCalc(TCalcProperty aCalcProperty);
  bool ActionFontMastersAddLayer(TFontMaster* aFontMaster);
  bool ActionFontMastersDeleteLayer();
  bool ActionFontMastersInterpolate();
  bool ActionFontMastersMakeCompatible();
  bool ActionFontInstancesAdd(const TBaseLayer& aLayer);
  bool ActionFontInstancesDelete();
  bool ActionFontInstancesGenerate();
  bool ActionFontGaspRangeAdd(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
  bool ActionFontGaspRangeChange(int32_t aIndex, int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
  bool ActionFontGaspRangeDelete();
  bool ActionFontGaspRangesGenerate();
  bool ActionFontAutoMetrics(bool aWholeFont, TSelectionTarget aApplyTo, TAutoMetricsOption aAutoMetricsOption,
                             const TAutoMetricsData& aAutoMetricsData);
  bool ActionFontOpticalMetrics(TSelectionTarget aApplyTo, const TCharMetricsObjectList& aCharMetricsList);
  // The wizard, then ActionFontAutoMetrics with its choice; without a
  // wizard (or on Cancel) nothing changes.
  bool ShowAutoMetrics();
  static void SetAutoMetricsWizard(TAutoMetricsWizard aWizard);
  // --- end of the glyph and font commands

  // --- document operations (fontdocuments.cpp)
  // Every loader sets aStatus; LoadFontFromFileEx is the only one that turns
  // exceptions into status texts.
  void LoadFontFromFileEx(const std::string& aFileName, TActionStatus& aStatus);
  void LoadFontFromFile(const std::string& aFileName, TActionStatus& aStatus);
  void LoadFontFromCollection(const std::string& aFileName, int32_t aIndex, TActionStatus& aStatus);
  // Opens a document into new controllers: a font collection gives one per
  // member (aIndex -1: every member, counting as opened when any member
  // loaded; else member aIndex only), anything else one. Only controllers
  // that loaded are returned; aIsProject tells whether the file was a
  // project or a source rather than a plain font. The status is that of the
  // whole document; a cancel stops at the member being loaded.
  static TActionStatus OpenFontDocument(const std::string& aFileName, int32_t aIndex,
                                        std::vector<std::unique_ptr<TTrueTypeFontManager>>& aManagers,
                                        bool& aIsProject);
  // The stream holds the whole collection file.
  void LoadFontFromCollectionStream(TStream& aStream, int32_t aIndex, TActionStatus& aStatus);
  // The font that starts at the stream's position, read on the font-load
  // worker.
  void LoadFontFromStreamEx(TStream& aStream, TActionStatus& aStatus);
  // A template font read on the calling thread.
  void LoadFontFromStream(TStream& aStream, TBezierCurve aConvertTo, bool aIncludeOutlines);
  void LoadFontFromProject(TActionStatus& aStatus);
  void ImportFontFromUfo(const std::string& aFolder, TActionStatus& aStatus);
  void ImportFontFromDesignSpace(const std::string& aFileName, TActionStatus& aStatus);
  void ImportFontFromGlyphs(const std::string& aFileName, TActionStatus& aStatus);
  void ImportFontFromGlyphsPackage(const std::string& aFolder, TActionStatus& aStatus);
  void ImportFontFromGlyphsGeneric(const std::string& aCaption, bool aPackage, TActionStatus& aStatus,
                                   const std::string& aSource);
  void ImportFontFromWoff(const std::string& aFileName, TActionStatus& aStatus);
  // Scales the font to 1000 units per em with cubic outlines and gives the
  // default master standard metrics.
  void ForceFont(TBezierCurve aConvertTo);
  void InitializeNewProjectProperties(const std::string& aDefaultName, TFontSubfamilyStyle aFontSubfamily);
  bool SaveFontToProject(bool aCreateBackup);
  bool SaveFontToUFO(const std::string& aFolder);
  bool SaveFontToDesignspace(const std::string& aFolder);
  bool SaveFontToGlyphs(const std::string& aFileName);
  bool ExportFontDesktop();
  bool ExportFontWoff();
  // Exports a temporary copy into a private folder, hands it to the font
  // test window and deletes it afterwards.
  TActionStatus TestFontDesktop();
  TActionStatus TestFontWOFF();
  // The installation wizard; a build without it shows why through the
  // error hook.
  void InstallFont();
  void TestItem(int32_t) {}
  void ConvertToSymbol();
  void ConvertToUnicode();
  // The outline format exchanged outlines take: the setting
  // ExchangeOutlineFormat, whose 4 follows the export settings' "outlinefmt".
  TPreferredBezierCurve PreferredOutlineFormat() const;
  // Imports the files into the active layer of the selected glyphs (one
  // file per layer when aOnePerLayer) as one undoable action.
  bool ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer, bool aShowUI);
  void RestoreEncoding(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void CheckAutoMetricsExportFlag();
  // What the importer reported of the last font file loaded: its tables in
  // directory order and its warnings.
  const std::vector<std::string>& LoadedTableTags() const { return fLoadedTableTags; }
  const std::vector<std::string>& LoadWarnings() const { return fLoadWarnings; }
  // The name the last TestFontDesktop gave the font and its file.
  const std::string& LastTestFontName() const { return fLastTestFontName; }

  // A project file: extension ".vfp" or ".bck" in any letter case.
  static bool IsProjectFileName(const std::string& aFileName);
  // The embedding field of a new project's font for the default-embedding
  // setting (item 1: 8, 2: 4, 3: 2, any other: 0).
  static int32_t NewProjectEmbedding(int32_t aSettingItemIndex);
  // Every "<font family>" and "<year>" (any letter case) replaced.
  static std::string ExpandNamingTemplate(const std::string& aTemplate, const std::string& aFamily,
                                          const std::string& aYear);
  static void SetProgressWorkerRunner(TProgressWorkerRunner aRunner);
  static void RunProgressWorker(TProgressThreadEx& aWorker, const std::string& aCaption, TActionStatus& aStatus);
  static void SetFontDocumentHooks(TFontDocumentHooks aHooks);
  static const TFontDocumentHooks& FontDocumentHooks();

  // The system beep of a refused command; the shell sets it.
  static void SetOnBeep(std::function<void()> aHandler);

  // --- printing, preview text and drawing options (printcommands.cpp) ---
  // None of these changes the font or records undo steps. A print tool this
  // build lacks is reported through the error hook.
  // The print font dialog, then the glyph overview or the properties.
  void PrintFont();
  void PrintFontOverview(bool aPrintSelection);
  // The calculated properties of the default master as a text page.
  void PrintFontProperties();
  // The print glyph dialog, then the layer on one page.
  void PrintGlyph(TBaseGlyphLayer& aLayer);
  // One layer on one page at 600 dots per inch, its advance width centred
  // and its baseline at three quarters of the page height.
  void PrintGlyphLayer(TBaseGlyphLayer& aLayer, const TPrintGlyphOptions& aOptions);
  // The selected glyphs as text, at most 255 entries: each glyph's first
  // code point, or "/" and its name for glyphs without a printable one.
  std::string GetSelectedGlyphsPreviewText() const;
  std::string SelectedGlyphsPreviewText() const { return GetSelectedGlyphsPreviewText(); }
  void InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI, bool aInEditor) const;
  TGlyphOutlineMode OutlineMode() const;
  TOpenContours OpenContours() const;
  // --- end of printing, preview text and drawing options ---

  // --- dialog launchers and tool hand-over (toolhandover.cpp) ---
  // Each dialog edits a copy; Cancel changes nothing, OK records the old
  // state in one undo step and assigns the copy. A dialog this build lacks
  // is reported through the error hook. True when a step was recorded.
  // The designer works under unique basic glyph names; the user's names
  // are back afterwards however the dialog ends.
  bool ShowOpenTypeDesigner(bool aStartAutoKern);
  bool ShowAutoKern();
  bool ShowAnchorManager();
  // True when the copy's content differs from the font's feature set.
  bool OpenTypeDesignerChanges(TOpenTypeFeatureSet& aFeatureSet);
  // "OpenType Designer Changes": the old set recorded, the copy assigned.
  bool ApplyChangesOpenTypeDesigner(TOpenTypeFeatureSet& aFeatureSet);
  void RestoreFeatureSet(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // The font information dialog; the raw tables it lists as deleted go in
  // one step "Delete Tables". The glyph index it asks to select, else -1.
  int32_t ShowProperties();
  void DeleteRawTables(const std::vector<TTag>& aTags);
  void RestoreDeletedTable(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void DeleteTableAgain(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // "Change Tags".
  bool ShowTagsForm();
  void RestoreTagSettings(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // "Unicode Variation Sequences", when the sequences changed.
  bool ShowUVS();
  void RestoreUVS(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // The transform wizard, then its worker under the progress dialog: one
  // step "Glyph Transformer" on success; otherwise the worker's changes are
  // taken back and nothing is recorded.
  bool Transform();
  void RestoreTransform(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Replays a transformer record (at the stream position) to take a run
  // back, recording nothing.
  void RollBackTransform(TStream& aRecord);
  // Puts back the state the record holds and writes the record that puts
  // back the present one into aInverse.
  void ReplayTransformRecord(TStream& aRecord, TStream& aInverse);
  // The transformer's steps, called by its worker inside the worker's own
  // bracket; they record nothing. Completion runs on a copy of the list
  // through the completion action's own run.
  void CompleteCompositesForGlyphs(TCompleteCompositesAction aMechanism, TSelectedGlyphList& aGlyphs);
  void TransformCompleteComposites(TCompleteCompositesAction aMechanism, const TSelectedGlyphList& aGlyphs);
  // Each code point of the character selection text without a glyph gets
  // one.
  void TransformGlyphInsertCharacters(const std::string& aCharacters);
  // One glyph at the end per expanded line naming no existing glyph.
  void TransformGlyphInsertGlyphs(const std::string& aGlyphNames, bool aRanges);
  // The used-by dialog; the glyph it selected, else -1.
  int32_t ShowUsedBy(TSelectedGlyphList& aSelectedGlyphList);
  void ShowProblemReport();
  void ShowFontTestWindow(const std::string& aCaption, const std::string& aFontName, bool aShowColorWarning);
  void ProjectFileNameChanged(TVellumforgeProject* aProject, const std::string& aFileName);
  // By name through InsertGlyphsByDefinition, by number through
  // ActionFontGlyphNew.
  bool ShowInsertGlyphs();
  // Fills aGlyphs with the glyphs chosen in the member selection dialog;
  // with aGlyphIndex >= 0 the glyphs that use that glyph are not offered,
  // else those of aExisting. False on Cancel.
  bool SelectCompositeGlyphMembers(const TBaseLayerInstance& aLayerInstance, TSelectedGlyphList& aGlyphs,
                                   TGlyphMemberFormStyle aStyle, int32_t aGlyphIndex, TSelectedGlyphList* aExisting);
  bool ShowAddCompositeGlyphMember();
  // The one selected element is the member replaced (-1 unless exactly one
  // is selected).
  bool ShowReplaceCompositeGlyphMember();
  // Trace the bitmap into the active layer; false when tracing did not
  // finish.
  bool ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, TIntPoint aPosition, const std::string& aTitle);
  bool TraceImportedBitmap(const TBitmap& aBitmap);
  // The open dialog for an image, then ActionOutlineImportFromFiles with
  // the one file; its folder becomes the dialog's next initial folder.
  bool ImportImage();

private:
  std::unique_ptr<TOpenTypeFeatureSet> CopyOfFeatureSet() const;
  bool RunBitmapTracer(const TBitmap& aBitmap, const TBitmapTraceOptions& aOptions, const std::string& aCaption);
  // --- end of dialog launchers and tool hand-over ---

private:
  void Beep() const;
  int32_t MasterItemIndex(const TFontMaster* aMaster) const;
  TFontMaster* MasterByItemIndex(int32_t aIndex) const;
  TGlyphContainer& GlyphAt(int32_t aIndex) const;
  void WriteHintingBlock(TStream& aStream);
  bool FontPropertyUnchanged(const TChangedFontData& aData);
  bool RunPropertyChange(TActionType aActionType, const TChangedFontData& aData);
  bool RunSingleName(TActionType aActionType, TUniversalFontProperty aFontProperty,
                     const TSingleNameList& aSingleNameList);
  void PerformPerGlyph(TActionBase& aAction, TStream& aStream, bool& aContinue);
  void ReplayPerGlyph(TActionBase& aAction, TStream& aIn, TStream& aOut, bool aUndo, TFontMaster* aMaster);

  std::unique_ptr<TVellumforgeProject> fProject;
  std::unique_ptr<TFontContainer> fFontContainer;
  std::string fFileName;
  int32_t fFontIndex = -1;
  TUpdateFileName fUpdateFileName;
  bool fValidInternalCopyState = false;
  std::unique_ptr<TqscUndoRedoRepeatStreamer> fUndoRedoRepeat;
  std::unique_ptr<TBaseLayerInstance> fSelectedLayerInstance;
  std::unique_ptr<TSelectedGlyphList> fSelectedGlyphList;
  std::unique_ptr<TCharacterRange> fSelectedCharacterList;
  void SetExportKeysAfterLoad(bool aHadPostscriptNames, bool aLegacyKern, bool aWasCFF, bool aHasCOLR,
                              bool aHasSVG, bool aHasCPAL);
  void WriteEncodingState(TStream& aStream);
  void ReadEncodingState(TStream& aStream);
  void CheckHinting(const TAbstractFontExportThread& aWorker) const;
  bool RunFontExport(bool aWeb);
  void KeepImporterReport(const TOpenTypeImporter& aImporter);
  std::string fLastTestFontName;
  std::vector<std::string> fLoadedTableTags;
  std::vector<std::string> fLoadWarnings;
  int32_t fUndoGroupDepth = 0;
  bool fDroppedUndoItem = false;
};

}  // namespace vf
