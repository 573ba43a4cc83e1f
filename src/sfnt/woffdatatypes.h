// The shared vocabulary of the WOFF 1.0 and WOFF2 reader and writer: the
// WOFF2 table of known table tags, the test whether a file is a web font, and
// the exception classes of the conversion in both directions.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/tag.h"
#include "foundation/exceptions.h"

namespace vf {

// A web font that cannot be read, or an input font that cannot be converted.
class EWOFFException : public Exception { using Exception::Exception; };
// Ends a conversion that was aborted.
class EWOFFExportAborted : public Exception { using Exception::Exception; };

// The signatures that open a WOFF and a WOFF2 file.
constexpr uint32_t kWOFFSignature = 0x774F4646;   // "wOFF"
constexpr uint32_t kWOFF2Signature = 0x774F4632;  // "wOF2"

// The number of tags in the WOFF2 known-tag table; as an index it stands for
// a tag that is not listed (written out in full in the table directory).
constexpr int kWOFF2UnknownTagIndex = 63;

// The glyf table's point flags and component flags.
constexpr uint8_t kGlyfOnCurve = 0x01;
constexpr uint8_t kGlyfXShort = 0x02;
constexpr uint8_t kGlyfYShort = 0x04;
constexpr uint8_t kGlyfRepeat = 0x08;
constexpr uint8_t kGlyfXSameOrPositive = 0x10;
constexpr uint8_t kGlyfYSameOrPositive = 0x20;
constexpr uint16_t kArg1And2AreWords = 0x0001;
constexpr uint16_t kArgsAreXYValues = 0x0002;
constexpr uint16_t kRoundXYToGrid = 0x0004;
constexpr uint16_t kWeHaveAScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr uint16_t kWeHaveATwoByTwo = 0x0080;
constexpr uint16_t kWeHaveInstructions = 0x0100;
constexpr uint16_t kUseMyMetrics = 0x0200;
constexpr uint16_t kScaledComponentOffset = 0x0800;
constexpr uint16_t kUnscaledComponentOffset = 0x1000;

// The tag at aIndex (0..62) of the known-tag table; another index raises
// EArgumentOutOfRangeException.
TTag GetWOFF2KnownTag(int aIndex);
// The index of aTag in the known-tag table (compared exactly), or 63.
int FindWOFF2KnownTag(const TTag& aTag);
// True when the file can be read, holds at least 100 bytes and begins with
// "wOFF" or "wOF2".
bool IsWOFFFile(const std::string& aFileName);

}  // namespace vf
