// TrueType glyph records read straight from the bytes of a glyf table, for
// outlines left pending at open and read on first use: a check that reads a
// simple record as the outline's own glyf reader would and keeps what the
// pending outline answers, a look at a composite record's components, and
// the read of either on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "outline/outlinebase.h"

namespace vf {

class TCompositeMember;
class TContour;
class TGlyphAccess;
class TOutlineElements;

// Checks simple glyph records one after another, reusing its contours.
// Not for use by two threads at once.
class TGlyfRecordCheck {
public:
  TGlyfRecordCheck();
  ~TGlyfRecordCheck();
  // Reads the record aData[aStart, aEnd) of a glyf table of aSize bytes.
  // True when it is a simple glyph that the outline's glyf reader reads
  // without a fault (a read cut short, point data beyond aEnd): the record's
  // counts are then in Facts, with its boxes for the italic angle aAngle when
  // aBoxes asks for them (else the boxes are left unknown), and its
  // instructions at aData[InstructionsAt, + InstructionLength).
  bool Check(const uint8_t* aData, int64_t aSize, int64_t aStart, int64_t aEnd, bool aBoxes, double aAngle);
  TPendingOutlineFacts Facts;
  int64_t InstructionsAt = 0;
  uint16_t InstructionLength = 0;

private:
  std::vector<std::unique_ptr<TContour>> fContours;
  std::vector<TContour*> fList;
};

// Adds the contours of the simple record at aData[aStart, aSize), one that
// TGlyfRecordCheck passed, to aTarget exactly as the glyf reader adds them.
void ReadSimpleGlyfContours(const uint8_t* aData, int64_t aSize, int64_t aStart, TOutlineElements& aTarget);

// What a composite record holds, read as far as the table's bytes go.
struct TGlyfComposite {
  std::vector<uint16_t> Glyphs;   // the glyph indexes of the components read
  bool Whole = false;             // every component and the instructions read
  bool PointMatched = false;      // a component placed by matching points
  bool RareScale = false;         // a 2x2 transform the reader warns of
  bool FirstUsesMetrics = false;  // the first component takes its glyph's metrics
  bool FirstMoved = false;        // the first component moved by offsets alone
  int64_t InstructionsAt = 0;
  uint16_t InstructionLength = 0;
  int64_t End = 0;  // where the read of a whole record ends
};

// Looks at the record at aData[aStart, aSize): false when it is no
// composite record (its contour count is not -1, or its header is cut short).
bool ScanGlyfComposite(const uint8_t* aData, int64_t aSize, int64_t aStart, TGlyfComposite& aScan);

// Adds the components of the composite record at aData[aStart, aSize), a
// whole one without warnings, to aTarget as the glyf reader adds them,
// component i connected to aGlyphs[i], the glyph the import connects it to.
void ReadGlyfComponents(const uint8_t* aData, int64_t aSize, int64_t aStart, std::span<TGlyphAccess* const> aGlyphs,
                        TOutlineElements& aTarget);
// The first of them, read and connected so, to aMember.
void ReadGlyfFirstComponent(const uint8_t* aData, int64_t aSize, int64_t aStart, std::span<TGlyphAccess* const> aGlyphs,
                            TCompositeMember& aMember);

}  // namespace vf
