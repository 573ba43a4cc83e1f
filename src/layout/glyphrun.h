// TGlyphRun: a sample text prepared for display and shaped by the layout
// engine. The run turns text (plain, with in-text escapes, or a smart text)
// or single glyphs into glyph records, cutting them into script segments by
// script, direction and layer; Prepare starts the time limit and settles the
// segments' scripts; Shape lets the feature set shape each segment; the
// layout (CalcPositions, runlayout.cpp) places the records in lines, and the
// run hands itself to the drawing as a TDrawGlyphRun.
//
// The run sees its font through ILayoutFont (the font container's layout
// link), so that the layout library needs no font container.
//
// In-text escapes (AddText): "/name" (a glyph name, uniXXXX, uXXXX(X) or
// $XXXX; a terminating backslash is consumed), "//" (a slash), "/?" (the
// active glyph), "/newline", "/otsettings=liga+kern-calt" (feature
// settings for the text that follows). A reference that names no glyph
// stays literal text; an escape that reaches the end of the text adds
// nothing.
//
// Shaping never raises: running out of time ("Shaping engine out of time")
// and every problem the steps find are messages in the debug trace.
//
// The lookup trace (the segments' TOTLFDebugData with every feature, lookup,
// rule and action) is recorded only for a caller that shows it: the lookup
// debugger and the proofing views switch it on with SetRecordTrace, and
// break points, which count its nodes, switch it on while enabled. The run's
// own messages (missing characters, running out of time) and the segments'
// warnings and errors are kept either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "layout/glyphpositioning.h"
#include "layout/otlfdebug.h"
#include "outline/drawitdirect.h"

namespace vf {

class ILayoutFont;
class TOpenTypeFeatureSet;
class TOpenTypeFeatureTagRecList;
class TSmartText;

class TGlyphRun : public TObjectEx, public TDrawGlyphRun {
public:
  explicit TGlyphRun(ILayoutFont* aFont);
  ~TGlyphRun() override;
  TGlyphRun(const TGlyphRun&) = delete;
  TGlyphRun& operator=(const TGlyphRun&) = delete;
  std::string ClassName() const override { return "TGlyphRun"; }

  ILayoutFont* Font() const { return fFont; }
  int Count() const { return static_cast<int>(fSegments.size()); }
  TScriptSegment* Items(int aIndex) const { return fSegments.at(static_cast<size_t>(aIndex)).get(); }
  TOTLFDebugRoot& DebugRoot() const { return *fDebugRoot; }
  const std::vector<int32_t>& MissingChars() const { return fMissingChars; }
  // Every record in segment order.
  std::vector<TGlyphPositioning*> Records() const;
  // For a caller that keeps shaped segments to use again: all segments
  // leave the run, and a segment the run made earlier takes the place of
  // the one at aIndex, which is returned.
  std::vector<std::unique_ptr<TScriptSegment>> TakeSegments();
  std::unique_ptr<TScriptSegment> ReplaceSegment(int aIndex, std::unique_ptr<TScriptSegment> aSegment);

  // Empties the run (missing characters, trace, segments) and resets it;
  // the trace setting stays.
  void ClearAndInit(bool aEnableBreakPoint);
  // A batch of work on the run (building it from a text, shaping it): while
  // one is open, what records take from glyphs and code points is worked out
  // once per glyph and code point and the subtables' indexes are kept
  // (TShapingMemo); the font and the feature set must not change meanwhile.
  // Batches nest; the memo is forgotten when the outermost one ends.
  class TBatch {
  public:
    explicit TBatch(TGlyphRun& aRun);
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

  private:
    TGlyphRun& fRun;
  };
  // The open batch's memo; nullptr outside a batch and without a font.
  TShapingMemo* Memo() const { return fBatchDepth > 0 ? fMemo.get() : nullptr; }

  // Whether the segments made from now on record the lookup trace.
  void SetRecordTrace(bool aRecord) { fRecordTrace = aRecord; }
  bool RecordTrace() const { return fRecordTrace || fEnableBreakPoint; }

  // --- building; aLayer nullptr means the font's current layer
  void AddText(std::string_view aText, TGlyphContainer* aActiveGlyph, const TBaseLayer* aLayer);
  void AddString(std::string_view aText, const TBaseLayer* aLayer);
  TGlyphPositioning* AddChar(char32_t aUCS4Char, TSmartChar* aSmartChar, const TBaseLayer* aLayer);
  TGlyphPositioning* AddSmartText(TSmartText& aSmartText, const TBaseLayer* aLayer);
  TGlyphPositioning* AddGlyph(TGlyphContainer* aGlyph, TSmartChar* aSmartChar, const TBaseLayer* aLayer,
                              bool aAllowGSUB, int32_t aOriginalCodepoint);
  TGlyphPositioning* AddGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer);

  // --- shaping
  // Starts the time limit (milliseconds; below 1: none) and settles the
  // segments' scripts and directions.
  void Prepare(int32_t aTimeout);
  // Each segment shaped by the feature set with the tag list, feature
  // settings segments changing the list for the text after them. Running out
  // of time stops shaping with a message in the trace.
  void Shape(TOpenTypeFeatureSet& aFeatureSet, const TOpenTypeFeatureTagRecList& aFeatureTags,
             int aAlternateIndex = 0, bool aLayoutMode = true);
  bool OutOfTime() const;
  // True once shaping was stopped by the time limit.
  bool StoppedOutOfTime() const { return fStoppedOutOfTime; }

