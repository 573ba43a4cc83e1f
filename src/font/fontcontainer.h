// TFontContainer: the whole font in memory. The container is its glyph list
// (a glyph's index is its position there) and owns everything else through
// fields: the character map, palettes, global metrics, tag settings, the
// variation data, the layout feature set and the listener registry.
//
// Every change happens inside BeginUpdate/EndUpdate. Inside the bracket
// changes only set flags and glyph states; deleted glyphs and characters are
// parked. The outermost EndUpdate removes the glyphs marked for deletion,
// renumbers, brings the usage flags up to date and places auto-attached
// components when glyphs changed, dispatches the collected changes to the
// listeners (last registered first), resets the states and hands the parked
// objects to the garbage collector; the reset steps run even when a
// listener raises.
//
// The container is the font the lower libraries see through their narrow
// interfaces: the outline model's glyph list (TFontAccess) and design space
// (TLayerDesignSpace), linked metrics (TLinkedMetricsFont), and through the
// objects it hands to its feature set the layout model (ILayoutFont), GPOS
// values (IGPOSValueFont) and anchors (TAnchorFont, TCompositeLayoutFont,
// IFeatureSetAnchors).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "font/glyphlists.h"
#include "fontdata/componentaction.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/opencontours.h"
#include "foundation/objectex.h"
#include "outline/glyphaccess.h"
#include "outline/layerdesignspace.h"
#include "outline/outlinemetrics.h"

