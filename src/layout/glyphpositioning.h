// TGlyphPositioning and TScriptSegment: the glyphs of a shaped text run.
// A TGlyphRun (glyphrun.h) cuts its text into script segments; each segment
// owns one TGlyphPositioning record per glyph, in logical order. The feature
// set shapes a segment through the services below (navigation under lookup
// flags, the run index, the matched sequence, the joining-form test and the
// store operations), after the segment's own character-level steps
// (mirroring, the Thai and Lao vowel decomposition, the dotted circle for
// invalid mark combinations, normalization). The layout (runlayout.cpp)
// places the records in lines.
//
// Placements follow one rule: a record's x and y placement count from its
// own pen position, so a mark attached to a base holds the offset that puts
// it there; the layout adds the placements to the pen. Shaping never raises
// for bad text: problems are messages in the run's debug trace.
//
// A segment made on its own (without a run) has no font: it takes records
// through Add, and the steps that need the font do nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/lookuptypes.h"
#include "fontdata/opentypetags.h"
#include "foundation/gapbuffer.h"
#include "foundation/joiningtypes.h"
#include "foundation/smarttext.h"
#include "foundation/unicodedata.h"
#include "layout/otlfdebug.h"

namespace vf {

class TGlyphContainer;
class TGlyphRun;
class TScriptSegment;
class TAbstractFeatureSetLookupSub;
class TGlyphClass;
class TGSUBSimpleItem;
class TAbstractFeatureSetObject;
class TAbstractFeatureSetLookup;
class TContextRule;
class TBaseLayer;
class TBaseLayerInstance;
class TBaseGlyphLayer;
class TLayerInstance;
class TMetricsInstance;
class TOpenTypeFeature;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureVariation;
class TVarFeatureSubstitution;
class TOTGPOSValue;
class TOTGPOSAnchor;
class ILayoutFont;

enum class TWritingMode : uint8_t { wmHorizontalTB, wmVerticalRL, wmVerticalLR };

// A layer instance shared by the records of one glyph and layer: counted
// without atomics, since a run and its records are used by one thread at a
// time.
class TLayerInstanceRef {
public:
  TLayerInstanceRef() = default;
  explicit TLayerInstanceRef(std::unique_ptr<TLayerInstance> aInstance);
  TLayerInstanceRef(const TLayerInstanceRef& aOther) : fShared(aOther.fShared) {
    if (fShared) ++fShared->Count;
  }
  TLayerInstanceRef(TLayerInstanceRef&& aOther) noexcept : fShared(aOther.fShared) { aOther.fShared = nullptr; }
  TLayerInstanceRef& operator=(TLayerInstanceRef aOther) noexcept {
    std::swap(fShared, aOther.fShared);
    return *this;
  }
  ~TLayerInstanceRef() {
    if (fShared && --fShared->Count == 0) Free();
  }
  TLayerInstance* get() const { return fShared ? fShared->Instance : nullptr; }
  TLayerInstance* operator->() const { return get(); }
  explicit operator bool() const { return fShared != nullptr; }

private:
  struct TShared {
    TLayerInstance* Instance;  // owned
    size_t Count;
  };
  void Free();
  TShared* fShared = nullptr;
};

// What a record takes from its glyph in a layer: the layer drawn (nullptr
// when the glyph has no layers), its metrics (0 without a layer), the
// glyph's class in use and its preferred code point.
struct TGlyphFacts {
  TLayerInstanceRef Instance;
  TGlyphOpenTypeType OTType = TGlyphOpenTypeType::gotUnassigned;
  int32_t PreferredCodePoint = -1;
  int32_t XPlacement = 0;
  int32_t LeftSideBearing = 0;
  int32_t Advance = 0;
};
// aPreferredCodePoint: whether PreferredCodePoint is asked for.
TGlyphFacts GlyphFactsOf(ILayoutFont& aFont, TGlyphContainer* aGlyph, const TBaseLayer* aLayer,
                         bool aPreferredCodePoint);

// What a record takes from its code point (any value, -1 too): its Unicode
// data, its joining type (HasJoining: only while joining data is loaded;
// unlisted characters join by their category), its script and its mirrored
// character (-1: none).
struct TCodePointFacts {
  const TUnicodeMapping* Mapping = nullptr;
  bool HasJoining = false;
  TOpenTypeJoiningTypes Joining = TOpenTypeJoiningTypes::OTJTUndefined;
  // What a run asks of the script when it cuts its text into segments:
  // whether it is a common one (none, Common, Inherited) and whether it is
  // written from right to left.
  bool CommonScript = true;
  bool RightToLeftScript = false;
  uint32_t Script = 0;
  int32_t Mirror = -1;
};
TCodePointFacts CodePointFactsOf(int32_t aCodePoint);

class TGlyphPositioning final : public IGlyphPositioning {
public:
  // Records are made and freed by the thousand for every shaped text: freed
  // ones are kept (up to a bound, by thread) for the next ones.
  static void* operator new(std::size_t aSize);
  static void operator delete(void* aRecord, std::size_t aSize) noexcept;

