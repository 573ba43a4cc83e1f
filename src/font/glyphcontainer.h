// TGlyphContainer: one glyph of a font. It owns the glyph's layers per
// master, its code points, its colour layers and SVG colour document, and
// carries its name, position, tag, metrics expressions, usage flags, layout
// type and export options. Every change is reported as a state bit that the
// font's update bracket collects and turns into change events.
//
// The glyph is what the lower libraries reach through their narrow
// interfaces: the outline model (TGlyphAccess, TLayerGlyph), linked metrics
// (TLinkedMetricsGlyph) and the shaping text (ISmartTextGlyph). A glyph made
// without a font (aFontContainer nullptr) answers for itself only: it has no
// design space, so it cannot hold layers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "fontdata/characterselection.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/bulkmemory.h"
#include "foundation/lazypart.h"
#include "foundation/objectex.h"
#include "foundation/smarttext.h"
#include "outline/glyphaccess.h"
#include "outline/layerdesignspace.h"
#include "outline/outlinemetrics.h"

namespace vf {

class TFontContainer;
class TGlyphContainer;
class TPendingMasters;
struct TPendingMaster;
class TColorGlyphs;
class TTagObject;
class TCompositeMember;
class TMemoryStream;
class TStream;
enum class TExpressionDestination : uint8_t;

enum class TGlyphExportOption : uint8_t {
  eoAll, eoNone, eoDesktop, eoWeb, eoReserved4, eoReserved5, eoReserved6, eoReserved7, eoReserved8
};
using TGlyphExportOptions = TSet<TGlyphExportOption>;

// AnyPendingMember's question asked of many glyphs in turn, each walk
// keeping what it learnt for the next: a glyph looked through to its end
// without an answer answers the same for every later asker, and one whose
// members lead to a yes answer answers yes while no master is made, so that
// asking every glyph of a font costs what its component graph does, however
// deep its chains of pending composites are. The answers are those
// AnyPendingMember gives when asked at the same moment, as long as aAsk
// answers the same of a glyph until a master is made. Once a walk meets a
// glyph again on its own way down, the walks keep nothing for the next.
class TPendingMemberWalk {
public:
  TPendingMemberWalk(std::function<bool(TGlyphContainer&)> aAsk, bool aCycleAnswer);
  ~TPendingMemberWalk();
  TPendingMemberWalk(const TPendingMemberWalk&) = delete;
  TPendingMemberWalk& operator=(const TPendingMemberWalk&) = delete;
  // aGlyph.AnyPendingMember(aAsk, aCycleAnswer).
  bool Any(const TGlyphContainer& aGlyph);
  // How many glyphs the walks over components (these, and the one that
  // asks whether a composite's members are as read) looked through in this
  // process.
  static int64_t LookedThroughCount();

private:
  struct TState;
  std::unique_ptr<TState> fState;
};

class TGlyphContainer : public TObjectEx,
                        public ISmartTextGlyph,
                        public TGlyphAccess,
                        public TLayerGlyph,
                        public TLinkedMetricsGlyph {
public:
  VF_BULK_ALLOCATED
  // A glyph of aFontContainer (not inserted in its list); unless aTemp it
  // starts in gsNew.
  explicit TGlyphContainer(TFontContainer* aFontContainer = nullptr, bool aTemp = true);
  ~TGlyphContainer() override;
  TGlyphContainer(const TGlyphContainer&) = delete;
  TGlyphContainer& operator=(const TGlyphContainer&) = delete;
  std::string ClassName() const override { return "TGlyphContainer"; }

  // --- fields the layout model and the font read directly
  // The glyph's name (set through SetName, which keeps the change states).
  std::string fName;
  // The glyph's code points; the font's character list keeps them in step.
  TCharacterSelection fCodepoints;
  // The glyph's position in the font's glyph list; the font keeps it current.
  int32_t fGlyphIndex = -1;
  std::string fSortName;
  int32_t fGlyphReorderIndex = -1;
  std::string fGlyphNote;
  double fLastChange = 0;
  int32_t fFallbackCodePoint = -1;
  bool fNameChanged = false;
  bool fHasValidationIssues = false;

  TFontContainer* FontContainer() const { return fFontContainer; }
  // The layer list is made on first use (from any thread, exactly once): a
  // glyph nothing gave a layer yet holds none, and answers as an empty list.
  TGlyphLayers& Layers() const {
    if (TGlyphLayers* layers = fLayers.Get()) return *layers;
    return MakeLayers();
  }
  // The layer list when it was made, else nullptr; for the walks over every
  // glyph that only ask (states, dependencies), which must not make it. A
  // glyph whose master is pending (below) holds one layer all the same: of
  // paths alone (no components, no dependencies, no states), or of the
  // components of PendingComponentGlyphs, whose dependencies the glyph
  // answers (UsesGlyph, ComponentStates, HasChangedDependancy).
  TGlyphLayers* LayersIfMade() const { return fLayers.Get(); }
  // The glyphs the components of a pending master are connected to when it
  // is made, in element order; none when the master was made or holds
  // paths alone.
  std::span<TGlyphAccess* const> PendingComponentGlyphs() const {
    return fPendingComponents && MasterPending() ? RecordComponentGlyphs() : std::span<TGlyphAccess* const>{};
  }
  // The states of the glyphs the components of every layer use (of the
  // pending master's, without making it).
  TGlyphContainerStates ComponentStates() const;
  // The glyphs whose states ComponentStates reads and HasChangedDependancy
  // asks, in the order they are met, nulls left out.
  void ComponentStateGlyphs(std::vector<TGlyphAccess*>& aGlyphs) const;
  // Whether a component of any layer uses glyph aGlyphIndex, through other
  // glyphs or not (the pending master's, without making it).
  bool ComponentsUseGlyph(int32_t aGlyphIndex);
  // Whether aAsk answers true for a glyph the components of the pending
  // master reach: each glyph they name is asked, and one whose master is
  // pending too is looked through to the glyphs of its own components,
  // without making any master. A pending glyph met again on the way answers
  // aCycleAnswer. False when the master was made or holds paths alone.
  bool AnyPendingMember(const std::function<bool(TGlyphContainer&)>& aAsk, bool aCycleAnswer) const;
  // A glyph read from a font may leave its default master to be made from
  // record aIndex of aMasters when its layers are first asked for; set
  // before the layer list is made, on the reading thread, once the record
  // holds its outline's facts.
  void SetPendingMaster(std::shared_ptr<TPendingMasters> aMasters, int32_t aIndex);
  // Whether the layer list is still to be made from such a record.
  bool MasterPending() const { return fPendingMasters && !fLayers.Get(); }
  // Whether the default master is or was made from such a record (rather
  // than by the reader itself).
  bool HasMasterRecord() const { return fPendingMasters != nullptr || fMasterRecordReleased; }
  // The default master is as the read left it: pending, or made from the
  // record and reported no change since (no outline or metrics change of
  // any layer of the list made).
  bool MasterAsRead() const;
  // Lets go of the record once the master was made from it; the records of
  // a read go when every glyph given one has let go (and with them their
  // hold on the read's source). The glyph answers as its made master does,
  // as before. Only on the thread that changes the font, while no other
  // thread asks the glyph or its components anything.
  void ReleaseMasterRecord();
  // The record while the master is pending, else nullptr; the reader that
  // set it may still change it before anything else asks.
  const TPendingMaster* PendingMaster() const;
  TPendingMaster* PendingMasterToFill();
  // The colour layers, tag, anchor selection and SVG colour document (the
  // glyph's SVG table entry) are made on first use; until then the glyph
  // answers as if it had empty ones.
  TColorGlyphs& ColorGlyphs() const;
  // Whether a colour layer's glyph has a changed outline; makes no colour layers.
  bool HasColorMemberChanges() const;
  TTagObject& TagObject() const;
  TAnchorSelection& GetAnchorSelection() const;
  TMemoryStream& ColorSVGDocument() const;

  // --- states and flags
  TGlyphContainerStates States() const { return fStates; }
  void SetStates(TGlyphContainerStates aEnter, TGlyphContainerStates aLeave);
  void MarkForDeletion();
  void MarkChanging();
  void MarkChanged();
  void MarkAnchors();
  void AnchorsChanged();
  void AnchorSelectionChanged();
  void TypePropertyChanged();
  void ResetStates();
  TGlyphContainerFlags Flags() const { return fFlags; }
  void DoFlagChange(TGlyphContainerFlags aEnter, TGlyphContainerFlags aLeave);
  void ClearFlags() { fFlags.Clear(); }
  void Reference() { ++fReferenceCounter; }
  void Dereference() { --fReferenceCounter; }
  void ClearReferences() { fReferenceCounter = 0; }
  int32_t ReferenceCount() const { return fReferenceCounter; }
  // Adds gfIsCompositeGlyphMember to the main outline's component glyphs and
  // gfIsColorGlyphMember to the colour-layer glyphs.
  void UpdateGlyphMemberFlags();
  // Whether UpdateGlyphMemberFlags has any glyph to flag: the main outline
  // has components or the glyph has colour layers. Reads this glyph alone.
  bool HasGlyphMembers();

  // --- properties
  const std::string& Name() const { return fName; }
  // Cut before the first NUL, line feed or carriage return.
  void SetName(const std::string& aValue);
  int32_t GlyphIndex() const { return fGlyphIndex; }
  std::string DisplayName() const;
  const std::string& Expression(TExpressionDestination aDestination) const;
  // Stored trimmed; always marks gsPropertyChanged.
  void SetExpression(TExpressionDestination aDestination, const std::string& aValue);
  void ClearExpressions();
  TGlyphOpenTypeType OTType() const { return fOTType; }
  void SetOTType(TGlyphOpenTypeType aValue);
  int32_t LigaCompCount() const { return fLigaCompCount; }
  void SetLigaCompCount(int32_t aValue);
  TGlyphOpenTypeType OTTypeCalc() const { return fOTTypeCalc; }
  void SetOTTypeCalc(TGlyphOpenTypeType aValue) { fOTTypeCalc = aValue; }
  int32_t LigaCompCountCalc() const { return fLigaCompCountCalc; }
  void SetLigaCompCountCalc(int32_t aValue) { fLigaCompCountCalc = aValue; }
  TGlyphOpenTypeType OTTypeUsed() const;
  // The used type is mark, or the lowest code point is a nonspacing mark.
  // Unlike TFontContainer::GlyphIsMark, anchors and modifier symbols do not
  // count.
  bool IsMarkEx() const;
  int32_t LigaCompCountUsed() const;
  TGlyphExportOptions ExportOptions() const { return fExportOptions; }
  void SetExportOptions(TGlyphExportOptions aValue);
  bool GetAutoAttach() const { return fAutoAttach; }
  void SetAutoAttach(bool aValue);

  // --- code points
  const TCharacterSelection& CodePoints() const { return fCodepoints; }
  int32_t MapCount() const { return fCodepoints.Count(); }
  bool IsMapped() const { return MapCount() > 0; }
  int32_t FirstCodePoint() const;
  int32_t PreferredCodePoint() { return GetPreferredCodePoint(); }
  // The same choice without sorting the glyph's own list (for readers such
  // as the shaping of a run).
  int32_t PreferredCodePointOfCopy() const;
  bool MappedToUnicodeCodepoint() const;
  bool IsUsed() const;
  // Used whatever else uses it: mapped to a code point, or the unmapped
  // .notdef at glyph 0.
  bool UsedForItself() const;
  bool IsAccessible() const;
  // Removes every character entry of the font that points to this glyph.
  void ClearCodePoints();

  // --- layers and colour
  TOutlineMetrics* DefaultMetrics() const;
  bool HasColor() const;
  bool HasTag(int32_t aTagIndex) const;
  bool UsesColor(int32_t aIndex) const;
  void ClearColorGlyphs();
  void ClearColor();
  void RemoveDeletedGlyphsFromColor();
  // Colour layers in the project form (layer count, then glyph index and
  // entry index per layer, little-endian) and by glyph name for copying
  // between fonts (big-endian). Reading replaces the stack; a layer of a
  // glyph the font does not have is dropped. The project form keeps every
  // entry index from 0 to 0xFFFF as stored (others become 0), whether the
  // palettes hold it now or not; the by-name form makes an index the target
  // font's palettes refuse 0. A count beyond the data raises and leaves the
  // stack unchanged.
  void SaveColorDataToStream(TStream& aStream) const;
  void LoadColorDataFromStream(TStream& aStream);
  void SaveColorDataToStreamCB(TStream& aStream) const;
  void LoadColorDataFromStreamCB(TStream& aStream);
  // Copies another glyph (of the same or another font); the colour layers
  // refer to the glyphs of the same index in this glyph's font.
  void AssignVX14(TGlyphContainer& aSource);
  // The three parts of AssignVX14: the glyph's own properties and name, its
  // layers, and its colour layers and SVG document. The layers of different
  // glyphs may be copied on different threads at once, with nothing else
  // changing the two fonts meanwhile: they read the source glyph and the
  // fonts' masters only and change this glyph alone.
  void AssignPropertiesVX14(TGlyphContainer& aSource);
  void AssignLayersVX14(TGlyphContainer& aSource);
  void AssignColorsVX14(TGlyphContainer& aSource);
  // With a default layer whose first component carries the use-my-metrics
  // flag, has no transform and the glyph's advance width: the bearing and
  // width follow that component ("base()").
  void SetUseMetricsExpressions();
  // The use-my-metrics flag goes to the first untransformed component of
  // the default layer whose glyph has the same advance width; the others
  // lose it.
  void UpdateUseMyMetrics();

  // --- stream forms (glyphstreams.cpp)
  // The glyph's record in the FONT block's glyph-outline section. The reader
  // takes the section's record version and leaves the stream at the end the
  // record's length gives; a record whose length or part offsets leave the
  // stream raises.
  void SaveGlyphToStreamVX14(TStream& aStream);
  void LoadGlyphFromStreamVX14(TStream& aStream, int32_t aVersion);
  // The properties record of the glyph streams between fonts (clipboard,
  // undo). The reader reads the parts the flags select into this glyph of
  // the receiving font, and applies the code points as aCharacterPropertyFlag
  // says; call it inside the font's update bracket.
  void SaveGlyphDataToStream(TStream& aStream);
  void LoadGlyphDataFromStream(TStream& aStream, TGlyphPropertyFlags aGlyphPropertyFlags,
                               TMetricsPropertyFlags aMetricsPropertyFlags,
                               TCharacterPropertyFlag aCharacterPropertyFlag);
  // The outline and anchors at one master or location; the reader creates
  // the layer of aBaseLayer when the glyph has none.
  void SaveInstanceToUniversalStream(TStream& aStream, const TBaseLayer* aBaseLayer);
  void LoadInstanceFromUniversalStream(TStream& aStream, TFontMaster* aBaseLayer, bool aSameFont, double aScale,
                                       TGlyphPropertyFlags aGlyphPropertyFlags,
                                       TMetricsPropertyFlags aMetricsPropertyFlags);
  // The six metrics expressions LSB, RSB, AW, TSB, BSB, AH.
  void SaveExpressionsToStream(TStream& aStream) const;
  void LoadExpressionsFromStream(TStream& aStream);
  // The readers of older FONT blocks and their separate glyph blocks.
  void LoadPropertiesFromStreamVX13(TStream& aStream, int32_t aVersion);
  void LoadGlyphOutlineFromProjectStreamVX13(TStream& aStream, int32_t aVersion);

  // --- ISmartTextGlyph and TGlyphAccess
  // The code point that best stands for the glyph: the first (lowest) one at
  // U+0020 or above outside the private-use area U+E000..U+F8FF; failing that
  // the last private-use code point, or a control code point; -1 without code
  // points. Sorts fCodepoints ascending.
  int32_t GetPreferredCodePoint() override;
  std::string GetGlyphName() const override { return fName; }
  int32_t GetGlyphIndex() const override { return fGlyphIndex; }
  TFontAccess* GetFontAccess() const override;
  TGlyphContainerStates GetStates() const override { return fStates; }
  TOutlineBase* MainOutline() override;
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer* aBaseLayer) override;
  // How many times the calling thread asked a glyph for its outline at a
  // layer (each component a decomposition walks through asks once).
  static int64_t OutlinesAskedCount();
  bool UsesGlyph(int32_t aGlyphIndex) override;
  double DefaultMasterHorDiff() override;
  // Each answers once per update bracket; the answer is kept in the states.
  bool HasChangedDependancy() override;
  bool HasMemberChanges() override;
  void CollectMasters(TFontMasterReferenceList& aFontMasters) override;
  bool AutoAttach() const override { return fAutoAttach; }
  bool UsedByMarked() const override { return fFlags.Contains(TGlyphContainerFlag::gfUsedBy); }
  TGlyphLayers* GlyphLayers() override { return &Layers(); }

