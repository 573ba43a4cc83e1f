// The tagged binary form: every value is its kind letter, a 4-byte length for
// the kinds 'A', 'U', 'W', 'r' and 'x', the payload and the terminator '|'.
// The reader checks the terminator after each value and converts a stored
// kind to any destination the reader's table allows. Also small stream and
// string-list routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/format.h"
#include "foundation/readerwriter.h"
#include "foundation/stream.h"

namespace vf {

class TBinarySerializer : public TBinaryWriter {
public:
  void WriteHeader(char aKind, uint64_t aSize) override;
  void WriteTrailer(char aKind) override;
};

class TBinaryDeSerializer : public TBinaryReader {
public:
  using TBinaryReader::TBinaryReader;
  void ReadHeader(char& aKind, uint64_t& aSize) override;
  void ReadTrailer(char aKind) override;
  // The kind letter of the next value, consuming nothing.
  char NextTokenType();
};

using TStringList = std::vector<std::string>;

// Writes aCount bytes at aPosition (from the start) and restores the position.
void StreamWriteAt(TStream& aStream, const void* aBuffer, int64_t aCount, int64_t aPosition);
void StreamWriteInteger(TStream& aStream, int32_t aValue);
int32_t StreamReadInteger(TStream& aStream);
// A 32-bit count of UTF-16 code units, then the code units.
void StreamWriteString(TStream& aStream, std::string_view aUtf8);
std::string StreamReadString(TStream& aStream);
void SaveStringsToStream(const TStringList& aLines, TStream& aStream);
void LoadStringListFromStream(TStringList& aLines, TStream& aStream);

// UTF-8 without a byte-order mark, no line break after the last line; the
// file is replaced through a temporary file beside it.
void SaveStringListUTF8(const TStringList& aLines, const std::string& aFileName);
// UTF-8 unless a byte-order mark says otherwise (UTF-16 marks are honoured).
void LoadStringListUTF8(TStringList& aLines, const std::string& aFileName);
void StringListAddFmt(TStringList& aLines, std::string_view aFormat, const TFormatArgs& aArgs);

}  // namespace vf
