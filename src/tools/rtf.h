// A minimal RTF writer: plain text as a document in one font, size and
// style, so that characters copied from the program paste into a word
// processor in the chosen font. The document is ASCII throughout: every
// character outside printable ASCII is escaped, in the text and in the font
// table's font name alike, so that no text can add control words of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumset.h"

namespace vf {

enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, uint8_t>;

// One entry of the font table.
class TRtfFontInfoItem {
public:
  int32_t fFontInfoId = 0;  // the number after \f: the item's position in its list
  uint8_t fCharset = 1;     // the \fcharset value
};

class TRtfFontInfoList {
public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TRtfFontInfoItem& Items(int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  // The item with that charset (the last of several), else a new one at the
  // end.
  TRtfFontInfoItem& ForceFont(uint8_t aCharset);
  // "{\f<id>\fnil\fcharset<charset> <name>;}" for every item; each names
  // aFontName, escaped.
  std::string ToRtfCode(const std::string& aFontName) const;

private:
  std::vector<std::unique_ptr<TRtfFontInfoItem>> fItems;
};

// One run of text, or a paragraph break.
class TRtfTextBlock {
public:
  int32_t fFontInfoId = -1;  // -1: no font switch is written
  std::string fText;         // already escaped
  bool fNewLine = false;     // a paragraph break with no text
};

class TRtfTextBlocks {
public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TRtfTextBlock& Items(int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TRtfTextBlock& Add();
  // The runs in order, each after the style prefix (\b, \i), the font switch
  // and the size in half points.
  std::string ToRtfCode(TFontStyles aFontStyle, int32_t aFontSize) const;

private:
  std::vector<std::unique_ptr<TRtfTextBlock>> fItems;
};

// One UTF-16 code unit as RTF: \\ \{ \} escaped, control and Latin-1
// supplement units as \'hh, other Latin-1 as is, the rest as \uN\'3f with N
// the unit read as a signed 16-bit number.
std::string RtfEscapeChar(char16_t aChar);
// The whole of aText escaped unit by unit.
std::string RtfEscapeText(const std::string& aText);

// The RTF document of aText (UTF-8) in aFontName at aFontSize points: one
// paragraph per line (CR, LF or CR LF end a line), a paragraph mark after
// the last line only with aParagraphAfterLast. With aSymbolCharset the font
// is declared with charset 2.
std::string TextToRtf(const std::string& aText, const std::string& aFontName, TFontStyles aFontStyle,
                      int32_t aFontSize, bool aSymbolCharset, bool aParagraphAfterLast);

}  // namespace vf