  // --- the lookup debugger's break point
  void SetBreakPoint(int32_t aBreakPointIndex) { fBreakPointIndex = aBreakPointIndex; }
  int32_t BreakPointIndex() const { return fBreakPointIndex; }
  bool BreakPointEnabled() const { return fEnableBreakPoint; }
  TBreakPointState BreakPointState(int32_t aNodeIndex) const;
  bool AtBreakPoint() const {
    return fEnableBreakPoint && fBreakPointIndex >= 0 && fLastInternalIndex >= fBreakPointIndex;
  }
  int32_t NextInternalIndex() { return ++fLastInternalIndex; }
  int32_t LastInternalIndex() const { return fLastInternalIndex; }

  TGlyphPositioning* GetCurrent() const;
  std::string ToText() const;
  void AddMissingCharsToDebug();
  // Every record's extended glyph info as plain lines of the trace.
  void StoreExtendedGlyphInfo();

  // --- layout (runlayout.cpp)
  void CalcPositions(const TIntRect& aRect, const TPointF& aOrigin, TGlyphDrawMode aGlyphDrawMode,
                     bool aForceLeftJustify, bool aFixBaseLine, bool aActiveMetrics, TWritingMode aWritingMode,
                     bool aAutoWrap, bool aSingleLine, double aScale);
  TGlyphPositioning* GlyphAtPos(double aX, double aY, bool aPrecise);
  TGlyphPositioning* GlyphAtPos(const TCoordinatePoint& aPos, bool aPrecise) { return GlyphAtPos(aPos.X, aPos.Y, aPrecise); }
  void AddGlyphsInRect(const TIntRect& aRect, TGlyphPositioningList& aList);
  void Scroll(double aX, double aY);
  void Adjust(double aDX);
  void ResetPositions();
  // 0: one common advance for the digits, each centred on it; 2: the digits'
  // added advance removed; other settings change nothing.
  void TabularFigures(int aSetting, double aUpemPerc);
  int32_t Bottom() const { return fBottom; }
  int32_t LineCount() const { return fLineCount; }
  double Scale() const { return fScale; }
  TPointF Origin() const { return fOrigin; }
  // The shaped run as hb-shape prints it ("[gid=cluster+advance|...]",
  // offsets as "@x,y" when not both 0), each segment in visual order, in font
  // units; clusters are the positions of the characters (code points) in the
  // text given to AddString or AddText, merged as HarfBuzz merges them by default
  // (marks join their base, a ligature takes its first component's cluster).
  std::string ToHarfBuzzText();

  // --- TDrawGlyphRun
  bool Underline() const override { return fUnderline; }
  bool StrikeThrough() const override { return fStrikeThrough; }
  int32_t SegmentCount() const override { return Count(); }
  const TBaseLayer* SegmentLayer(int32_t aSegment) const override;
  TDrawRunSegmentMetrics SegmentMetrics(int32_t aSegment) const override;
  int32_t GlyphCount(int32_t aSegment) const override;
  TDrawRunGlyph Glyph(int32_t aSegment, int32_t aIndex) const override;

  // The run's pseudo-random generator (random alternates), seeded with 123
  // whenever the run is made or cleared.
  std::mt19937& Random() { return fRandom; }

  bool fAllInstances = false;
  bool fUnderline = false;
  bool fStrikeThrough = false;
  uint32_t fDefaultScript = 0;

private:
  void Reset();
  const TBaseLayer* LayerOf(const TBaseLayer* aLayer) const;
  TGlyphPositioning* AddFallback(TSmartChar* aSmartChar, const TBaseLayer* aLayer, int32_t aCodePoint);
  void AddMissing(int32_t aCodePoint);
  void AddFeatureSettings(std::string_view aText, const TBaseLayer* aLayer);
  TScriptSegment* NewSegment(const TBaseLayer* aLayer, TBidiClass aBidiClass, uint32_t aScript);
  // IsRightToLeftScript, answered again without a search for the script
  // asked last (a segment's, asked for every character added to it).
  bool RightToLeftScript(uint32_t aScript);
  uint32_t fTestedScript = 0;
  // Records the segment made next may reserve room for (AddString: the
  // characters of a text added to an empty run); 0 for none.
  size_t fReserveHint = 0;
  bool fTestedScriptRightToLeft = false;
  // The text position the next added character gets (AddString, AddText).
  int32_t fTextIndex = -1;

  ILayoutFont* fFont;
  bool fRecordTrace = false;
  int fBatchDepth = 0;
  std::unique_ptr<TShapingMemo> fMemo;
  bool fEnableBreakPoint = false;
  int32_t fBreakPointIndex = -1;
  int32_t fLastInternalIndex = 0;
  std::vector<int32_t> fMissingChars;
  std::unique_ptr<TOTLFDebugRoot> fDebugRoot;
  int32_t fBottom = 0;
  int32_t fLineCount = 0;
  double fScale = 1;
  TPointF fOrigin;
  std::chrono::steady_clock::time_point fStopWatch;
  int32_t fTimeout = 0;
  bool fStoppedOutOfTime = false;
  std::mt19937 fRandom{123};
  std::vector<std::unique_ptr<TScriptSegment>> fSegments;
};

}  // namespace vf