namespace vf {

class TGlyphContainer;
class TCharacterContainer;
class TCharacterList;
class TFontContainerEventManager;
class IFontContainerEventListener;
class TPalettesList;
class TFontPalette;
class TGlobalMetrics;
class TTagSettings;
class TBaseLayerInstance;
class TFontMasters;
class TVariationAxes;
class TVariationMetrics;
class TVarInstances;
class TVarInstance;
class TVariationAxis;
class TVFVariableFont;
class TVarCoordinates;
class TBaseGlyphLayer;
class TStyleAttributes;
class TItemVariationStore;
class TVFVariableFonts;
class TOpenTypeFeatureSet;
class TGlyphAnchors;
class TIntegerList;
class TFontLayoutLink;
class TFontAnchors;
class TGlyphNameDictionary;
class TAnchorFont;
class TCompositeLayoutFont;
class ILayoutFont;
class IGPOSValueFont;
class TGaspRanges;
class TComponentGraph;
class TUniVarSequences;
class TBaseGlyphLayer;
class TVarInstance;
class TTableUnknown;
class TTableHinting;
class TSingleNameList;
struct TSingleName;
class TVarInstance;
struct TGlyphNameExtendedInfo;
template <class T>
class TRawTableList;
using TUnknownTables = TRawTableList<TTableUnknown>;
using THintingTables = TRawTableList<TTableHinting>;

class TFontContainer : public TObjectEx,
                       public TGlyphListEx,
                       public TFontAccess,
                       public TLayerDesignSpace,
                       public TLinkedMetricsFont {
public:
  // An empty font: no glyphs, no masters, no palettes.
  TFontContainer();
  ~TFontContainer() override;
  TFontContainer(const TFontContainer&) = delete;
  TFontContainer& operator=(const TFontContainer&) = delete;
  std::string ClassName() const override { return "TFontContainer"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  // --- construction
  // A new font: .notdef and space (U+0020 and U+00A0, or U+F020 in a symbol
  // font), one master with its named instance, one gasp range.
  void Init(bool aIsSymbol, int32_t aFontEmbedding);
  // Empties everything but the global metrics, the symbol flag and the id.
  void ClearAll();
  // Feature set, palettes and characters only (before a re-import).
  void Empty();
  // This font becomes a copy of aSource (glyphs, characters, palettes,
  // variation data, feature set; not the variation store, listeners or the
  // interface settings), inside a bracket that tells the listeners nothing.
  void AssignVX14(TFontContainer& aSource);
  // A glyph of this font that is not in its list; the caller owns it.
  std::unique_ptr<TGlyphContainer> CreateTempGlyph();
  void ClearReferences();
  void DoProgress(const std::string& aActivity, int32_t aPercentage);

  // --- the model parts
  uint32_t FontId() const { return fFontId; }
  TCharacterList& Characters() const { return *fCharacters; }
  TPalettesList& Palettes() const { return *fPalettes; }
  TGlobalMetrics& GlobalMetrics() const { return *fGlobalMetrics; }
  TTagSettings& Tags() const { return *fTags; }
  TBaseLayerInstance& LayerInstance() const { return *fLayerInstance; }
  TFontMasters& FontMasters() const { return *fFontMasters; }
  TVariationAxes& VariationAxes() const { return *fVariationAxes; }
  TVarInstances& VarInstances() const { return *fVarInstances; }
  TStyleAttributes& StyleAttributes() const { return *fStyleAttributes; }
  TItemVariationStore& ItemVariationStore() const { return *fItemVariationStore; }
  TVFVariableFonts& VariableFonts() const { return *fVariableFonts; }
  TOpenTypeFeatureSet& GetFeatureSet() const { return *fFeatureSet; }
  // The per-glyph anchors (held by the feature set).
  TGlyphAnchors& GlyphAnchors() const;
  // The font as the layout model, GPOS values, anchors and composite
  // positioning see it.
  ILayoutFont& LayoutFont() const;
  IGPOSValueFont& ValueFont() const;
  TAnchorFont& AnchorFont() const;
  TCompositeLayoutFont& CompositeLayoutFont() const;
  TGaspRanges& GaspRanges() const { return *fGaspRanges; }
  TUniVarSequences& UniVarSequences() const { return *fUniVarSequences; }
  // Tables kept as read: those the program does not model, and the
  // TrueType hinting tables.
  TUnknownTables& UnknownTables() const { return *fUnknownTables; }
  THintingTables& HintingTables() const { return *fHintingTables; }
  TFontContainerEventManager& Events() const { return *fEvents; }

  bool IsVariable() const;
  bool IsSymbol() const { return fIsSymbol; }
  // Remaps the character map between the symbol area and Unicode.
  void SetIsSymbol(bool aValue);
  bool IsReadOnly() const { return fIsReadOnly; }
  void SetReadOnly(bool aValue) { fIsReadOnly = aValue; }
  bool IncludesVertical() const { return fIncludesVertical; }
  void SetIncludesVertical(bool aValue) { fIncludesVertical = aValue; }
  bool SyncCoordinates() const { return fSyncCoordinates; }
  void SetSyncCoordinates(bool aValue) { fSyncCoordinates = aValue; }
  bool AutoUpdateLinkedMetrics() const { return fAutoUpdateLinkedMetrics; }
  // Switching on brings every glyph's linked metrics up to date, each after
  // the glyphs it depends on.
  void SetAutoUpdateLinkedMetrics(bool aValue);
  // The palette and entry colour previews use; reading one that is no
  // longer valid resets it to 0 first. A new palette index is stored inside
  // a bracket that tells the listeners of a settings change.
  int32_t ColorPaletteIndex();
  void SetColorPaletteIndex(int32_t aValue);
  int32_t ColorPaletteEntryIndex();
  void SetColorPaletteEntryIndex(int32_t aValue);
  // The palette colour glyphs are drawn with: the chosen one when valid,
  // else palette 0; nullptr without palettes.
  const TFontPalette* DrawingPalette(int32_t aPaletteIndex) const;
  bool ValidPaletteId(int32_t aIndex) const;
  TOnExtendedProgress fOnProgress;

  // --- update bracket and change notes
  void BeginUpdate();
  // One level; the outermost runs the end-of-bracket steps. aDispatch false
  // tells the listeners nothing. An EndUpdate without its BeginUpdate does
  // nothing.
  void EndUpdate(bool aDispatch = true);
  bool IsUpdating() const { return fIsUpdating; }
  int32_t UpdateCount() const { return static_cast<int32_t>(fUpdateCount); }
  void FontSettingsChanged() { fHaveSettingsChanged = true; }
  void FontOptionsChanged() { fHaveOptionsChanged = true; }
  void EncodingChanged() { fHaveEncodingChanged = true; }
  void AnchorsChanged() { fHaveOpenTypeFeaturesChanged = true; }
  // Also brings the axes' ranges and the variation caches up to date.
  void OpenTypeFeaturesChanged();
  void MastersChanged();
  void MastersLocationChanged();
  void AxesChanged();
  void ForceSyncSelection() { fHaveGlyphSelectionChanged = true; }
  void ClearValidationIssues();
  // Glyph positions changed; outside a bracket renumbers and dispatches at once.
  void GlyphIndexesChanged();
  void UpdateIndexes();
  void AddListener(IFontContainerEventListener* aListener);
  void RemoveListener(IFontContainerEventListener* aListener);

  // --- glyphs
  // A glyph of this font at aGlyphIndex (0..Count()) with a layer for the
  // default master, in state gsNew.
  TGlyphContainer* InsertGlyph(int32_t aGlyphIndex);
  TGlyphContainer* AddGlyph() { return InsertGlyph(Count()); }
  // InsertGlyph, named "_<index>", advance width 0.6 em.
  TGlyphContainer* InsertGlyphEx(int32_t aGlyphIndex);
  // A new glyph for the code point, named after it, mapped to it.
  TGlyphContainer* AddCharacterEx(int32_t aCodepoint);
  bool ValidGlyphId(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  // Reorders the whole glyph list inside one bracket; the listeners hear of
  // the new indexes. The glyphs' indexes before the sort break ties.
  void SortGlyphs(TGlyphSortBy aSortBy);
  // True when a glyph's layers use the glyph of that index as a component.
  bool HasDependancy(int32_t aGlyphIndex);

  // --- characters
  void AddCharacter(int32_t aCodepoint, int32_t aGlyphIndex);
  void AddCharacters(const TIntegerList& aCodepoints, int32_t aGlyphIndex);
  // Inside a bracket: the first entry of each code point leaves the map.
  void DeleteCharactersByCodepoint(const TIntegerList& aCodepoints);
  void RemoveCharacter(int aIndex);
  void DeleteByGlyph(TGlyphContainer* aGlyph);
  // Drops what refers to glyphs in gsDeletePending before they leave.
  void DeleteMarkedGlyphs();

  // --- undo, glyph order, name and palette streams
  // Glyph deletion, written in this order after the glyphs to delete are in
  // gsStoreDataForUndo and gsDeletePending: the character entries of those
  // glyphs (last entry first), the whole layout model, their variation
  // sequences. Each leaves the stream at its end.
  void SaveCharactersMarkedForDeletion(TStream& aStream);
  void SaveOTLFMarkedForDeletion(TStream& aStream);
  void SaveUVSMarkedForDeletion(TStream& aStream);
  // Read back in the same order once the glyphs are back at their indexes.
  // A count beyond the data raises EReadError before anything is added.
  void LoadChararactersUndo(TStream& aStream);
  void LoadKerningPairsUndo(TStream& aStream);
  void LoadUVSUndo(TStream& aStream);
  // The axis-dependent data of masters, instances, style values and feature
  // variations.
  void SaveToUndoStreamAxis(TStream& aStream);
  void LoadFromUndoStreamAxis(TStream& aStream);
  // Every glyph's per-master layer data, then the feature set's; the glyph
  // count must be the one at saving time.
  void SaveToUndoStreamMasters(TStream& aStream);
  void LoadFromUndoStreamMasters(TStream& aStream);
  // One 32-bit little-endian glyph index per glyph in glyph order. Restoring
  // puts the stored values into the glyphs' reorder indexes (the stream must
  // hold one per glyph, else EReadError and nothing changes); sorting by
  // reorder index then gives back the saved order.
  void SaveGlyphOrderToStream(TStream& aStream);
  void RestoreGlyphOrderFromStream(TStream& aStream);
  void InitGlyphReordering();
  // One big-endian UTF-16 name per glyph in glyph order; a stream with fewer
  // names than glyphs raises EReadError and renames nothing.
  void SaveGlyphNamesToStream(TStream& aStream);
  void LoadGlyphNamesFromStream(TStream& aStream);
  // The palette file: version 1 of the file holds the legacy palette form.
  // A file without palettes raises EReadError and keeps the palettes; else
  // the current palette becomes the first with its entry nearest to red.
  void SavePalettesToStream(TStream& aStream);
  void LoadPalettesFromStream(TStream& aStream, int32_t aVersion);
  // Every glyph's colour layers in glyph order; the reader fills the first
  // aGlyphCount glyphs (at most all of them).
  void SaveGlyphColorToStream(TStream& aStream);
  void LoadGlyphColorFromStream(TStream& aStream, int32_t aGlyphCount);

  // --- glyph order, deletion and usage
  // Moves one glyph; the glyphs between shift by one.
  void MoveGlyph(int32_t aCurIndex, int32_t aNewIndex);
  // Glyphs in gsDeletePending go to the end (in reverse of their order).
  void MoveGlyphsMarkedForDeletion();
  // Once a deletion's undo data is written: the pending glyphs go to the end,
  // lose gsStoreDataForUndo, and the font's other parts drop them.
  void DataForUndoStored();
  // The glyphs in gsDeletePending leave the list into aList (last first).
  void ExtractDeletedGlyphs(TGlyphListEx& aList);
  void ResetGlyphStates();
  // The list becomes aCount new glyphs numbered 0 to aCount - 1.
  void SetGlyphCount(int32_t aCount);
  // Composite, colour-layer and variation-sequence membership of every glyph.
  void UpdateGlyphMemberFlags();
  // The layout flags (with the calculated layout types) and the membership.
  void UpdateUsageFlags(bool aRecalcOTType);
  // Auto-attached components placed by their anchors, then linked metrics
  // in dependency order; nothing in a read-only font.
  void ProcessAutoAttach();
  // Every glyph's SVG colour document in glyph order; the reader fills the
  // first aGlyphCount glyphs (at most all of them).
  void SaveGlyphColorSVGToStream(TStream& aStream);
  void LoadGlyphColorSVGFromStream(TStream& aStream, int32_t aGlyphCount);

  // --- the FONT block of the project file (fontblock.cpp)
  // Writes the block at the stream position: the 80-byte header, then the
  // sections; the stream is left at its end.
  void SaveToProjectStreamEx(TStream& aStream);
  void SaveGlyphOutlinesToProjectStream(TStream& aStream);
  void SaveCharactersToStream(TStream& aStream);
  // Reads a block of version 1 to 20 that runs from the stream position to
  // the stream's end. Every section offset, count and glyph record is
  // checked against the block; a newer version, a damaged block or one that
  // leaves the font without a master raises FontException, and the font is
  // left as it was (an empty font stays empty).
  void LoadFromProjectStreamEx(TStream& aStream);
  // Checks the first aSize bytes of such a block (at least its 80-byte
  // header, or all of a shorter block): its size when aWholeBlock, its
  // version and its section offsets, as LoadFromProjectStreamEx does, and
  // raises its FontException when they cannot begin a block it reads.
  static void CheckProjectStreamStart(const uint8_t* aData, size_t aSize, bool aWholeBlock);
  void LoadGlyphOutlinesFromStreamVX14(TStream& aStream);
  void LoadChararactersFromStream(TStream& aStream);
  void LoadUVSFromStream(TStream& aStream);
  // The separate blocks of project files before the FONT block held the
  // model: the name record, the glyph outlines and the glyph properties of
  // the glyphs the font already has.
  void LoadFontNamesFromStream(TStream& aStream);
  void LoadGlyphOutlinesFromStreamVX13(TStream& aStream, bool aUpdate);
  void LoadGlyphPropsFromStreamVX13(TStream& aStream, int32_t aGlyphCount);

  // --- code-point ranges
  struct TCharRangeInfo {
    int32_t CountDefined = 0;
    int32_t CountUndefined = 0;
  };
  // The entries from aCodepointStart (at least U+0020) to aCodepointEnd,
  // counted as defined or undefined and, with a list, collected; nothing
  // in a symbol font.
  TCharRangeInfo GetCharacterRangeEx(int32_t aCodepointStart, int32_t aCodepointEnd,
                                     std::vector<TCharacterContainer*>* aCharacterRange);
  int32_t CharacterRangeCount(int32_t aCodepointStart, int32_t aCodepointEnd) {
    return GetCharacterRangeEx(aCodepointStart, aCodepointEnd, nullptr).CountDefined;
  }
  // The lowest and highest mapped code point on a glyph other than glyph 0
  // that is not excluded, with their glyph indexes; 0, 0, -1, -1 without one.
  void GetMinMaxIndexValues(int32_t& aFirstIndex, int32_t& aLastIndex, int32_t& aFirstCharIndexIndex,
                            int32_t& aLastCharIndexIndex);

  // --- coverage and font-wide metrics
  // At least 1 % of the range's code points are mapped.
  bool SupportsCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd);
  // The four OS/2 ulUnicodeRange words from the character map.
  TUnicodeRanges CalculatedUnicodeRanges();
  // Stores the Unicode and code-page ranges in the global metrics.
  void AutoCalcCharRanges();
  // Union of the ink boxes at aLayer of every glyph but .notdef with
  // outlines; of the characters 20..127 and 160..255 only, outside a symbol
  // font. All zero when there is none.
  TDoubleRect CalculateMetricsBoundingBoxAll(const TBaseLayer* aLayer);
  TDoubleRect CalculateMetricsBoundingBox(const TBaseLayer* aLayer);
  // The typographic, clipping and horizontal-header line metrics of every
  // primary master from the ink of all masters; a font without ink keeps
  // its values.
  void PerformMetricsHorizontal();
  // The ink top at aLayer of the glyph for H, respectively x; 0.7 and 0.5
  // of the em without that glyph or when the top is 0.
  int32_t SuggestedAdditionalMetricsCapHeight(const TBaseLayer* aLayer);
  int32_t SuggestedAdditionalMetricsxHeight(const TBaseLayer* aLayer);
  // Cap height and x-height of every primary master from the suggestions.
  void PerformMetricsCapx();
  // Line sizes for previews: the clipping height, or the em when that is
  // below a tenth of it; 1.2 times the vertical extent likewise.
  int32_t GetSafeLineHeight(const TVariationMetrics& aActiveMetrics) const;
  int32_t GetSafeLineWidth(const TVariationMetrics& aActiveMetrics) const;
  // The slant of a layer (the default master for nullptr): the caret offset
  // and the italic angle, or the position on a used slnt axis, within
  // -60..60 degrees.
  TSlantData SlantData(const TBaseLayer* aLayer) const;
  // Every layer's outline recomputes its slanted values.
  void ItalicAngleChanged();
  // Every glyph's default-master bearing from its outline.
  void FixLSB();
  // Without gasp ranges: the default ranges, and their limits in every
  // primary master's gasp metrics.
  void UpdateGasp();
  // The glyph operations of the same names on every glyph.
  void SetUseMetricsExpressions();
  void UpdateUseMyMetrics();
  // Every named instance's PANOSE and family class for a symbol font,
  // respectively a Unicode font; then the OS/2 ranges are recomputed.
  void SetSymbolPanose();
  void SetUnicodePanose();

  // --- values from all glyphs, each glyph measured at aLayer (its default
  // master for nullptr) through a temporary layer instance
  // The values of maxp, hhea, vhea and OS/2, each with the glyph that set it.
  TCalculatedProperties CalcCalculatedProperties(const TBaseLayer* aLayer);
  // The average advance width at the default master.
  int32_t CalculateAvgCharWidth();
  // The union of the point boxes of the glyphs with outlines, with the
  // glyphs that set each side; zero and -1 without such a glyph.
  TBoundingBoxInfo CalculateFontBoundingBox(const TBaseLayer* aLayer);
  // The mean ink top of A..Z, respectively of the lower-case letters without
  // ascenders; 0.7 of the em without any.
  int32_t CalcCapHeightAverage(const TBaseLayer* aLayer);
  int32_t CalcxHeightAverage(const TBaseLayer* aLayer);
  // Sub- and superscript, strikeout and underline metrics of the leading
  // primary masters, from the digits, the underscore and the em dash.
  void AutoCalcAdditionalMetrics();
  // An italic primary master's caret offset from the glyph's slanted bearings.
  void CalcCaretOffset(TFontMaster& aMaster, TGlyphContainer& aGlyph);
  // From I, for every master, while the default master has no caret offset.
  void CalcCaretOffsets();
  // The heights a suffixed glyph fits to: H (or h for a capital form) and x
  // with the same suffixes, at the layer's location; the Ex form falls back
  // to the master's cap height and x-height.
  TGlyphMetrics GetMetricsByGlyphName(const TBaseGlyphLayer& aLayer);
  TGlyphMetrics GetMetricsByGlyphNameEx(const TBaseGlyphLayer& aLayer);
  // The named instance at the default location, or nullptr.
  TVarInstance* DefaultNamedInstance() const;

  // --- STAT axis values and master names (the work is TAxisValueGenerator's)
  // Append to the axis values: from the words of the instances' style
  // names, respectively from the tables of registered and common axes.
  void GenerateAxisValuesFromInstances();
  void GenerateDefaultAxisValues();
  // Names the unnamed masters, makes the names unique, colours the masters.
  void ProcessFontMasters();

  // --- lookup
  bool GlyphByCodepoint(int32_t aCodePoint, TGlyphContainer*& aGlyph);
  int32_t GlyphIndexByCodepoint(int32_t aCodepoint);
  TCharacterContainer* CharacterByCodepoint(int32_t aCodepoint);
  bool GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph);
  // The name is trimmed; inside a fast name-search bracket the dictionary
  // answers (aCurrentGlyph not consulted), else the first glyph in order
  // other than aCurrentGlyph whose name equals it exactly.
  bool GlyphByNameEx(const std::string& aName, const TGlyphContainer* aCurrentGlyph, TGlyphContainer*& aGlyph);
  int32_t GlyphIndexByName(const std::string& aName);
  // The dictionary is a snapshot taken by the first Begin.
  void BeginFastGlyphNameSearch();
  void EndFastGlyphNameSearch();
  bool GlyphFromDefinition(const std::string& aText, TGlyphContainer*& aGlyph);
  bool GlyphIsMark(TGlyphContainer& aGlyph);

  // --- naming (fontnamingops.cpp, glyphnamingops.cpp)
  // The named instance at the default master, else the instance list's
  // placeholder instance.
  TVarInstance* GetDefaultVarInstance() const;
  // The localized list behind an OpenType name id (0..14, 16..25; nullptr
  // for any other id): the global metrics' or the default instance's.
  TSingleNameList* GetSingleNameListByNameID(int32_t aNameID) const;
  // Copies the id's list into aSingleNameList; nothing for an id without one.
  void AssignNameValuesByID(TSingleNameList& aSingleNameList, int32_t aNameID) const;
  // Sets the text of one language of the id's list.
  void ForceNamingRecord(int32_t aLanguageID, int32_t aNameID, const std::string& aContent);
  // The name's text with the placeholders ("<Year>", "<Family>" ...)
  // expanded, ignoring case; the instance placeholders only with an instance.
  std::string GetSingleNameOutput(TVarInstance* aVarInstance, const TSingleName& aSingleName,
                                  int32_t aNameID) const;
  // Repairs an empty family or style name from the style-map names and
  // names the default master after the style.
  void FixFontNames();
  static bool ExcludeSubfamily(const std::string& aSubfamily, bool aAsVariable);
  // Derives the family, style-map, typographic and (aExtendedNames) full,
  // PostScript, unique-id and version names of the default instance.
  void AutoCalcNaming(bool aAsVariable, bool aFamilyNames, bool aExtendedNames);

  // A glyph's name from its code point, or the fixed names of the first
  // three glyphs; empty when none applies. A bad index raises.
  std::string GenerateGlyphNameBasic(int32_t aIndex);
  // An unmapped glyph's name composed from its components' names.
  std::string GenerateGlyphNameBasicCo(int32_t aIndex);
  void ClearGlyphNames();
  // Renames every glyph from its code point, its old name and the layout
  // substitutions that produce it; all names end up unique.
  void AutoNameGlyphs();
  // Every name trimmed, non-empty, at most 63 characters and unique.
  void ForceBasicUniqueGlyphNames();
  // A name for aGlyph that no other glyph has: aName, or aName numbered
  // ".001", ".002" ...; "Glyph.<index>" for an empty aName.
  std::string ForceUniqueGlyphName(const TGlyphContainer* aGlyph, const std::string& aName);
  // Names reduced to PostScript characters and made unique (mapped glyphs
  // keep theirs in a clash); the feature set repairs the names it holds.
  void ForceValidNames();
  // Every glyph takes its unique export name.
  void ForceValidPostScriptNames(bool aAsCFF);
  TGlyphNameExtendedInfo GetGlyphNameInfo(const std::string& aName);
  // Expands the definition lines and counts those without a glyph name or
  // whose glyph's existence differs from aKeepMissing.
  int32_t CheckGlyphDefinitions(std::vector<std::string>& aStrings, bool aUpdateInput, bool aKeepMissing,
                                bool aRanges);
  // Builds a glyph from a "name=component+component" line: a new glyph
  // inserted at aIndex when aNew (mapped to the code point its name stands
  // for when no glyph has that yet), else the glyph at aIndex, whose
  // default-master outline becomes the components.
  TGlyphContainer* DoAddGlyphByDefinition(const std::string& aDefinition, int32_t aIndex, bool aNew);

  // --- axes, masters and named instances (fontaxisupkeep.cpp)
  // Each keeps the masters, named instances, layer instance, glyph layers,
  // STAT values and feature set in step. Bad indexes raise the list's range
  // error before anything changes.
  TVariationAxis& AddVariationAxis(int32_t aIndex, bool aIsGlobal);
  void DeleteVariationAxis(int32_t aIndex);
  void MoveVariationAxis(int32_t aIndexFrom, int32_t aIndexTo);
  void ForceGlobalAxes();
  void DeleteMaster(int32_t aIndex);
  // aMaster becomes the default; glyphs without a layer for it get one
  // interpolated from their other layers.
  void ForceDefault(TFontMaster* aMaster);
  // Only the default master's layers stay, in the glyphs and the feature set.
  void ForceSingleInstance();
  TVarInstance& AddVarInstance();
  void DeleteInstance(int32_t aIndex);
  void ForceDefaultInstance();
  void InvalidateVariations();
  std::string GetLayerName(const TBaseLayer* aLayer) const;
  // aSource's default master becomes a master of this font at aCoordinates
  // (design space); aSource needs a default master and a default instance.
  void ImportMaster(TFontContainer& aSource, const TVarCoordinates& aCoordinates);
  void ImportMasterData(TFontMaster* aDstMaster, TFontContainer& aSrcContainer, TFontMaster* aSrcMaster);
  // aVarInstances is refilled with one instance per combination of the
  // STAT axis values, sorted by coordinates.
  void GenerateInstancesFromAxisValues(TVarInstances& aVarInstances);
  // The characters move to the glyphs the GSUB feature variation that
  // applies at aLayer selects; nothing when none applies.
  void ApplyVariations(const TBaseLayer& aLayer);
  // Axis ranges and defaults from the masters, value maps and feature
  // variation conditions.
  void UpdateAxesValues();
  // Weight and width class (and the PANOSE weight) from the instance's location.
  void UpdateAxisValues(TVarInstance& aVarInstance);

  // --- reduced variable fonts (fontaxisupkeep.cpp); callers work on a copy
  // One variable-font definition: axes pinned or narrowed as it says.
  // Raises "No masters found in subset %s" when no master is left.
  void SubSet(const TVFVariableFont& aVariableFont);
  // Reduces the design space to the user-space ranges (one value per used
  // axis at its location index).
  void SubsetToRange(const TVarCoordinates& aMin, const TVarCoordinates& aDefault, const TVarCoordinates& aMax);
  void TruncateVariableFont();
  // A static font at the default master.
  void RemoveVar();

  // --- font-wide glyph operations and palettes (fontglyphops.cpp)
  // Each runs over every glyph in glyph order; call them inside a bracket.
  void ForceCubicBezierCurves();
  void ForceQuadraticBezierCurves();
  void DecomposeHybrids();
  void ConvertVariableComposites();
  void DeleteOpenContours();
  void ClearColorGlyphs();
  void ClearAnchorSelections();
  void ForceSupportedComponents();
  void FlattenComponents();
  void InvalidateValidationIssues();
  void CalcCombinedStates();
  void RemoveAllGlyphOutlines();
  void RemoveDeletedGlyphsFromColor();
  void ProcessElementsOutOfBounds();
  // Open contours as strokes: single in the main outline, double in every
  // master layer.
  void PerformSingleStroke();
  void PerformDoubleStroke();
  // Removes aFlags from every glyph; an empty set clears all flags.
  void ClearFlags(TGlyphContainerFlags aFlags);
  void ProcessComponentAction(TComponentAction aComponentAction);
  // Only the default-master layers that use the glyph are decomposed.
  void DecomposeCompositesThatUseGlyph(int32_t aGlyphIndex);
  // After loading: components find their glyphs, cycles are broken.
  void InitCompositeConnections();
  // A glyph without an outline gets the missing-glyph box in every master.
  void ForceNotdefOutline(TGlyphContainer* aGlyph);
  // The drawing options for aCurrentPPI with this font's palette; open
  // contours are stroked at the units per em div 128 (in the editor) or
  // div 256, scaled from 96 PPI, at least 1.
  void InitOutlineDrawOptions(TOutlineDrawOptions& aOutlineDrawOptions, int32_t aCurrentPPI, bool aInEditor,
                              bool aFilledOutline, TGlyphOutlineMode aGlyphOutlineMode, TGlyphDrawMode aGlyphDrawMode);
  // Every glyph with an empty SVG document gets one drawn from its colour
  // layers in the current palette, strokes the units per em div 32 wide.
  void ConvertCOLRtoSVG(bool aIncludeCPAL, bool aSingleLine);
  void AddDefaultPalette();
  void InitPalette();
  TFontPalette& InsertPalette(int32_t aIndex);
  void DeletePalette(int32_t aIndex);
  // Every palette gains (loses) the entry; the colour layers' entry indexes
  // above it follow.
  void InsertPaletteColor(int32_t aIndex, TAlphaColor aColor);
  void DeletePaletteColor(int32_t aIndex);
  void AddColorLayer(int32_t aBaseGlyphIndex, int32_t aGlyphIndex, int32_t aPaletteIndex);
  // The entry of the first colour layer showing the glyph, else the entry
  // of the first palette nearest to 0xFF0000FF.
  int32_t GetBestColorIndex(int32_t aGlyphIndex);
  bool ColorInUse(int32_t aColorIndex, TGlyphContainerList& aGlyphList);

  // --- font-wide upkeep, naming and encoding (fontencodingops.cpp)
  void PrepareForGlyphDeletion();
  // Inside its own bracket: the glyphs without a layer for aLayer that no
  // glyph with one uses as a component are deleted.
  void RemoveGlyphsWithoutLayer(const TBaseLayer* aLayer);
  // The entry leaves the character map (its glyph loses the code point);
  // needs an open bracket.
  void RemoveCharacter(TCharacterContainer* aCharacterContainer);
  // The first glyph of each name in glyph order.
  void FillGlyphNameDictionary();
  std::string GetDisplayName();
  std::string CalcFileName();
  void SetFontTestName(const std::string& aFontName);
  // Expands the placeholders of every record of name ids 0 to 25 in place,
  // in ascending id order, with the default instance.
  void ReplaceNameVariables();
  // Stroked open contours, else the fill rule of aGlyphOutlineFillMode
  // (0 winding, any other alternate).
  static TGlyphOutlineMode OutlineMode(TOpenContours aOpenContours, int32_t aGlyphOutlineFillMode);
  // The pair file: "%.4X;name" with CR LF per character entry that is not
  // named after its code point ("uniXXXX"), control or private use.
  void StoreCodepointGlyphNamePairs(const std::string& aFilename);
  // Reads such a file and names the glyph mapped from each code point
  // after it, inside one bracket. The whole file is checked first: a file
  // that is too large, a line that does not parse, a code point out of
  // range or a bad name raises EReadError and renames nothing.
  void LoadCodepointGlyphNamePairs(const std::string& aFilename);
  void LoadCodepointGlyphNamePairsFromText(const std::string& aText);

  // --- TFontAccess
  int32_t GlyphCount() const override { return Count(); }
  TGlyphAccess* GlyphAt(int32_t aGlyphIndex) const override;
  bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const override;
  double ItalicAngle(const TBaseLayer* aBaseLayer) const override;
  // The names merged as glyph-name parts; empty when two scripts differ.
  std::string ComposedGlyphName(const std::vector<std::string>& aNames) const override;

  // --- TLayerDesignSpace
  int32_t MasterCount() const override;
  TFontMaster* MasterAt(int32_t aIndex) const override;
  int32_t MasterIndex(const TFontMaster* aMaster) const override;
  TFontMaster* DefaultMaster() const override;
  bool MarkedForDeletion(const TFontMaster* aMaster) const override;
  const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const override;
  TFontMaster* AsMaster(const TBaseLayer* aLayer) const override;
  bool LayerEnabled(const TBaseLayer* aLayer) const override;
  bool SameTuple(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const override;
  int CompareLayers(const TBaseLayer* aLayer1, const TBaseLayer* aLayer2) const override;
  std::string LayerName(const TBaseLayer* aLayer) const override;
  std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) override;
  void SaveLocation(TStream& aStream, const TBaseLayer* aLayer) const override;
  TFontMaster* ForceMasterByLocation(TStream& aStream) override;
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers& aLayers) override;
  std::shared_ptr<TFontMasterReferenceList> NewMasterList() const override;
  void ClearMasterList(TFontMasterReferenceList& aList) const override;
  std::vector<TFontMaster*> ListedMasters(const TFontMasterReferenceList& aList) const override;
  std::unique_ptr<TGlyphAnchorInterpolator> CreateAnchorInterpolator(const TVarAnchorLayers& aLayers) override;

