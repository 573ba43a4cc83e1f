// Simple TrueType glyph records read straight from the bytes of a glyf table,
// for outlines left pending at open and read on first use: a check that
// reads a record as the outline's own glyf reader would and keeps what the
// pending outline answers, and the read of its contours on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "outline/outlinebase.h"

namespace vf {

class TContour;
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

}  // namespace vf