  TGlyphPositioning();
  // A record of the segment's run for the glyph in aLayer: metrics, Unicode
  // data and joining type of the original code point (-1 for none).
  TGlyphPositioning(TScriptSegment* aScriptSegment, int32_t aOriginalCodepoint, TSmartChar* aSmartChar,
                    const TBaseLayer* aLayer, TGlyphContainer* aGlyph);
  // The same, with the code point's facts (CodePointFactsOf) at hand.
  TGlyphPositioning(TScriptSegment* aScriptSegment, int32_t aOriginalCodepoint, const TCodePointFacts& aText,
                    TSmartChar* aSmartChar, const TBaseLayer* aLayer, TGlyphContainer* aGlyph);
  // A record for aGlyph that stands where aOrg stood: its smart character,
  // the new glyph's preferred code point, and aOrg's category, joining type,
  // direction and text position.
  TGlyphPositioning(TScriptSegment* aScriptSegment, const TGlyphPositioning& aOrg, const TBaseLayer* aLayer,
                    TGlyphContainer* aGlyph);
  ~TGlyphPositioning() override;
  TGlyphPositioning(const TGlyphPositioning&) = delete;
  TGlyphPositioning& operator=(const TGlyphPositioning&) = delete;

  // The fields are ordered by use: those the shaping passes read of every
  // record first (one cache line), then what substitutions write besides
  // and what freeing a record reads (the second), then the layout's box.
  TGlyphContainer* fGlyph = nullptr;  // not owned: the font owns its glyphs
  const TUnicodeMapping* fUnicodeMapping = nullptr;
  // The code point it came from; -1 for glyphs inserted by shaping or added
  // by name without a code point; 10 marks a line break.
  int32_t fOriginalCodepoint = -1;
  // The ligature this glyph is (or, for a mark, follows) and the component
  // of that ligature a mark belongs to; 0 for none.
  int32_t fLigatureIndex = 0;
  int32_t fComponentIndex = 0;
  // Marks the glyphs matched by the input of the context rule being applied:
  // the segment's sequence generation when the record was marked.
  uint32_t fSequenceMark = 0;
  // The advance and the placement offsets in font units, as the positioning
  // lookups leave them.
  int32_t fXAdvance = 0;
  int32_t fXPlacementVal = 0;
  int32_t fYPlacementVal = 0;
  // The glyph's own advance width in font units (0 for a line break and for
  // a glyph that was a mark when the record was made); the advance the glyph
  // takes in the run is this plus fXAdvance.
  int32_t fFontAdvance = 0;
  // The glyph's OpenType class in use (follows substitutions).
  TGlyphOpenTypeType fOTType = TGlyphOpenTypeType::gotUnassigned;
  bool fIncludeGSUB = true;
  TOpenTypeJoiningTypes fJoiningType = TOpenTypeJoiningTypes::OTJTUndefined;
  TBidiClass fBidiClass = TBidiClass::bcUnknown;
  TGeneralCategory fOriginalGeneralCategory = TGeneralCategory::gcUnassigned;
  // The glyph at the cursor of a smart text.
  bool fIsCurrent = false;
  bool fAttachCursive = false;
  // Whether fOutlineBoundingBox holds the current glyph's ink box (here, so
  // that a substitution writes only the first two lines).
  bool fBoundingBoxRetrieved = false;
  // Next (a second line): what a substitution writes besides, the rest of
  // the positioning and the links; then (a third line) the layout's box.
  TScriptSegment* fScriptSegment = nullptr;  // the segment that holds it

private:
  // Shared by the records of one glyph and layer made in one batch of the
  // run (TShapingMemo).
  TLayerInstanceRef fInstanceObject;

public:
  int32_t fLeftSideBearing = 0;
  // The glyph's class when the record was made.
  TGlyphOpenTypeType fOrgOTTypeUsed = TGlyphOpenTypeType::gotUnassigned;
  int32_t fYAdvance = 0;
  // The position of its character in the text the run was built from (the
  // first of a ligature's); -1 for none.
  int32_t fTextIndex = -1;
  // The run position this glyph is attached to (-1: none): a mark to its
  // base, a cursive glyph to the neighbour it aligns with vertically.
  int fAttachTo = -1;
  // The debug actions that touched the glyph.
  TOTLFDebugActionList fActions;
  // The glyph a pair adjustment positioned this one after (not owned).
  TGlyphPositioning* fPairedWith = nullptr;
  // The ink box (OutlineBoundingBox), made when first asked for. (Freeing a
  // record reads only its first two lines.)
  std::unique_ptr<TDoubleRect> fOutlineBoundingBox;

  // --- layout (runlayout.cpp): the laid-out box in pixels.
  double fLeft = 0, fRight = 0, fBase = 0, fTop = 0, fBottom = 0;
  double fScale = 1;
  TSmartChar* fSmartChar = nullptr;  // not owned
  // Set by the layout with the box (its line, so that placing a record
  // writes only its first and third lines).
  int32_t fLineHeight = 0;
  TGlyphDrawMode fGlyphDrawMode = TGlyphDrawMode::gdmMonochrome;

  bool IncludeGSUB() const { return fIncludeGSUB; }
  bool ActsAsMark() const { return fOTType == TGlyphOpenTypeType::gotMark; }
  // The Unicode category of the glyph's preferred code point decides (marks:
  // Mn, Me, Cf); without Unicode data the glyph's class.
  bool ActsAsMark2() const;
  bool IsLineBreak() const { return fOriginalCodepoint == 10; }
  bool IsSpace() const { return fOriginalGeneralCategory == TGeneralCategory::gcSpaceSeparator; }
  bool IsStrong() const {
    return fBidiClass == TBidiClass::bcLeftToRight || fBidiClass == TBidiClass::bcRightToLeft ||
           fBidiClass == TBidiClass::bcArabicLetter;
  }
  int32_t GetAdvanceWidth() const { return fFontAdvance + fXAdvance; }
  int32_t AdvanceWidth() const { return fFontAdvance; }
  int32_t LeftSideBearing() const { return ActsAsMark() ? 0 : fLeftSideBearing; }

