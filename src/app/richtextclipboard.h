// Characters onto the clipboard as rich text and as plain text, so that
// they paste into a word processor in the chosen font and anywhere else as
// text.
#pragma once

#include <cstdint>
#include <string>

#include "tools/rtf.h"

namespace vf {

class IClipboardAccess;

inline constexpr const char* kMimeRichText = "text/rtf";

// Replaces the clipboard's content: with aWithRtf first the RTF document of
// aText (tools/rtf.h, no paragraph mark after the last line) as text/rtf,
// then always aText as text/plain. Raises Exception ("Cannot open clipboard") when the
// clipboard cannot be had.
void CopyTextToClipboard(IClipboardAccess& aClipboard, const std::string& aText, bool aWithRtf,
                         const std::string& aFontName, TFontStyles aFontStyle, bool aSymbolCharset,
                         int32_t aFontSize);

}  // namespace vf
