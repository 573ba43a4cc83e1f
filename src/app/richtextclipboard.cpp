#include "app/richtextclipboard.h"

#include "foundation/exceptions.h"
#include "project/clipboardaccess.h"

namespace vf {

void CopyTextToClipboard(IClipboardAccess& aClipboard, const std::string& aText, bool aWithRtf,
                         const std::string& aFontName, TFontStyles aFontStyle, bool aSymbolCharset,
                         int32_t aFontSize) {
  if (!aClipboard.Open()) throw Exception("Cannot open clipboard");
  try {
    aClipboard.Clear();
    // Rich text goes first, so that programs that take the first format
    // they know take it.
    if (aWithRtf)
      aClipboard.SetData(kMimeRichText, TextToRtf(aText, aFontName, aFontStyle, aFontSize, aSymbolCharset, false));
    aClipboard.SetData(kMimeText, aText);
  } catch (...) {
    aClipboard.Close();
    throw;
  }
  aClipboard.Close();
}

}  // namespace vf
