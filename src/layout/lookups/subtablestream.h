// Helpers of the subtables' font streams (GSUB and GPOS alike). Offsets
// count from the subtable's start and must point inside the stream; counts
// are checked against the bytes that remain before anything is allocated.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/stream.h"
#include "layout/tableoptimizer.h"

namespace vf {

class TOpenTypeCoverageTable;

// Moves to aStart + aOffset; an offset beyond the stream raises.
void SeekSubtableChild(TStream& aStream, int64_t aStart, uint16_t aOffset, const char* aTable);
std::vector<uint16_t> ReadSubtableWords(TStream& aStream, int aCount, const char* aTable);
// The coverage table at aStart + aOffset.
void ReadSubtableCoverage(TStream& aStream, int64_t aStart, uint16_t aOffset, TOpenTypeCoverageTable& aCoverage);
// Writes the coverage's offset field at the stream's position.
void WriteSubtableCoverageOffset(TStream& aStream, TTableOptimizer& aOptimizer, const TOpenTypeCoverageTable& aCoverage);

// Runs aWrite with the given optimizer, or with a local one whose child
// tables are placed behind the subtable when none is given.
template <class Write>
void WithOptimizer(TStream& aStream, TTableOptimizer* aOptimizer, Write aWrite) {
  if (aOptimizer) {
    aWrite(*aOptimizer);
    return;
  }
  TTableOptimizer local(aStream, aStream.Position());
  aWrite(local);
  local.ProcessAll(aStream);
}

}  // namespace vf