  // --- TLinkedMetricsFont
  TLinkedMetricsGlyph* LinkedGlyphByName(const std::string& aName) const override;
  TLinkedMetricsGlyph* LinkedGlyphAt(int32_t aGlyphIndex) const override;
  const TBaseLayer* FindMasterByName(const std::string& aName) const override;
  double MetricValue(const TBaseLayer* aBaseLayer, const TTag& aTag) const override;
  void MoveCompositeMembers(const TLinkedMetricsGlyph* aGlyph, double aOffset) override;

private:
  friend class TFontLayoutLink;
  // Logs a glyph's entering or leaving gsChanging (fChangingLog).
  friend class TGlyphContainer;
  // aWork inside one update bracket, closed also when it raises.
  void InUpdate(const std::function<void()>& aWork, bool aDispatch = true);
  void DispatchCollected(const TGlyphContainerList& aDeleted);
  void FinishUpdate();
  void ProcessLinkedMetrics();
  // ProcessLinkedMetrics' passes over the list, from glyph aFirst on in the
  // pass under way (aProcessed: whether it processed a glyph so far).
  void LinkedMetricsPasses(int32_t aFirst, bool aProcessed);
  // Processes the glyph when it is changing and none of its components is;
  // true when it did.
  bool ProcessLinkedMetricsOf(TGlyphContainer& aGlyph);
  // Asks the glyphs HasChangedDependancy, each before the glyphs that use it.
  void AskChangedDependancies();
  // What ProcessLinkedMetrics keeps of the decomposed component outlines,
  // and the dropping of what was kept for a glyph that may have moved and
  // for the glyphs that reach it.
  class TKeptDecompositions;
  void DecompositionsMoved(const TGlyphContainer& aGlyph);
  // The FONT block reader behind LoadFromProjectStreamEx.
  void ReadFontBlock(TStream& aStream);
  void RemapEncoding(bool aToSymbol);
  // SubsetToRange; with aSubsetName a reduction that would leave no master
  // raises the subset's "No masters found" error.
  void ReduceToRange(const TVarCoordinates& aMin, const TVarCoordinates& aDefault, const TVarCoordinates& aMax,
                     const std::string* aSubsetName);

