// Reading a text file as a list of lines, the way the reference-data readers
// take their files: a byte-order mark selects UTF-8 or UTF-16, otherwise the
// bytes are taken in the given default encoding. Lines end at LF, CR LF or CR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vf {

class TStream;

enum class TTextDefaultEncoding { tdeAnsi, tdeUtf8 };

// Reads the stream from its position to the end; the lines come back as UTF-8.
std::vector<std::string> ReadTextLines(TStream& aStream,
                                       TTextDefaultEncoding aDefault = TTextDefaultEncoding::tdeAnsi);
std::vector<std::string> SplitTextLines(const std::string& aText);
// The same lines as one text, each ended by LF: what joining ReadTextLines'
// lines with a LF after each gives, without a string a line.
std::string ReadTextWithLineFeeds(TStream& aStream,
                                  TTextDefaultEncoding aDefault = TTextDefaultEncoding::tdeAnsi);

// A field of a data file written in hexadecimal digits only (at most eight,
// no prefix or sign); false for anything else.
bool TryParseHex(std::string_view aText, int32_t& aValue);

}  // namespace vf
