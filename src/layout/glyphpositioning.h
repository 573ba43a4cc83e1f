// TGlyphPositioning and TScriptSegment: the glyphs of a shaped text run as the
// shaping engine hands them out. This holds what smart text reads of them so
// far: the item each glyph was produced from, its script segment and its font
// glyph.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/smarttext.h"

namespace vf {

class TGlyphContainer;
class TScriptSegment;
class TAbstractFeatureSetLookupSub;

class TGlyphPositioning : public IGlyphPositioning {
public:
  TSmartChar* fSmartChar = nullptr;          // not owned
  TScriptSegment* fScriptSegment = nullptr;  // the segment that holds this glyph
  TGlyphContainer* fGlyph = nullptr;         // not owned: the font owns its glyphs

  TSmartChar* GetSmartChar() const override { return fSmartChar; }
  std::vector<IGlyphPositioning*> GetSegmentGlyphs() const override;
  ISmartTextGlyph* GetGlyph() const override;
};

// One script run of a shaped text: its glyphs in glyph order (owned).
class TScriptSegment {
public:
  int Count() const { return static_cast<int>(fGlyphs.size()); }
  TGlyphPositioning* Items(int aIndex) const { return fGlyphs.at(static_cast<size_t>(aIndex)).get(); }
  // Appends a glyph that belongs to this segment from now on.
  TGlyphPositioning* Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph);

  // --- The run through the segment while a lookup is applied.
  virtual ~TScriptSegment() = default;

  // The glyph run's time budget: spent once the deadline has passed.
  void SetDeadline(std::chrono::steady_clock::time_point aDeadline) { fDeadline = aDeadline; }
  virtual bool GetOutOfTime() const { return std::chrono::steady_clock::now() >= fDeadline; }
  void SetRunMode(bool aReverse) { fRunReverse = aReverse; }
  // The run index to 0, or to the last position in reverse mode.
  void ResetRunIndex() { fRunIndex = fRunReverse ? Count() - 1 : 0; }
  bool Running() const { return fRunIndex >= 0 && fRunIndex < Count(); }
  void NextRunIndex() { fRunIndex += fRunReverse ? -1 : 1; }
  int RunIndex() const { return fRunIndex; }
  void SetRunIndex(int aIndex) { fRunIndex = aIndex; }
  // Whether the feature applies at the glyph: true except for the positional
  // features, whose glyph position test comes with the script analysis;
  // until then they apply everywhere.
  virtual bool DoProcess(uint32_t aFeatureTag, int aIndex);
  // The tag of the feature being applied (recorded by the lookup debugger);
  // 0 when none.
  uint32_t fLastFeatureTag = 0;
  uint32_t GetLastFeatureTag() const { return fLastFeatureTag; }
  // Records a subtable for the lookup debugger; no effect on shaping.
  virtual void StoreLookupSub(const TAbstractFeatureSetLookupSub&) {}
  // Moves the ends of cursive chains back to the baseline.
  virtual void AlignCursive() {}

private:
  std::chrono::steady_clock::time_point fDeadline = std::chrono::steady_clock::time_point::max();
  bool fRunReverse = false;
  int fRunIndex = 0;

  std::vector<std::unique_ptr<TGlyphPositioning>> fGlyphs;
};

}  // namespace vf