  bool fIsUpdating = false;
  // While set, each glyph that enters or leaves gsChanging is added.
  std::vector<TGlyphContainer*>* fChangingLog = nullptr;
  // While ProcessLinkedMetrics keeps decomposed outlines.
  TKeptDecompositions* fKeptDecompositions = nullptr;
  // The component graph of the last linked-metrics pass, and whether its
  // placements stay within the decomposition budget: worked out again
  // when the graph differs.
  std::unique_ptr<TComponentGraph> fPlacementsGraph;
  bool fPlacementsWithin = false;
  uint32_t fFontId = 0;
  bool fDirtyGlyphIndexes = false;
  bool fHaveOptionsChanged = false;
  bool fHaveSettingsChanged = false;
  bool fHaveGlyphIndexesChanged = false;
  bool fHaveEncodingChanged = false;
  bool fHaveOpenTypeFeaturesChanged = false;
  bool fHaveMastersChanged = false;
  bool fHaveAxesChanged = false;
  bool fHaveGlyphSelectionChanged = false;
  bool fHaveValidationChanged = false;
  uint32_t fUpdateCount = 0;
  uint32_t fFastGlyphNameSearchCount = 0;
  std::unique_ptr<TGlyphListEx> fDeletedGlyphList;
  std::unique_ptr<TPalettesList> fPalettes;
  int32_t fColorPaletteIndex = 0;
  int32_t fColorPaletteEntryIndex = 0;
  std::unique_ptr<TCharacterList> fDeletedCharacters;
  std::unique_ptr<TCharacterList> fCharacters;
  std::unique_ptr<TGlobalMetrics> fGlobalMetrics;
  std::unique_ptr<TGaspRanges> fGaspRanges;
  std::unique_ptr<TUniVarSequences> fUniVarSequences;
  std::unique_ptr<TUnknownTables> fUnknownTables;
  std::unique_ptr<THintingTables> fHintingTables;
  std::unique_ptr<TTagSettings> fTags;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  std::unique_ptr<TVariationAxes> fVariationAxes;
  std::unique_ptr<TFontMasters> fFontMasters;
  std::unique_ptr<TVarInstances> fVarInstances;
  std::unique_ptr<TStyleAttributes> fStyleAttributes;
  std::unique_ptr<TItemVariationStore> fItemVariationStore;
  std::unique_ptr<TFontContainerEventManager> fEvents;
  bool fIsSymbol = false;
  std::unique_ptr<TGlyphNameDictionary> fGlyphNameSearcher2;
  bool fSyncCoordinates = false;
  bool fIncludesVertical = false;
  std::unique_ptr<TVFVariableFonts> fVariableFonts;
  bool fAutoUpdateLinkedMetrics = true;
  bool fIsReadOnly = false;
  std::unique_ptr<TFontLayoutLink> fLayoutLink;
  TFontAnchors* fAnchors = nullptr;  // owned by the feature set
  std::unique_ptr<TOpenTypeFeatureSet> fFeatureSet;
};

// The font's update bracket for a scope, closed with dispatch also when an
// error leaves the scope.
class TFontUpdateScope {
public:
  explicit TFontUpdateScope(TFontContainer& aFont) : fFont(aFont) { fFont.BeginUpdate(); }
  ~TFontUpdateScope() { fFont.EndUpdate(); }
  TFontUpdateScope(const TFontUpdateScope&) = delete;
  TFontUpdateScope& operator=(const TFontUpdateScope&) = delete;

private:
  TFontContainer& fFont;
};

}  // namespace vf