  TOTLFDebugBase* LastAction() const { return fActions.empty() ? nullptr : fActions.back(); }

  // The layer that is drawn; nullptr for a record made without a font.
  TBaseGlyphLayer* Layer() const;
  TBaseGlyphLayer* GetLayer() const { return Layer(); }
  std::string GlyphName() const;
  // The name of the glyph's class in use ("Unassigned", "Base", ...).
  std::string GlyphType() const;
  // "/" and the glyph name without a code point, else the character.
  std::string ToText() const;
  std::string PositioningToText() const;
  std::string ExtendedGlyphInfo() const;

  void ResetPosition();
  // The record now shows aGlyph (a substitution): its layer in aLayer,
  // metrics, class and preferred code point; the text's category, joining
  // type and direction stay.
  void ReplaceGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer);
  // Hit tests (runlayout.cpp), in layout coordinates divided by the scale.
  bool InBoundingBox(const TCoordinatePoint& aPos);
  bool InCell(const TCoordinatePoint& aPos) const;
  bool GlyphAtPos(const TCoordinatePoint& aPos, bool aPrecise);
  bool GlyphInRect(const TIntRect& aRect);
  TIntRect SelectedRect();
  TCoordinatePoint GetGlyphDrawPos() const { return {fLeft, fBase}; }
  const TDoubleRect& OutlineBoundingBox();

  TSmartChar* GetSmartChar() const override { return fSmartChar; }
  std::vector<IGlyphPositioning*> GetSegmentGlyphs() const override;
  ISmartTextGlyph* GetGlyph() const override;

private:
  // aText: the code point's facts, nullptr to work them out.
  void Init(int32_t aOriginalCodepoint, TSmartChar* aSmartChar, const TBaseLayer* aLayer,
            const TCodePointFacts* aText = nullptr);
};

// What a subtable prepares for one pass over a segment (TScriptSegment::
// SubtableIndex).
class TShapingIndex {
public:
  virtual ~TShapingIndex() = default;
};

// A set of glyphs by glyph index, for the quick tests of a pass: whether a
// lookup can act at a glyph at all. A set that holds every glyph (or a glyph
// without an index) answers true for all.
class TGlyphBits : public TShapingIndex {
public:
  void Add(int32_t aGlyphIndex) {
    if (aGlyphIndex < 0) {
      fAll = true;
      return;
    }
    const auto word = static_cast<size_t>(aGlyphIndex) >> 6;
    if (word >= fWords.size()) [[unlikely]] Grow(word);
    fWords[word] |= uint64_t{1} << (aGlyphIndex & 63);
  }
  void AddAll() { fAll = true; }
  // Every glyph of the class.
  void AddClass(const TGlyphClass& aClass);
  bool All() const { return fAll; }
  bool Has(int32_t aGlyphIndex) const {
    if (fAll || aGlyphIndex < 0) return true;
    const auto word = static_cast<size_t>(aGlyphIndex) >> 6;
    return word < fWords.size() && (fWords[word] >> (aGlyphIndex & 63) & 1) != 0;
  }

  // Has, with the set's words taken out of it once for a scan (the set is
  // not All and does not change meanwhile).
  class TTest {
  public:
    explicit TTest(const TGlyphBits& aBits) : fWords(aBits.fWords.data()), fCount(aBits.fWords.size()) {}
    bool operator()(int32_t aGlyphIndex) const {
      const auto word = static_cast<size_t>(static_cast<uint32_t>(aGlyphIndex) >> 6);
      return aGlyphIndex < 0 || (word < fCount && (fWords[word] >> (aGlyphIndex & 63) & 1) != 0);
    }

  private:
    const uint64_t* fWords;
    size_t fCount;
  };

  // Whether a glyph could be in both sets.
  bool Intersects(const TGlyphBits& aOther) const {
    if (fAll || aOther.fAll) return true;
    const size_t n = std::min(fWords.size(), aOther.fWords.size());
    for (size_t i = 0; i < n; ++i)
      if ((fWords[i] & aOther.fWords[i]) != 0) return true;
    return false;
  }

private:
  // Words up to aWord.
  [[gnu::noinline]] void Grow(size_t aWord) { fWords.resize(aWord + 1, 0); }
  std::vector<uint64_t> fWords;
  bool fAll = false;
};

// For a list of classes (in order), the position of the first one that holds
// a glyph: one look-up in place of a membership test per class. Classes are
// added in order; a glyph is found by its address.
class TFirstClassIndex : public TShapingIndex {
public:
  void AddClass(const TGlyphClass* aClass);
  // -1 when no class holds the glyph.
  int Of(const TGlyphContainer* aGlyph) const {
    if (!aGlyph) return fNullAt;
    const int32_t index = GlyphIndexOf(aGlyph);
    if (index >= 0 && static_cast<size_t>(index) < fByIndex.size() && fByIndex[static_cast<size_t>(index)].Glyph == aGlyph)
      return fByIndex[static_cast<size_t>(index)].Position;
    if (fOthers.empty()) return -1;
    const auto found = fOthers.find(aGlyph);
    return found == fOthers.end() ? -1 : found->second;
  }

private:
  static int32_t GlyphIndexOf(const TGlyphContainer* aGlyph);
  struct TEntry {
    const TGlyphContainer* Glyph = nullptr;
    int Position = -1;
  };
  int fCount = 0;
  int fNullAt = -1;
  // By the glyph's index; a glyph whose slot another took is in fOthers.
  std::vector<TEntry> fByIndex;
  std::unordered_map<const TGlyphContainer*, int> fOthers;
};

