/*
 * Turns text into an RTF document in two passes. TextToRtf first splits the text into lines,
 * escapes them unit by unit into blocks and collects the fonts those blocks refer to; then it
 * writes the font table, followed by the blocks. Blocks name a font by its position in the table,
 * so both lists must come from the same call.
 */
#include "tools/rtf.h"

#include <cstdio>

#include "foundation/textconv.h"
#include "foundation/textlines.h"

namespace vf {

TRtfFontInfoItem& TRtfFontInfoList::ForceFont(uint8_t aCharset) {
  for (auto item = fItems.rbegin(); item != fItems.rend(); ++item)
    if ((*item)->fCharset == aCharset) return **item;
  auto item = std::make_unique<TRtfFontInfoItem>();
  // Taken before the push, so the number equals the item's index: the first font gets 0. The items
  // live on the heap, so a returned reference survives later additions.
  item->fFontInfoId = Count();
  item->fCharset = aCharset;
  fItems.push_back(std::move(item));
  return *fItems.back();
}

std::string TRtfFontInfoList::ToRtfCode(const std::string& aFontName) const {
  const std::string name = RtfEscapeText(aFontName);
  std::string code;
  for (const auto& item : fItems)
    code += "{\\f" + std::to_string(item->fFontInfoId) + "\\fnil\\fcharset" + std::to_string(item->fCharset) + " " +
            name + ";}";
  return code;
}

TRtfTextBlock& TRtfTextBlocks::Add() {
  fItems.push_back(std::make_unique<TRtfTextBlock>());
  return *fItems.back();
}

std::string TRtfTextBlocks::ToRtfCode(TFontStyles aFontStyle, int32_t aFontSize) const {
  std::string prefix;
  if (aFontStyle.Contains(TFontStyle::fsBold)) prefix += "\\b";
  if (aFontStyle.Contains(TFontStyle::fsItalic)) prefix += "\\i";
  // RTF counts sizes in half points, so 12 becomes \fs24; the 64-bit product can't overflow. The
  // space written after the size ends the control word and isn't shown as text.
  const std::string size = "\\fs" + std::to_string(static_cast<int64_t>(aFontSize) * 2);
  std::string code;
  for (const auto& block : fItems) {
    if (block->fNewLine) {
      code += "\\par\r\n";
    } else if (block->fText.empty()) {
      continue;
    } else if (block->fFontInfoId < 0) {
      code += prefix + size + " " + block->fText;
    } else {
      code += prefix + "\\f" + std::to_string(block->fFontInfoId) + size + " " + block->fText;
    }
  }
  return code;
}

std::string RtfEscapeChar(char16_t aChar) {
  if (aChar == u'\\' || aChar == u'{' || aChar == u'}') return std::string{'\\', static_cast<char>(aChar)};
  if (aChar < 0x20 || (aChar >= 0x7F && aChar <= 0xFF)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned>(aChar));
    return hex;
  }
  if (aChar < 0x100) return std::string(1, static_cast<char>(aChar));
  return "\\u" + std::to_string(static_cast<int16_t>(aChar)) + "\\'3f";
}

std::string RtfEscapeText(const std::string& aText) {
  std::string escaped;
  for (const char16_t unit : Utf8ToUtf16(aText)) escaped += RtfEscapeChar(unit);
  return escaped;
}

std::string TextToRtf(const std::string& aText, const std::string& aFontName, TFontStyles aFontStyle,
                      int32_t aFontSize, bool aSymbolCharset, bool aParagraphAfterLast) {
  TRtfFontInfoList fonts;
  TRtfTextBlocks blocks;
  const std::vector<std::string> lines = SplitTextLines(aText);
  const int32_t symbolFont = aSymbolCharset ? fonts.ForceFont(2).fFontInfoId : -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string units = Utf8ToUtf16(lines[i]);
    if (aSymbolCharset) {
      TRtfTextBlock& block = blocks.Add();
      block.fFontInfoId = symbolFont;
      for (const char16_t unit : units) block.fText += RtfEscapeChar(unit);
    } else {
      TRtfTextBlock* block = nullptr;
      for (const char16_t unit : units) {
        const int32_t font = fonts.ForceFont(0).fFontInfoId;
        if (!block || block->fFontInfoId != font) {
          block = &blocks.Add();
          block->fFontInfoId = font;
        }
        block->fText += RtfEscapeChar(unit);
      }
    }
    if (i + 1 < lines.size() || aParagraphAfterLast) blocks.Add().fNewLine = true;
  }
  // The font table can be written only now, because the loop above may still add fonts.
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl" + fonts.ToRtfCode(aFontName) + "}\r\n\\pard" +
         blocks.ToRtfCode(aFontStyle, aFontSize) + "}";
}

}  // namespace vf
