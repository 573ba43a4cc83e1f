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

// The tag at aIndex (0..62) of the known-tag table; another index raises
// EArgumentOutOfRangeException.
TTag GetWOFF2KnownTag(int aIndex);
// The index of aTag in the known-tag table (compared exactly), or 63.
int FindWOFF2KnownTag(const TTag& aTag);
// True when the file can be read, holds at least 100 bytes and begins with
// "wOFF" or "wOF2".
bool IsWOFFFile(const std::string& aFileName);

}  // namespace vf