// The subtables' indexes by key (the subtable or class they belong to): an
// open-addressing table, since every application of a subtable looks its
// index up. The indexes themselves stay where they are when it grows.
class TShapingIndexMap {
public:
  TShapingIndex* Find(const void* aKey) const {
    if (fSlots.empty()) return nullptr;
    for (size_t i = SlotOf(aKey);; i = (i + 1) & (fSlots.size() - 1)) {
      const TSlot& slot = fSlots[i];
      if (slot.Key == aKey) return slot.Index.get();
      if (!slot.Key) return nullptr;
    }
  }
  // aKey must not be in the table yet.
  TShapingIndex* Insert(const void* aKey, std::unique_ptr<TShapingIndex> aIndex);
  void clear();
  bool empty() const { return fCount == 0; }

private:
  struct TSlot {
    const void* Key = nullptr;
    std::unique_ptr<TShapingIndex> Index;
  };
  size_t SlotOf(const void* aKey) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(aKey) >> 3) * 0x9E3779B97F4A7C15ull >> 32) &
           (fSlots.size() - 1);
  }
  std::vector<TSlot> fSlots;
  size_t fCount = 0;
};

// What the records of one batch of a run (building it from a text, shaping
// it: TGlyphRun::TBatch) take from glyphs and code points, worked out once
// for each, and the subtables' indexes, kept for the whole batch. The font
// and the feature set do not change within a batch; the memo forgets
// everything when the batch ends. Small direct-mapped tables: a collision
// only works a value out again.
class TShapingMemo {
public:
  explicit TShapingMemo(ILayoutFont& aFont) : fFont(aFont) {}
  const TGlyphFacts& Glyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
    if (!fGlyphSlots.empty()) [[likely]] {
      const TGlyphSlot& slot = fGlyphSlots[GlyphSlotOf(aGlyph, aLayer)];
      if (slot.Used && slot.Glyph == aGlyph && slot.Layer == aLayer) return slot.Facts;
    }
    return FillGlyph(aGlyph, aLayer);
  }
  const TCodePointFacts& CodePoint(int32_t aCodePoint) { return CodePointSlot(aCodePoint).Facts; }
  // The font's glyph for the code point (ILayoutFont::GlyphByCodePoint).
  TGlyphContainer* GlyphByCodePoint(int32_t aCodePoint);
  TShapingIndexMap& Indexes() { return fIndexes; }
  void Clear();

private:
  struct TGlyphSlot {
    bool Used = false;
    TGlyphContainer* Glyph = nullptr;
    const TBaseLayer* Layer = nullptr;
    TGlyphFacts Facts;
  };
  struct TCodePointSlot {
    bool Used = false;
    bool GlyphKnown = false;
    int32_t CodePoint = 0;
    TGlyphContainer* Glyph = nullptr;
    TCodePointFacts Facts;
  };
  // Small direct-mapped tables (powers of two), made on first use.
  static constexpr size_t cGlyphSlots = 1024;
  static constexpr size_t cCodePointSlots = 1024;
  static size_t GlyphSlotOf(const TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
    const auto h = reinterpret_cast<uintptr_t>(aGlyph) ^ (reinterpret_cast<uintptr_t>(aLayer) >> 4) * 31;
    return static_cast<size_t>(h >> 4 ^ h >> 14) & (cGlyphSlots - 1);
  }
  static size_t CodePointSlotOf(int32_t aCodePoint) {
    const auto h = static_cast<uint32_t>(aCodePoint);
    return (h ^ h >> 10) & (cCodePointSlots - 1);
  }
  TCodePointSlot& CodePointSlot(int32_t aCodePoint) {
    if (!fCodePointSlots.empty()) [[likely]] {
      TCodePointSlot& slot = fCodePointSlots[CodePointSlotOf(aCodePoint)];
      if (slot.Used && slot.CodePoint == aCodePoint) return slot;
    }
    return FillCodePoint(aCodePoint);
  }
  // The slot filled for a value it does not hold.
  [[gnu::noinline]] const TGlyphFacts& FillGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer);
  [[gnu::noinline]] TCodePointSlot& FillCodePoint(int32_t aCodePoint);
  ILayoutFont& fFont;
  std::vector<TGlyphSlot> fGlyphSlots;
  std::vector<TCodePointSlot> fCodePointSlots;
  TShapingIndexMap fIndexes;
};

// One script run of a shaped text: its glyphs in glyph order (owned).
class TScriptSegment {
public:
  TScriptSegment();
  // A segment of the run drawn in aLayer (nullptr: the font's default).
  TScriptSegment(TGlyphRun* aRoot, const TBaseLayer* aLayer, TBidiClass aBidiClass, uint32_t aScript);
  virtual ~TScriptSegment();
  TScriptSegment(const TScriptSegment&) = delete;
  TScriptSegment& operator=(const TScriptSegment&) = delete;

