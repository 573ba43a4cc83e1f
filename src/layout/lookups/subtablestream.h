// Helpers of the subtables' font streams (GSUB and GPOS alike). Offsets
// count from the subtable's start and must point inside the stream; counts
// are checked against the bytes that remain before anything is allocated.
#pragma once

#include <cstdint>
#include <vector>

namespace vf {

class TStream;
class TOpenTypeCoverageTable;
class TTableOptimizer;

// Moves to aStart + aOffset; an offset beyond the stream raises.
void SeekSubtableChild(TStream& aStream, int64_t aStart, uint16_t aOffset, const char* aTable);
std::vector<uint16_t> ReadSubtableWords(TStream& aStream, int aCount, const char* aTable);
// The coverage table at aStart + aOffset.
void ReadSubtableCoverage(TStream& aStream, int64_t aStart, uint16_t aOffset, TOpenTypeCoverageTable& aCoverage);
// Writes the coverage's offset field at the stream's position.
void WriteSubtableCoverageOffset(TStream& aStream, TTableOptimizer& aOptimizer, const TOpenTypeCoverageTable& aCoverage);

}  // namespace vf
