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
class TContour;
class TOutlineElements;
class TOpenTypeFeatureSet;
class TBitmap;
struct TBitmapTraceOptions;
class TSingleNameList;
class TVarTuple;
class TVariationAxis;
class TAnchorClass;
class TIntegerList;
class TUnicodeBlock;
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
class TVFVariableFonts;
class TVellumforgeProject;
class TqscUndoRedoRepeatStreamer;
struct TPrintGlyphOptions;
enum class TOpenContours : uint8_t;

class TTrueTypeFontManager;
class IClipboardAccess;
// What a glyph paste takes over and where the glyphs go; the defaults are
// those of a plain paste.
struct TPasteSpecialChoice {
  TPasteDestination Destination = TPasteDestination::pdSelection;
  TGlyphPropertyFlags GlyphProperties;
  TMetricsPropertyFlags MetricsProperties;
  TCharacterPropertyFlag Characters = TCharacterPropertyFlag::cpfNone;
};
using TPasteSpecialDialog = std::function<bool(bool aSourceVariable, TPasteSpecialChoice& aChoice)>;
struct TExportOptions;
using TExportGlyphPropertiesDialog = std::function<bool(TExportOptions& aOptions)>;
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
  // A save dialog owned by the main window with its title, filter, default
  // extension (without the dot) and initial file name, asking before it
  // overwrites; true with the chosen file on OK (default: Cancel).
  std::function<bool(const std::string& aTitle, const std::string& aFilter, const std::string& aDefaultExt,
                     std::string& aFileName)>
      fChooseSaveFile;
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
  // The wizard, then ActionFontAutoMetrics with its choice; on Cancel
  // nothing changes, and without a wizard the error hook says so.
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
  // Opening every member opens each distinct member once, the first
  // kMaxCollectionMembersOpened of them.
  static constexpr int kMaxCollectionMembersOpened = 64;
  static TActionStatus OpenFontDocument(const std::string& aFileName, int32_t aIndex,
                                        std::vector<std::unique_ptr<TTrueTypeFontManager>>& aManagers,
                                        bool& aIsProject);
  // The stream holds the whole collection file, read for this load alone:
  // its bytes are freed once the member's tables are read.
  void LoadFontFromCollectionStream(TStream& aStream, int32_t aIndex, TActionStatus& aStatus);
  // The font that starts at the stream's position, read on the font-load
  // worker; the stream is read for this load alone, and its bytes are freed
  // once the tables are read.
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
  // The files the last successful ExportFontDesktop or ExportFontWoff wrote.
  const std::vector<std::string>& LastExportedFiles() const { return fLastExportedFiles; }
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

  // --- palettes, colour glyphs, anchors, glyph names, characters and glyph
  // order (palettecommands.cpp, anchorcommands.cpp) ---
  // Palette commands; each is one undo step and signals the font's settings
  // change. Refused preconditions (fewer than two palettes, one entry left)
  // change and record nothing.
  void AddNewPalette();
  void DeleteActivePalette();
  // The new entry's index.
  int32_t AddNewPaletteColor();
  // An entry some glyph's colour layers use is refused with an error.
  void DeletePaletteColor(int32_t aIndex);
  void SetPaletteColor(int32_t aPaletteIndex, int32_t aColorIndex, TAlphaColor aColor);
  void SetPaletteForegroundColor(int32_t aPaletteIndex, TAlphaColor aColor);
  void SetPaletteBackgroundColor(int32_t aPaletteIndex, TAlphaColor aColor);
  // The palette file the shell's dialog chose. The whole file is read and
  // checked before anything changes; a refusal shows its error and returns
  // false; a file that cannot be opened raises.
  bool LoadPalettesFromFile(const std::string& aFileName);
  void SavePalettesToFile(const std::string& aFileName);
  void RestoreInsertPalette(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreDeletePalette(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreInsertPaletteColor(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreDeletePaletteColor(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestorePaletteEntry(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestorePalettes(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Colour members of one glyph (palette entry -1 is the foreground colour).
  // Each glyph of the list becomes a member with the entry the font
  // suggests for it; the new members end up selected.
  void AddColorMembersToGlyph(int32_t aGlyphIndex, TSelectedGlyphList& aGlyphList, const std::string& aCaption);
  void DeleteSelectedColorGlyphs(int32_t aGlyphIndex);
  // Needs exactly one selected member; a move past either end records
  // nothing.
  void ColorGlyphOrder(int32_t aGlyphIndex, TOrderAction aOrderAction);
  void ApplyColorPaletteIndex(int32_t aGlyphIndex, int32_t aMemberIndex, int32_t aPaletteIndex);
  void RestoreInsertColorGlyphMembers(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreDeleteColorGlyphMembers(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreColorMembersPaletteIndex(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreColorGlyphOrder(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Colour glyph conversions, run on the selected glyphs.
  bool ActionGlyphColorize();
  bool ActionGlyphDecolorize();
  bool ActionGlyphCOLRtoMono();
  bool ActionGlyphCOLRtoSVG();
  // The SVG text becomes the glyph's colour document as one undoable action
  // ("Edit SVG"); the file form ("Import SVG") raises when the file cannot
  // be read, before anything changes.
  bool ColorSVGLoadFromStream(int32_t aGlyphIndex, TMemoryStream& aStream);
  bool ColorSVGLoadFromFilePerform(int32_t aGlyphIndex, const std::string& aFileName);
  // The SVG bytes the shell took from the clipboard, run like an edit.
  bool ImportSVGAsColorFromClipBoard(int32_t aGlyphIndex, const std::string& aSvgBytes);
  // The glyph's colour document written unchanged.
  void ColorSVGSaveToFile(int32_t aGlyphIndex, const std::string& aFileName);

  // Anchor commands on one master; each is one undo step.
  void AddAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, TAnchorClass& aClass, bool aMark,
                 int32_t aComponentIndex, int32_t aX, int32_t aY);
  // Nothing happens when the anchor does not exist.
  void ModifyAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, int32_t aAnchorClassIndex, bool aMark,
                    int32_t aComponentIndex, int32_t aX, int32_t aY);
  // What the add-anchor dialog hands back on OK.
  struct TAddAnchorChoice {
    TAnchorClass* Class = nullptr;
    bool Mark = false;
    int32_t ComponentIndex = 0;
    int32_t X = 0, Y = 0;
  };
  // The shell's anchor dialogs: true on OK with the choice (the new
  // position) filled in. Unset: every dialog is cancelled.
  using TAddAnchorDialog = std::function<bool(TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph,
                                              TFontMaster& aMaster, TIntPoint aPos, TAddAnchorChoice& aChoice)>;
  using TEditAnchorDialog = std::function<bool(int32_t& aX, int32_t& aY)>;
  static void SetAnchorDialogs(TAddAnchorDialog aAddDialog, TEditAnchorDialog aEditDialog);
  // Only for a master layer; on OK the anchor is added and the project
  // shows anchors.
  void ShowAddAnchor(TGlyphContainer& aGlyph, TBaseLayer& aLayer, TIntPoint aPos);
  void EditAnchor(TGlyphContainer& aGlyph, TFontMaster& aFontMaster, int32_t aAnchorClassIndex, bool aMark,
                  int32_t aComponentIndex, int32_t aX, int32_t aY);
  void RestoreAddAnchor(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreInsertAnchor(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreAnchorPosition(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Deletes the glyph's selected anchors on the master as "Delete Anchors";
  // when layout features use any of them the user is asked first (see
  // ConfirmDeleteAnchor) and a refusal returns false without change.
  bool DeleteAnchors(TGlyphContainer& aGlyph, TFontMaster& aFontMaster);
  // True without asking while the setting WarnBeforeAnchorDelete is off;
  // else the warning; Yes stores its show-again box into the setting.
  bool ConfirmDeleteAnchor();
  // The shell's warning dialog: true for Yes, aShowAgain its show-again
  // state (unset: every question answers No).
  using TAnchorDeleteWarning =
      std::function<bool(const std::string& aCaption, const std::string& aMessage, bool& aShowAgain)>;
  static void SetAnchorDeleteWarning(TAnchorDeleteWarning aWarning);
  void RestoreInsertAnchors(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RedoDeleteAnchors(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Glyph names. The glyph-name dialog gets the selected glyphs and the
  // free-edit flag and, on OK, hands back the glyphs to rename and their new
  // names (one per glyph); without a dialog nothing happens.
  using TGlyphNameDialog = std::function<bool(TTrueTypeFontManager& aManager, bool aFreeEdit,
                                              std::vector<int32_t>& aGlyphs, std::vector<std::string>& aNames)>;
  static void SetGlyphNameDialog(TGlyphNameDialog aDialog);
  // "Change Glyph Names"; false on Cancel or when nothing is renamed.
  bool ChangeGlyphNames(bool aFreeEdit);
  void RestoreGlyphNames(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void ClearGlyphNames();
  void GenerateGlyphNames();
  void RestoreAllGlyphNames(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Characters: "Remove Codepoints"; an empty list records nothing.
  void DeleteCodepoints(const TIntegerList& aCodepoints);
  void DeleteSelectedCharacters();
  // New glyphs for the code points, one undoable action under aCaption.
  bool InsertCharacters(const TIntegerList& aCodepoints, const std::string& aCaption);
  // The block's usable code points no glyph maps, as "Complete Category";
  // nothing when there are none.
  bool CompleteUnicodeBlock(const TUnicodeBlock& aBlock);
  void RestoreInsertCharacters(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  void RestoreDeleteCharacters(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // Glyph order: "Sort Glyphs". The order file is read before the step
  // opens, so a file that cannot be read raises and records nothing. A
  // ".plist" file goes to the UFO importer; any other file is one glyph
  // name per line.
  void SortGlyphs(TGlyphSortBy aSorting);
  void PerformSortGlyphsFromFile(const std::string& aFileName);
  void RestoreGlyphOrder(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // --- end of palettes, colour glyphs, anchors, names, characters and order ---

  // --- clipboard and glyph paste (clipboardcommands.cpp) ---
  // The clipboard the commands use (the shell sets it; without one the
  // commands raise).
  static void SetClipboard(IClipboardAccess* aClipboard);
  static IClipboardAccess* Clipboard();
  // The paste-special dialog, given whether the copied font is variable;
  // true on OK with the choice filled in.
  static void SetPasteSpecialDialog(TPasteSpecialDialog aDialog);
  void CopySelectedGlyphs();
  bool CutSelectedGlyphs();
  bool PasteSelectedGlyphs(bool aPasteSpecial);
  // As colour members of the single selected glyph, else as components of
  // the selected glyphs.
  bool PasteSelectedGlyphsToGlyph(bool aAsColorMembers = false);
  bool ActionFontGlyphsFromStream(const std::string& aCaption, TStream& aGlyphData, bool aSameFont, double aScale,
                                  const TPasteSpecialChoice& aChoice);
  // The glyph stream of the selected glyphs, written at the stream's
  // position.
  void WriteGlyphClipboardData(TStream& aStream);
  void WriteFontIdentification(TStream& aStream) const;
  void WriteClipboardSelection(TStream& aStream) const;
  // Opens the clipboard, retrying for about one and a half seconds; the
  // last failure raises.
  void OpenClipboardWithRetry();
  void CloseClipboardQuietly();
  // aWork with the clipboard open, closing it also when aWork raises.
  void WithClipboardOpen(const std::function<void(IClipboardAccess&)>& aWork);
  // An empty stream puts nothing.
  void PutStreamOnClipboard(TMemoryStream& aStream, const std::string& aMimeType);
  // False when the format is not there; else its bytes, rewound.
  bool GetStreamFromClipboard(TMemoryStream& aStream, const std::string& aMimeType);
  bool ClipboardHasSVG();
  bool ClipboardHasPDF();
  bool ClipboardHasEPS();
  bool ClipboardHasImage();
  // --- end of clipboard and glyph paste ---

  // --- glyph-property export (propertyexport.cpp) ---
  // The export dialog (owned by the main window); true on OK with the
  // options filled in.
  static void SetExportGlyphPropertiesDialog(TExportGlyphPropertiesDialog aDialog);
  // The table of the chosen glyphs' properties to the clipboard or a file;
  // false on Cancel or when the exporter is not available (after the
  // message).
  bool ExportGlyphProperties();
  // The exporter's lookups: the Unicode block's name; the name of the
  // OpenType script of the code point (empty when either is unknown).
  static std::string GlyphPropertiesBlockName(char32_t aCodePoint);
  static std::string GlyphPropertiesScriptName(char32_t aCodePoint);
  // --- end of glyph-property export ---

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
  // --- end of dialog launchers and tool hand-over ---

  // --- variable-font definitions (variablefontcommands.cpp) ---
  // "Variable Font Subsets": the font's list of variable-font definitions
  // recorded, then replaced by a copy of aFonts, as one undo step; false
  // (and no step) when aFonts holds what the font has.
  bool ApplyVariableFonts(const TVFVariableFonts& aFonts);
  void RestoreVariableFonts(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // --- end of variable-font definitions ---

  // --- contour clipboard, vector texts, imports and the glyph dialogs
  // and file dialogs (clipboardcontours.cpp) ---
  // The selected elements of the single selected glyph's shown layer (an
  // interpolated layer between masters) as contour data, EPS and SVG; cut
  // then deletes them ("Cut Contours").
  bool CopySelectedContours();
  bool CutSelectedContours();
  // The glyph's colour SVG document under the SVG formats.
  bool CopyGlyphAsColor(int32_t aGlyphIndex);
  // The contour data of the clipboard into the target ("Paste Glyph
  // Contours"); PasteSelectedContours targets the selected glyphs.
  bool PasteSelectedContours();
  bool PasteSelectedContoursToGlyphLayer(TSelectionTarget aTarget);
  // Outlines from other programs: the first of SVG, EPS, PDF or a bitmap
  // that the clipboard holds.
  bool ImportGlyphOutlineFromClipBoard();
  bool ImportSVGFromClipBoard();
  bool ImportEPSFromClipBoard();
  bool ImportPDFFromClipBoard();
  bool ImportImageFromClipBoard();
  // The clipboard's SVG as the glyph's colour document.
  bool ImportGlyphColorFromClipBoard(int32_t aGlyphIndex);
  // Contour data: u32 version 8, i32 element count, the elements by name.
  // aChosen: the element indexes written, in order.
  static void SaveGlyphContoursToStream(TStream& aStream, const TOutlineElements& aElements);
  static void SaveSelectedContoursToStream(TStream& aStream, const TOutlineElements& aElements,
                                           const std::vector<int32_t>& aChosen);
  // Refuses (after the message) data of another version or with bad counts.
  bool LoadSelectedContoursFromStream(TMemoryStream& aStream, TSelectionTarget aTarget);
  // The vector texts of the chosen elements, scaled by the application's
  // EPS settings for aUnitsPerEm; CR LF lines.
  static std::string WriteLayerAsEPS(const TOutlineElements& aElements, const std::vector<int32_t>& aChosen,
                                     double aUnitsPerEm);
  static std::string WriteLayerAsSVG(const TOutlineElements& aElements, const std::vector<int32_t>& aChosen,
                                     double aUnitsPerEm);
  // One cubic contour's path lines (EPS) or path data (SVG).
  static std::string ContourToEPSPath(const TContour& aContour);
  static std::string ContourToSVGPath(const TContour& aContour);
  // "Insert Characters" for the chosen code points that have no glyph; true
  // on OK.
  bool ShowAddCharacter(int32_t aCodepoint);
  // The formula dialog, started with the single selected glyph's formula.
  bool CustomFormula();
  // The glyph picker in colour style, then "Add Color Glyph Members".
  bool ShowAddColorGlyphMember(const TBaseLayerInstance& aLayerInstance, int32_t aGlyphIndex);
  // The file dialogs, then the file forms: "Sort Glyphs" from an order
  // file, "Load Palettes" from a .cpal file, and writing one. False on
  // Cancel or a refusal.
  bool SortGlyphsFromFile();
  bool LoadPalettesFromFile();
  bool SavePalettesToFile();
  // --- end of contour clipboard, vector texts, imports and glyph dialogs ---


  // --- Outline repairs of the validation panel (on the selected glyphs, all layers)
  bool ActionOutlineRemoveDuplicateElements();
  bool ActionOutlineRemoveRedundantPoints();
  bool ActionOutlineAddOnCurveExtremes();
  bool ActionOutlineFixDuplicateKnots();

  // --- Replacing a layer's outline by another's: the metrics step
  // Undoes (and redoes) a layer's metrics taken over with its outline.
  void RestoreLayerMetrics(TUndoRedoRepeatItem& aSender, TMemoryStream& aStream);
  // --- end of replacing a layer's outline
private:
  std::unique_ptr<TOpenTypeFeatureSet> CopyOfFeatureSet() const;
  bool RunBitmapTracer(const TBitmap& aBitmap, const TBitmapTraceOptions& aOptions, const std::string& aCaption);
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
  void DoDeletePalette(int32_t aIndex);
  void DoDeletePaletteColor(int32_t aIndex);
  void DoSetPaletteEntry(int32_t aKind, int32_t aPaletteIndex, TAlphaColor aValue, int32_t aEntryIndex);
  bool LoadColorSVGFromStream(const std::string& aCaption, int32_t aGlyphIndex, TMemoryStream& aStream);
  // While a file opens, a failure of a worker reading it names the file
  // ("Cannot open file %s. %s"), in the progress dialog too.
  void NameOpenedFileInFailures(TProgressThreadEx& aWorker) const;
  void DoDeleteCharacters(const TIntegerList& aCodepoints);
  void DoSortGlyphs(TGlyphSortBy aSorting);
  void DoDeleteAnchors(TGlyphContainer& aGlyph, TFontMaster& aFontMaster);

  std::unique_ptr<TVellumforgeProject> fProject;
  std::unique_ptr<TFontContainer> fFontContainer;
  std::string fFileName;
  std::string fOpeningFile;  // the full path of the file being opened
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
  std::vector<std::string> fLastExportedFiles;
  std::vector<std::string> fLoadedTableTags;
  std::vector<std::string> fLoadWarnings;
  int32_t fUndoGroupDepth = 0;
  bool fDroppedUndoItem = false;
};

}  // namespace vf