  int Count() const { return static_cast<int>(fGlyphs.size()); }
  // Inlined everywhere: the lookups' inner loops go through it.
  [[gnu::always_inline]] TGlyphPositioning* Items(int aIndex) const {
    if (static_cast<size_t>(aIndex) >= fGlyphs.size()) [[unlikely]] RaiseIndexError(aIndex);
    return fGlyphs[static_cast<size_t>(aIndex)].get();
  }
  // Asks for the first cache line of the record at aIndex (the fields the
  // shaping passes test) ahead of its use; nothing for a position outside
  // the list. The passes walk records in order, each touching little of
  // one: fetching a few ahead hides the trips to memory.
  [[gnu::always_inline]] void FetchAhead(int aIndex) const {
    if (static_cast<size_t>(aIndex) < fGlyphs.size()) __builtin_prefetch(fGlyphs[static_cast<size_t>(aIndex)].get());
  }
  static constexpr int cFetchDistance = 6;
  // For a position a lookup is about to work at: the first two lines of its
  // record (what the tests read and what the stores write), for writing.
  [[gnu::always_inline]] void FetchForEdit(int aIndex) const {
    if (static_cast<size_t>(aIndex) < fGlyphs.size()) {
      const char* record = reinterpret_cast<const char*>(fGlyphs[static_cast<size_t>(aIndex)].get());
      __builtin_prefetch(record, 1);
      __builtin_prefetch(record + 64, 1);
    }
  }
  // Room for aCount records in all (a hint: a long text added at once).
  void Reserve(int aCount);
  // Appends a bare record (no font data) that belongs to this segment.
  TGlyphPositioning* Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph);
  // Appends a record; it belongs to the segment from now on.
  TGlyphPositioning* AddGlyphPositioning(std::unique_ptr<TGlyphPositioning> aRecord);
  std::unique_ptr<TGlyphPositioning> Extract(int aIndex);
  void Insert(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord);
  void Delete(int aIndex);

  TGlyphRun* fRoot = nullptr;
  ILayoutFont* Font() const;
  // The segment's direction: only bcUnknown, bcLeftToRight, bcRightToLeft and
  // bcArabicLetter are kept.
  TBidiClass fBidiClass = TBidiClass::bcUnknown;
  void SetBidiClass(TBidiClass aBidiClass);
  void UpdateScriptAndDirection(uint32_t aScript, TBidiClass aBidiClass);
  bool EndsWithNewLine() const { return Count() > 0 && fGlyphs.back()->IsLineBreak(); }
  TGlyphPositioning* GetCurrent() const;
  std::string ToText() const;
  // Where the next segment continues (written by the layout).
  TDoubleRect fNextPos;
  bool fLayoutChanged = true;
  // A feature-settings segment holds no glyphs: its clear, include and
  // exclude settings apply to the text that follows.
  bool fFeatureTagsOnly = false;
  bool fClearCurrentFeatureTags = false;
  TOpenTypeFeatureTagRecList fFeatureTagsInclude;
  TOpenTypeFeatureTagRecList fFeatureTagsExclude;
  // The segment's trace (owned by the run's debug root); nullptr without a
  // run and while the run does not record its trace.
  TOTLFDebugData* fDebugData = nullptr;
  // Whether the lookup trace is recorded: then every step is shown, the
  // quick paths that pass over glyphs are not taken.
  bool RecordsTrace() const { return fDebugData != nullptr; }
  // Whether the texts handed to the virtual store hooks (StoreInfo,
  // StoreRuleMatch) are worth making: while the trace records, and always
  // for a segment of its own, whose owner may collect them by overriding a
  // hook.
  bool WantsTraceTexts() const { return fDebugData != nullptr || !fRoot; }
  // The layer all glyphs of the segment are drawn in, and its metrics.
  const TBaseLayer* LayerBase() const { return fLayerInstance; }
  TMetricsInstance* MetricsInstance() const { return fMetricsInstance.get(); }
  const TBaseLayerInstance* LayerInstanceObject() const { return fLayerInstanceObject.get(); }

  // --- What the feature set's shaping reads of the segment.
  // The script tag of the segment's text (memory order, as feature tags):
  // 0 none, 1 Common, 2 Inherited, else an OpenType script tag.
  uint32_t fScript = 0;
  // The master or location the run is shaped at; nullptr for a font
  // without a design space.
  const TBaseLayer* fLayerInstance = nullptr;
  bool fLTR = true;
  bool GetLTR() const { return fLTR; }
  // The segment's OpenType preparation (mirroring, Thai and Lao vowels, the
  // invalid-mark check, normalization) and the check of glyph types against
  // the Unicode data (scriptshaping.cpp).
  virtual void ScriptShapeOpenType();
  virtual void ValidateGlyphType();
  // The segment's own clear, include and exclude settings applied to the
  // requested feature tags.
  virtual void OverrideFeatureSettings(TOpenTypeFeatureTagRecList& aFeatureTags);
  // The feature whose lookups are being applied; kept whether or not the
  // lookup debugger records anything, since positional features and
  // random alternates depend on it.
  void SetLastFeatureTag(uint32_t aTag) { fLastFeatureTag = aTag; }
  // Records of the lookup debugger; no effect on shaping.
  virtual void Start();
  virtual void StoreScriptLanguage(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                                   uint32_t aClusterScript);
  virtual void StoreInstance();
  // With aShowOriginal a glyph 0 shows the default name of its code point.
  virtual void StoreGlyphNames(const std::string& aTitle, bool aShowOriginal);
  virtual void StoreExtendedGlyphInfo();
  virtual void StoreFeature(const TOpenTypeFeature& aSource, const TOpenTypeFeature* aTarget = nullptr);
  virtual void StoreVariation(const TOpenTypeFeatureVariation& aVariation);
  virtual void StoreVariationSubstitution(const TVarFeatureSubstitution& aSubstitution);

  // The glyph run's time budget: spent once the deadline has passed (a
  // segment of a run asks the run).
  void SetDeadline(std::chrono::steady_clock::time_point aDeadline) { fDeadline = aDeadline; }
  virtual bool GetOutOfTime() const;
  bool OutOfTime() const { return GetOutOfTime(); }
  void SetRunMode(bool aReverse) { fRunReverse = aReverse; }
  // The run index to 0, or to the last position in reverse mode.
  void ResetRunIndex() { fRunIndex = fRunReverse ? Count() - 1 : 0; }
  bool Running() const { return fRunIndex >= 0 && fRunIndex < Count(); }
  void NextRunIndex() { fRunIndex += fRunReverse ? -1 : 1; }
  int RunIndex() const { return fRunIndex; }
  void SetRunIndex(int aIndex) { fRunIndex = aIndex; }
  // After a store: a lower index than the current one is refused with a
  // warning, a higher one becomes the run index.
  void UpdateRunIndex(int aIndex);
  bool ValidIndex(int aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  // Whether the feature applies at the glyph: the positional features isol,
  // init, medi and fina by the joining form (right-to-left segments) or by
  // the letter's place in its word (Latin); all others everywhere.
  virtual bool DoProcess(uint32_t aFeatureTag, int aIndex);
  // False only where DoProcess is sure to say no without reading the record
  // (a positional feature of a right-to-left segment at a glyph of another
  // joining form): a walk fetches ahead only the records it will work at.
  bool MayProcess(uint32_t aFeatureTag, int aIndex) const;
  // 0 none, 1 non-joining, 2 isolated, 3 initial, 4 medial, 5 final.
  int JoiningForm(int aIndex) const;
  // The nearest record before / after that neither acts as a mark nor is
  // transparent for joining; nullptr when none.
  TGlyphPositioning* GetNonMarkGlyphPrev(int aIndex) const;
  TGlyphPositioning* GetNonMarkGlyphNext(int aIndex) const;
  // The tag of the feature being applied (recorded by the lookup debugger);
  // 0 when none.
  uint32_t fLastFeatureTag = 0;
  uint32_t GetLastFeatureTag() const { return fLastFeatureTag; }
  // Records a subtable for the lookup debugger; no effect on shaping.
  virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub& aLookupSub);
  // Resolves the vertical offsets of the cursive chains: each attached glyph
  // takes the offset of the glyph it hangs on, so that every chain's root
  // stays on the baseline; marks move with the glyphs they are attached to.
  virtual void AlignCursive();

  // --- Run operations of the substitution kinds.
  // True when the lookup debugger wants the run to stop here.
  virtual bool AtBreakPoint() const;
  // The glyph is skipped under the lookup flags and mark filtering class.
  bool IgnoreGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The next position after aIndex that is not skipped; -1 when none.
  int GetNextCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The operate range of a nested lookup (inactive at 0).
  int fOperateRangeLength = 0;
  bool GetOperateRangeActive() const { return fOperateRangeLength > 0; }
  bool ValidInputCount(int aCount) const {
    return aCount > 0 && (!GetOperateRangeActive() || aCount <= fOperateRangeLength);
  }
  bool ValidInputCountExact(int aCount) const {
    return aCount > 0 && (!GetOperateRangeActive() || aCount == fOperateRangeLength);
  }
  // The glyph at the index replaced; the record keeps its ligature data.
  void StoreSubstitutionSingle(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                               TGlyphContainer* aInput);
  // The glyph replaced by one glyph per output class (glyph aInputIndex of
  // a class that has it, else its first); deleted without output classes.
  void StoreSubstitutionMultiple(int aIndex, const TGSUBSimpleItem& aItem, int aInputIndex);
  // The records (the first at aIndex) replaced by the ligature glyph; marks
  // skipped between them join the new ligature at their component.
  void StoreSubstitutionLigature(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput, bool aAllMarks,
                                 const std::vector<int>& aRecords);
  // A new record for aGlyph at aIndex, derived from aOrg when given.
  TGlyphPositioning* InsertSubGlyph(int aIndex, TGlyphContainer* aGlyph, const TGlyphPositioning* aOrg);
  // The lookup debugger's warnings about the run.
  virtual void StoreWarning(const std::string& aText);
  std::vector<std::string> fWarnings;

  // --- Run operations of the positioning kinds.
  // The value's placements and advances added to the glyph at the index.
  void StoreSingle(int aIndex, const TAbstractFeatureSetObject& aItem, TGlyphContainer* aGlyph,
                   const TOTGPOSValue& aValue);
  // The first value added to the glyph at aIndex, the second to the glyph at
  // aNextIndex, which is linked to the first; the run index moves on to
  // aNextIndex when the second value is present, else stays at aIndex.
  void StorePair(int aIndex, int aNextIndex, bool aSecondValuePresent, const TOTGPOSValue& aSecondValue,
                 const TOTGPOSValue& aFirstValue, TGlyphContainer* aSecondGlyph, TGlyphContainer* aFirstGlyph,
                 const TAbstractFeatureSetObject& aPairItem);
  // Records for the lookup debugger; no effect on shaping.
  virtual void StoreInfo(const std::string& aText);
  // What a subtable works out once per pass over the segment (the model does
  // not change while a segment is shaped), by subtable: built by aBuild on
  // first use, kept while a TSegmentPass is open (the feature set opens one
  // around a segment and around each lookup applied), otherwise only until
  // the next call: code that holds an index while it calls on (into other
  // subtables or the segment's class tests) opens a pass for that time.
  // Within a batch of the run (TGlyphRun::Shape opens one) the indexes are
  // the run's, kept for all its segments.
  template <class T, class TBuild>
  const T& SubtableIndex(const void* aKey, TBuild aBuild) const {
    TShapingIndexMap& indexes = ShapingIndexes();
    TShapingIndex* index = indexes.Find(aKey);
    // Building may make other indexes (and grow the table) first.
    if (!index) index = indexes.Insert(aKey, aBuild());
    return static_cast<const T&>(*index);
  }
  // Every glyph a record of the segment has shown since it was made (or
  // more): a lookup none of whose glyphs is here has nothing to do.
  const TGlyphBits& PresentGlyphs() const { return fPresentGlyphs; }
  // The glyph index of the record at aIndex (-1 for a record without a
  // glyph), from a list kept beside the records.
  int32_t GlyphIndexAt(int aIndex) const { return fGlyphIndexes[static_cast<size_t>(aIndex)]; }
  // From aFrom on (back towards 0 when aReverse) the first position whose
  // glyph is in aGlyphs: Count() (-1) for none; aFrom itself when it is
  // outside the list.
  int NextIn(const TGlyphBits& aGlyphs, int aFrom, bool aReverse) const;
  // The same, passing over also the positions whose joining form is not
  // aForm (a form RequiredJoiningForm gave; 0: any form). Only within a pass.
  int NextIn(const TGlyphBits& aGlyphs, int aFrom, bool aReverse, int aForm) const;
  // The joining form DoProcess wants at every position for the feature
  // (a positional feature of a right-to-left segment), within a pass; 0 when
  // it asks for none, or decides otherwise (a Latin segment, a segment class
  // of its own, records without a font).
  int RequiredJoiningForm(uint32_t aFeatureTag) const;
  // aClass->ContainsGlyph(aGlyph), answered for a large class through a set
  // made once per pass.
  bool ClassContains(const TGlyphClass& aClass, const TGlyphContainer* aGlyph) const;
  // Searching back from aIndex - 1 over glyphs the flags do not skip: the
  // glyph a glyph of that lookup kind attaches to (kinds 3 and 7: the first
  // that is not a mark; 4: the directly preceding one when it is a mark; 6:
  // the first ligature or unassigned glyph); -1 when there is none.
  int GetPrecedingBaseGlyph(int aIndex, uint16_t aLookupFlags, TLookupKind aKind, const TGlyphClass* aFilterClass) const;
  // Backward searches from aIndex itself: the first base, ligature or
  // component glyph; the first ligature (-1 once a base or component comes
  // first); the first glyph the flags and the filter class accept (by the
  // class in use). -1 when there is none.
  int GetBaseGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  int GetLigatureGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  int GetMarkGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // Attaches the glyph at aNextIndex to the glyph at aIndex so that the
  // second anchor meets the first. A mark gets the placement that puts it
  // there (without a base anchor it stays as it is; a missing mark anchor
  // counts as (0, 0)); a cursive pair (both anchors
  // needed) joins the first glyph's exit to the second's entry along the
  // line and hangs the second glyph on the first vertically, or the first
  // on the second when aVerticalAdjustFirst.
  void StoreMark(int aIndex, int aNextIndex, const TGlyphClass* aBase, const TGlyphClass* aMark,
                 TGlyphContainer* aGlyphFirst, TGlyphContainer* aGlyphSecond, int aComponentIndex,
                 const TOTGPOSAnchor* aAnchorFirst, const TOTGPOSAnchor* aAnchorSecond, bool aIsCursive,
                 bool aVerticalAdjustFirst);

  // --- Run operations of the context rules.
  // The nesting counter of rule applications, shared by nested lookups;
  // 0 while no rule is being applied.
  int fDepth = 0;
  // The previous position before aIndex that is not skipped; -1 when none.
  int GetPrevCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const;
  // The in-sequence marks of the matched input.
  void ResetSequence();
  void InSequence(int aIndex) {
    Items(aIndex)->fSequenceMark = fSequenceGeneration;
    fSequenceStart = std::min(fSequenceStart, aIndex);
  }
  uint32_t SequenceGeneration() const { return fSequenceGeneration; }
  bool IsInSequence(int aIndex) const { return Items(aIndex)->fSequenceMark == fSequenceGeneration; }
  // The run index of the n-th (0-based) marked glyph; -1 when fewer are marked.
  int SequenceIndex(int aNumber) const;
  // Records for the lookup debugger; no effect on shaping.
  virtual void StoreBeginContextRule(const TContextRule& aRule);
  virtual void StoreBeginContextRuleRev(const TContextRule& aRule);
  virtual void StoreEndContextRule();
  virtual void StoreRuleMatch(const std::string& aInfo);
  virtual void StoreLookup(const TAbstractFeatureSetLookup& aLookup, int aSequence);
  virtual void StoreLookupDone(const TAbstractFeatureSetLookup& aLookup);
  virtual void StoreError(const std::string& aText);
  std::vector<std::string> fErrors;
  // Random alternates: a seedable generator.
  void SeedRandom(uint32_t aSeed) { fRandom.seed(aSeed); }
  int RandomBelow(int aCount);
  // The random numbers shaping drew: a segment that drew none shapes the
  // same whatever state the generator is in.
  int RandomDraws() const { return fRandomDraws; }

  // What shaping the segment depends on besides the font, its feature set
  // and the shaping settings: script, direction, layer, and for every record
  // its glyph, code point, whether substitutions may touch it, direction,
  // cursor mark and text position (counted from FirstTextIndex). Empty when
  // the records cannot be told apart this way: a feature-settings segment,
  // a record of a smart text, a segment that records its trace.
  std::string ShapingInputKey() const;
  // The first text position a record has (-1: none).
  int32_t FirstTextIndex() const;
  // Moves every record's text position (those that have one) by aDelta.
  void ShiftTextIndexes(int32_t aDelta);

  // --- Layout (runlayout.cpp)
  void CalcPositions(const TIntRect& aRect, const TPointF& aOrigin, bool& aIsNewLine, TGlyphDrawMode aGlyphDrawMode,
                     bool aActiveMetrics, int aAlign, TWritingMode aWritingMode, bool aAutoWrap, bool aSingleLine,
                     bool aFirst, const TDoubleRect& aCurrentPos, double aScale);
  TGlyphPositioning* GlyphAtPos(const TCoordinatePoint& aPos, bool aPrecise);
  // The font-wide metrics the layout uses, at the segment's layer.
  struct TLayoutMetrics {
    int32_t Ascent = 0, Descent = 0, UnitsPerEm = 1000, LineHeight = 1000;
  };
  TLayoutMetrics LayoutMetrics() const;