  // --- TLayerGlyph
  TGlyphAccess* LayerGlyphAccess() override { return this; }
  // Raises for a glyph outside a font.
  TLayerDesignSpace& DesignSpace() override;
  TLinkedMetricsGlyph* LinkedGlyph() override { return this; }
  TLinkedMetricsFont* LinkedFont() override;
  TTagSettings* TagSettings() override;
  void TagPropertyChanged() override;
  TGlyphDrawMode ModeNormalized(TGlyphDrawMode aMode) override;
  TElementSelection* ColorGlyphSelection() override;
  TAnchorSelection* AnchorSelection() override { return &GetAnchorSelection(); }
  int32_t ColorGlyphCount() override;
  bool ColorGlyphInkBox(int32_t aIndex, const TBaseLayer* aLayer, TDoubleRect& aBox) override;
  std::shared_ptr<TOutlineBase> ColorGlyphOutline(int32_t aIndex, const TBaseLayer* aLayer) override;
  std::shared_ptr<TOutlineMetrics> ColorGlyphMetrics(int32_t aIndex, const TBaseLayer* aLayer) override;
  int32_t UnitsPerEm() override;
  // The glyph's anchors on that layer follow its transformed outline.
  void AnchorsTransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix) override;
  void DrawColorGlyphs(TCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                       const TOutlinePositionScaleTransformData& aTransform) override;
  bool SvgDocument(std::string& aDocument, double& aUnitsPerEm) override;
  TCompositeLayoutFont* CompositeLayoutFont() override;

  // --- layout type, release name, script
  // Recomputes the calculated layout type (with aRecalcOTType) from the
  // first code point, else from the glyph without suffixes or the first
  // ligature component, else mark for an unmapped glyph with mark anchors;
  // always zeroes the calculated ligature count. The font runs it in glyph
  // order inside a fast name-search bracket.
  void InitOTTypeCalc(bool aRecalcOTType);
  // What the recomputation reads apart from other glyphs' types: the first
  // code point's type and the glyphs whose type it takes else. Safe on any
  // thread inside the bracket, so that a font finds them for all glyphs at
  // once and applies them in glyph order.
  struct TOTTypeSources {
    TGlyphOpenTypeType FromCodePoint = TGlyphOpenTypeType::gotUnassigned;
    TGlyphContainer* Base = nullptr;   // the glyph named without the suffixes
    TGlyphContainer* First = nullptr;  // the glyph of the first ligature component
  };
  TOTTypeSources OTTypeCalcSources();
  void InitOTTypeCalc(const TOTTypeSources& aSources);
  // The user's base, ligature or mark type; else the type of the first code
  // point, or for a ligature name that of its first component's glyph.
  TGlyphOpenTypeType OTTypeComplex();
  // Base, ligature (with its component count) or automatic from the base
  // glyphs among the main outline's components.
  void SetOTType2BasedOnCompositeMembers();
  // The production name: from the preferred code point, the ligature
  // components' code points, the components of the main outline, else the
  // name made valid. Hexadecimal digits are upper case.
  std::string ReleaseName();
  // The release name a mapped glyph takes from its own code point (reading
  // no other glyph), which ReleaseName then answers; empty when the glyph is
  // unmapped or its code point gives no name.
  std::string CodePointReleaseName();
  // The names of the main outline's component glyphs joined with "+"
  // (empty without a main outline).
  std::string ToFormula();
  // The script of the preferred code point, else the merged scripts of the
  // ligature components' glyphs; 4 when none is known. Cached until the
  // code points or the name change.
  uint32_t GetScriptEnum();
  // The preferred code point's script is aScript, or the code point lies in
  // a block that script shares (combining marks, Cyrillic, Hebrew ...).
  bool UsedWithScript(uint32_t aScript);
  // Mapped: a character expects ink. Unmapped: the code point the name
  // stands for (kept in fFallbackCodePoint) is above 0 and visible.
  bool MissingOutlines();
  bool IsIncomplete();
  bool HasValidationIssues() const { return fHasValidationIssues; }
  // Some layer's component glyph or colour-layer glyph carries gfUsedBy.
  bool ContainsMarkedComponent();
  bool CanAutoAttach();
  // Once per bracket: the auto-attached components are placed by their
  // anchors, the glyph's anchors locked meanwhile.
  void DoPositionGlyphMembers();
  // Every layer's outline becomes one component per colour layer glyph, in
  // colour layer order; the colour layers stay.
  void ConvertCOLRtoMono();
  // Replaces the SVG document by one drawn from the colour layers (empty
  // without layers) in palette aColorPaletteIndex; marks the glyph changed.
  void ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine, int32_t aStrokeWidth, int32_t aColorPaletteIndex);
  // The SVG document as a big-endian 32-bit byte count and the bytes. A count
  // beyond the data raises EReadError and keeps the document.
  void ColorSVGDocumentToStreamEx(TStream& aStream) const;
  void ColorSVGDocumentFromStreamEx(TStream& aStream);

  // --- TLinkedMetricsGlyph
  TGlyphContainerStates LinkedStates() const override { return fStates; }
  std::string GlyphExpression(TExpressionDestination aDestination) const override { return Expression(aDestination); }
  // Once per bracket: leaves gsChanging and recomputes the expression-linked
  // metrics of every master layer.
  void UpdateLinkedMetrics() override;
  std::shared_ptr<TOutlineMetrics> MetricsAtLayer(const TBaseLayer* aBaseLayer) override;

