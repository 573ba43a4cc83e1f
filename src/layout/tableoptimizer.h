// TTableOptimizer: places the child tables of a subtable being written and
// shares identical ones. A subtable writes a placeholder offset for each
// child table through an OptStore operation, which queues the child's bytes;
// ProcessAll then appends every distinct child table once behind the
// subtable and patches the offsets. Each offset counts from the position
// that fSubOffset held when its child was stored (PairSet tables move it to
// themselves for the value records inside them); while fSubOffset keeps its
// first value, offsets count from the position given to ProcessAll.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "layout/featuresetobject.h"

namespace vf {

class TStream;
class TOpenTypeCoverageTable;
class TGlyphClassReferenceList;
class TGSUBSimpleItem;
class TOTClassDef;
class TVarValueRecord;


class TTableOptimizer {
public:
  // Offsets written next are relative to the stream's current position.
  TTableOptimizer(TStream& aStream, bool aDummyMode);

  // Child tables are only placed and shared (for size measurement); offsets
  // too far for 16 bits are then no error.
  bool fDummyMode;
  // The stream position that child-table offsets are relative to.
  int64_t fSubOffset;

  // Each answers the value to write into the offset field at aOffsetPos now
  // (a placeholder patched by ProcessAll).
  uint16_t OptStoreCoverage(TStream& aStream, int64_t aOffsetPos, const TOpenTypeCoverageTable& aCoverage,
                            TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A Sequence: per output class its primary glyph (0 without one).
  uint16_t OptStoreSequence(TStream& aStream, int64_t aOffsetPos, const TGlyphClassReferenceList& aOutput,
                            TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // An AlternateSet: every glyph of every output class.
  uint16_t OptStoreAlternateSet(TStream& aStream, int64_t aOffsetPos, const TGlyphClassReferenceList& aOutput,
                                TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A LigatureSet: per item a Ligature of its output's primary glyph and the
  // primary glyphs of input classes 2..n.
  uint16_t OptStoreLigatureSet(TStream& aStream, int64_t aOffsetPos, const TFeatureSetReferenceList<TGSUBSimpleItem>& aItems,
                               TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A ClassDef table (the smaller form; its classes' glyph lists get sorted).
  uint16_t OptStoreClassDefinition(TStream& aStream, int64_t aOffsetPos, TOTClassDef& aClassDef,
                                   TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // A VariationIndex table (deltaFormat 0x8000) of the record's outer and
  // inner index.
  uint16_t OptStoreVariationIndex(TStream& aStream, int64_t aOffsetPos, const TVarValueRecord& aValueRecord,
                                  TOffsetFormat aFormat = TOffsetFormat::ofuint16);
  // Raw bytes of a child table.
  uint16_t OptStoreBytes(int64_t aOffsetPos, std::vector<uint8_t> aBytes);

  // Appends the queued child tables at the end of the stream and patches the
  // offsets relative to aPosition; an offset beyond 65535 raises.
  void ProcessAll(TStream& aStream, int64_t aPosition);

private:
  // An offset field and the position its offset counts from (-1: the
  // position given to ProcessAll).
  struct TOffsetField {
    int64_t Position;
    int64_t Base;
  };
  struct TChild {
    std::vector<uint8_t> Bytes;
    std::vector<TOffsetField> OffsetFields;
  };
  int64_t fStartOffset;
  std::vector<TChild> fChildren;
  std::map<std::vector<uint8_t>, size_t> fShared;
};

}  // namespace vf