private:
  void HorizontalLinePass(const TIntRect& aRect, const TPointF& aOrigin, bool& aIsNewLine, int aAlign, bool aAutoWrap,
                          bool aSingleLine, bool aFirst, TDoubleRect& aBox, double& aLineY, int32_t aLineHeight,
                          int32_t aAscent, int32_t aDescent);
  void VerticalLinePass(const TIntRect& aRect, int aAlign, bool aAutoWrap, bool aSingleLine, bool& aIsNewLine,
                        TDoubleRect& aBox, double& aLineY, int32_t aLineHeight, int32_t aAscent, double aScale);
  // The records' substitution recorded in the trace and on the record.
  void RecordSubstitution(int aIndex, const TGSUBSimpleItem* aItem, TGlyphContainer* aInput, TGlyphContainer* aOutput,
                          const std::string& aInputText, const std::string& aOutputText);
  // aTo takes over what aFrom carried: actions, smart-character link, ligature data.
  void TakeOver(TGlyphPositioning& aTo, TGlyphPositioning& aFrom);
  // The record at aIndex shows aGlyph; a record not in the list yet takes
  // it with ReplaceGlyph.
  void SetGlyph(int aIndex, TGlyphContainer* aGlyph);

  friend class TSegmentPass;
  // The joining forms of all records, worked out in one sweep for the
  // positional features and kept while a pass is open, until a record is
  // added, removed or changes between mark and non-mark.
  mutable std::vector<int8_t> fJoiningForms;
  mutable bool fJoiningFormsValid = false;
  void ComputeJoiningForms() const;
  // The joining form at aIndex is the one the positional feature wants.
  bool JoiningFormFits(uint32_t aFeatureTag, int aIndex) const;
  void JoiningInputChanged() { fJoiningFormsValid = false; }
  [[noreturn]] void RaiseIndexError(int aIndex) const;
  TShapingIndexMap& ShapingIndexes() const;
  void NotePresent(const TGlyphPositioning* aRecord);
  TGlyphBits fPresentGlyphs;
  // The records' glyph indexes, edited with fGlyphs.
  TGapBuffer<int32_t> fGlyphIndexes;
  // The record list's edits, which keep fSequenceStart a lower bound of the
  // positions of the current sequence generation's records.
  void InsertRecord(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord);
  void EraseRecords(int aFirst, int aLast);
  void ReplaceRecord(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord);
  // No record before this position carries the current sequence mark.
  int fSequenceStart = 0;
  int fPassDepth = 0;
  mutable TShapingIndexMap fSubtableIndexes;
  std::chrono::steady_clock::time_point fDeadline = std::chrono::steady_clock::time_point::max();
  // Resetting the sequence starts a new generation instead of clearing
  // every record's mark.
  uint32_t fSequenceGeneration = 1;
  bool fRunReverse = false;
  int fRunIndex = 0;
  int32_t fLastLigatureIndex = 0;
  std::mt19937 fRandom{0x5EED};
  int fRandomDraws = 0;
  std::unique_ptr<TBaseLayerInstance> fLayerInstanceObject;
  std::unique_ptr<TMetricsInstance> fMetricsInstance;

  // The records in glyph order; the shaping steps edit where their run index
  // is, so the list keeps its gap there.
  TGapBuffer<std::unique_ptr<TGlyphPositioning>> fGlyphs;
};

// A pass over a segment (shaping it, applying one lookup to it): the
// subtables' indexes are kept until the outermost pass ends.
class TSegmentPass {
public:
  explicit TSegmentPass(TScriptSegment& aSegment) : fSegment(aSegment) { ++fSegment.fPassDepth; }
  ~TSegmentPass() {
    if (--fSegment.fPassDepth == 0) {
      fSegment.fSubtableIndexes.clear();
      fSegment.fJoiningFormsValid = false;
    }
  }
  TSegmentPass(const TSegmentPass&) = delete;
  TSegmentPass& operator=(const TSegmentPass&) = delete;

private:
  TScriptSegment& fSegment;
};

}  // namespace vf