private:
  // Whether the member's glyph has this glyph's advance in every master of this glyph.
  bool SameAdvanceInEveryMaster(const TCompositeMember& aMember) const;
  void MarkState(TGlyphContainerState aState) { SetStates({aState}, {}); }
  TGlyphContainer* ColorLayerGlyph(int32_t aIndex) const;
  // A missing layer stands for the default master's; nullptr without layers.
  const TBaseLayer* LayerOrDefault(const TBaseLayer* aBaseLayer) const;
  // The colour layers and SVG document bytes without making the parts.
  int32_t ColorLayerCount() const;
  int64_t SvgDocumentSize() const;
  void SaveTagToStream(TStream& aStream) const;
  void LoadTagFromStream(TStream& aStream);

  TGlyphLayers& MakeLayers() const;
  std::span<TGlyphAccess* const> RecordComponentGlyphs() const;
  // The master is pending with the base() expressions the open gave it
  // alone, and every glyph its components reach is as read
  // (MasterAsRead): the expressions give it the metrics it was read with.
  bool FollowsItsReadComponent() const;
  // The master is pending with components one of whose glyphs has changed
  // since the glyph's bracket. The master is left to be made: made later,
  // it holds the outline the changed glyphs give it and has no change of
  // its own to report, as the made one has once the bracket ends.
  bool PendingMembersChanged();
  // The main outline if the layer list was made: for the questions about
  // components, which a pending master answers from its record
  // (PendingComponentGlyphs) without making it.
  TOutlineBase* MainOutlineIfMade() const;

  TLazyPart<TGlyphLayers> fLayers;
  std::shared_ptr<TPendingMasters> fPendingMasters;
  int32_t fPendingIndex = -1;
  // The record holds components (asked of every glyph by the walks).
  bool fPendingComponents = false;
  bool fMasterRecordReleased = false;
  // The layer list was made from the record and no bracket's end found it
  // changed since. Written where the list is made, before it is published.
  mutable bool fMadeAsRead = false;
  TLazyPart<TAnchorSelection> fAnchorSelection;
  TLazyPart<TColorGlyphs> fColorGlyphs;
  TFontContainer* fFontContainer;
  TGlyphContainerStates fStates;
  TLazyPart<TTagObject> fTagObject;
  TLazyTexts<6> fExpressions;
  TGlyphContainerFlags fFlags;
  int32_t fReferenceCounter = 0;
  TGlyphOpenTypeType fOTType = TGlyphOpenTypeType::gotAuto;
  int32_t fLigaCompCount = 2;
  int32_t fLigaCompCountCalc = 0;
  TGlyphOpenTypeType fOTTypeCalc = TGlyphOpenTypeType::gotUnassigned;
  TGlyphExportOptions fExportOptions{TGlyphExportOption::eoAll};
  bool fAutoAttach = false;
  TLazyPart<TMemoryStream> fColorSVGDocument;
  uint32_t fScriptEnum = 0;
  bool fScriptValid = false;
};

// The layout type a code point stands for: mark for a nonspacing mark, base
// for letters and the strong directional and number classes.
TGlyphOpenTypeType OTTypeFromCodePoint(int32_t aCodePoint);

}  // namespace vf
