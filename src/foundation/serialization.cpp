/*
 * Frames tagged binary values and offers untagged stream helpers for integers, strings and string
 * lists. The serializer and deserializer supply the header and trailer steps of their base classes
 * and share one test for which kinds carry a length. The stream helpers build on one another: a
 * list is a count followed by strings, and a string is a count followed by UTF-16 units. Numbers
 * are put together byte by byte, low byte first, so the stored form does not depend on the
 * machine's byte order.
 */
#include "foundation/serialization.h"

#include <system_error>

#include "foundation/textconv.h"
#include "foundation/textlines.h"
#include "platform/files.h"

namespace vf {

namespace {

// Writer and reader must both ask this; if they disagreed on one kind, the reader would take
// length bytes for payload or the reverse.
bool HasLength(char aKind) {
  return aKind == 'A' || aKind == 'U' || aKind == 'W' || aKind == 'r' || aKind == 'x';
}

}  // namespace

void TBinarySerializer::WriteHeader(char aKind, uint64_t aSize) {
  WriteData(&aKind, 1);
  if (HasLength(aKind)) {
    // The length goes out low byte first: 300 is stored as 2C 01 00 00.
    const uint32_t low = static_cast<uint32_t>(aSize);
    const uint8_t b[4] = {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8), static_cast<uint8_t>(low >> 16),
                          static_cast<uint8_t>(low >> 24)};
    WriteData(b, 4);
  }
}

void TBinarySerializer::WriteTrailer(char) {
  const char bar = '|';
  WriteData(&bar, 1);
}

void TBinaryDeSerializer::ReadHeader(char& aKind, uint64_t& aSize) {
  InternalRead(&aKind, 1);
  // For a kind without a length aSize keeps the caller's value.
  if (HasLength(aKind)) {
    uint8_t b[4];
    InternalRead(b, 4);
    aSize = static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 8 | static_cast<uint64_t>(b[2]) << 16 |
            static_cast<uint64_t>(b[3]) << 24;
  }
}

void TBinaryDeSerializer::ReadTrailer(char) {
  char bar;
  InternalRead(&bar, 1);
  if (bar != '|') RaiseError("Expecting \"|\"");
}

char TBinaryDeSerializer::NextTokenType() {
  char kind;
  InternalPeek(&kind, 1);
  return kind;
}

// ---- Streams ----

void StreamWriteAt(TStream& aStream, const void* aBuffer, int64_t aCount, int64_t aPosition) {
  const int64_t saved = aStream.Position();
  aStream.SetPosition(aPosition);
  aStream.WriteBuffer(aBuffer, static_cast<size_t>(aCount));
  aStream.SetPosition(saved);
}

void StreamWriteInteger(TStream& aStream, int32_t aValue) {
  const uint32_t u = static_cast<uint32_t>(aValue);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  aStream.WriteBuffer(b, 4);
}

int32_t StreamReadInteger(TStream& aStream) {
  uint8_t b[4];
  aStream.ReadBuffer(b, 4);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void StreamWriteString(TStream& aStream, std::string_view aUtf8) {
  const std::u16string units = Utf8ToUtf16(aUtf8);
  // The count is in UTF-16 units, not characters or bytes: a character beyond U+FFFF counts as 2
  // and takes 4 bytes.
  StreamWriteInteger(aStream, static_cast<int32_t>(units.size()));
  std::vector<uint8_t> b(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i) {
    b[2 * i] = static_cast<uint8_t>(units[i]);
    b[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
  if (!b.empty()) aStream.WriteBuffer(b.data(), b.size());
}

std::string StreamReadString(TStream& aStream) {
  const int32_t count = StreamReadInteger(aStream);
  // A zero or negative count gives an empty string, with just the four count bytes consumed.
  if (count <= 0) return {};
  // Checked before the buffer is allocated, so a damaged count cannot ask for gigabytes. The
  // product is taken in 64 bits because doubling a large int32_t would overflow.
  if (static_cast<int64_t>(count) * 2 > aStream.Remaining())
    throw EReadError("StreamReadString: the string is longer than the stream");
  std::vector<uint8_t> b(static_cast<size_t>(count) * 2);
  aStream.ReadBuffer(b.data(), b.size());
  std::u16string units(static_cast<size_t>(count), u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return Utf16ToUtf8(units);
}

void SaveStringsToStream(const TStringList& aLines, TStream& aStream) {
  StreamWriteInteger(aStream, static_cast<int32_t>(aLines.size()));
  for (const auto& line : aLines) StreamWriteString(aStream, line);
}

void LoadStringListFromStream(TStringList& aLines, TStream& aStream) {
  aLines.clear();
  const int32_t count = StreamReadInteger(aStream);
  // Every string takes at least its 4-byte count.
  if (count > 0 && static_cast<int64_t>(count) * 4 > aStream.Remaining())
    throw EReadError("LoadStringListFromStream: more strings than the stream can hold");
  // A negative count runs no iterations and leaves the list empty. If a string fails to read, the
  // ones before it stay in the list.
  for (int32_t i = 0; i < count; ++i) aLines.push_back(StreamReadString(aStream));
}

// ---- String-list files ----

void SaveStringListUTF8(const TStringList& aLines, const std::string& aFileName) {
  std::string text;
  for (size_t i = 0; i < aLines.size(); ++i) {
    // The break goes between lines, so "a" and "b" become "a\nb"; an empty list and a list of one
    // empty line both give an empty file.
    if (i) text += '\n';
    text += aLines[i];
  }
  // Callers see the stream family's EWriteError, with the file name, instead of a system_error.
  try {
    WriteFileReplacing(aFileName, text);
  } catch (const std::system_error& e) {
    throw EWriteError(std::string("Cannot save ") + aFileName + ": " + e.what());
  }
}

void LoadStringListUTF8(TStringList& aLines, const std::string& aFileName) {
  TMemoryStream stream;
  stream.LoadFromFile(aFileName);
  aLines = ReadTextLines(stream, TTextDefaultEncoding::tdeUtf8);
}

void StringListAddFmt(TStringList& aLines, std::string_view aFormat, const TFormatArgs& aArgs) {
  aLines.push_back(Format(aFormat, aArgs));
}

}  // namespace vf
