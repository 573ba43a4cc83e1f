/*
 * Turns glyphs into a text table with one row per code point, or into a condensed list of code
 * point ranges, and delivers it to a file or the clipboard. Glyphs are fed in one at a time and
 * only collected; the closing call sorts what was gathered, builds the text and sends it out, so
 * it has to come after the last glyph. The format option decides which of two stores a glyph fills
 * and which builder later reads it, and the two stores are not mixed.
 */
#include "interchange/tables/glyphpropertiestable.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "font/glyphcontainer.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "outline/outlinemetrics.h"
#include "platform/files.h"

namespace vf {

namespace {

constexpr int kColumnCount = 9;
constexpr size_t kFlatListCapacity = 65536;
constexpr size_t kRangesCapacity = 4096;
constexpr const char* kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// The two upper ranges stop at FFFD because the last two values of each plane are noncharacters:
// 0xFFFFD is private use, 0xFFFFE is not.
bool IsPrivateUse(char32_t aCodePoint) {
  return (aCodePoint >= 0xE000 && aCodePoint <= 0xF8FF) || (aCodePoint >= 0xF0000 && aCodePoint <= 0xFFFFD) ||
         (aCodePoint >= 0x100000 && aCodePoint <= 0x10FFFD);
}

// --- the field builder

TGlyphPropertiesTableExporter::TStringBuilderEx::TStringBuilderEx(size_t aCapacity, char32_t aDelimiter,
                                                                  TExportFieldEnclosure aEnclosure)
    : fDelimiter(CodePointToUtf8(aDelimiter)), fEnclosure(aEnclosure) {
  fText.reserve(aCapacity);
}

// The delimiter goes in front of every field but the first, so a row ends without one. This relies
// on the counter being reset before each row.
void TGlyphPropertiesTableExporter::TStringBuilderEx::Emit(const std::string& aField) {
  ++fEmitCounter;
  if (fEmitCounter > 1) fText += fDelimiter;
  fText += EncloseField(aField, fEnclosure);
}

// A quote character inside the field is doubled so that a reader can tell it from the closing one:
// with double quotes, a"b becomes "a""b".
std::string TGlyphPropertiesTableExporter::TStringBuilderEx::EncloseField(const std::string& aField,
                                                                          TExportFieldEnclosure aEnclosure) {
  if (aEnclosure == TExportFieldEnclosure::feNone) return aField;
  const char quote = aEnclosure == TExportFieldEnclosure::feDoubleQuote ? '"' : '\'';
  std::string result;
  result.reserve(aField.size() + 2);
  result += quote;
  for (const char c : aField) {
    if (c == quote) result += quote;
    result += c;
  }
  result += quote;
  return result;
}

// --- the exporter

TGlyphPropertiesTableExporter::TGlyphPropertiesTableExporter(const TExportOptions& aOpts, TBlockNameFunc aBlockOf,
                                                             TScriptNameFunc aScriptOf,
                                                             TClipboardTextFunc aToClipboard)
    : FBlockOf(std::move(aBlockOf)), FScriptOf(std::move(aScriptOf)), FOpts(aOpts),
      fToClipboard(std::move(aToClipboard)) {}

void TGlyphPropertiesTableExporter::ConsiderGlyph(TGlyphContainer& aGlyph) {
  const bool ranges = FOpts.FormatKind == TExportFormat::efCondensedRanges;
  auto row = [&aGlyph](int32_t aCodePoint) {
    TGlyphRow result;
    result.GID = aGlyph.GlyphIndex();
    result.CodePoint = aCodePoint;
    result.GlyphName = aGlyph.Name();
    // A glyph without default metrics still gets its row; the three metric fields then keep their
    // initial values.
    if (const TOutlineMetrics* metrics = aGlyph.DefaultMetrics()) {
      result.LSB = metrics->IntValueLSB();
      result.RSB = metrics->IntValueRSB();
      result.AW = metrics->IntValueAW();
    }
    return result;
  };
  const TCharacterSelection& codePoints = aGlyph.CodePoints();
  if (codePoints.Count() > 0) {
    for (int i = 0; i < codePoints.Count(); ++i) {
      const auto codePoint = static_cast<char32_t>(codePoints[i]);
      // A glyph whose code points are all dropped here yields no row at all, since the unencoded
      // branch below looks at the unfiltered count.
      if (FOpts.ExcludePUA && IsPrivateUse(codePoint)) continue;
      if (ranges) {
        FCodePoints.push_back(static_cast<uint32_t>(codePoint));
        continue;
      }
      TGlyphRow entry = row(static_cast<int32_t>(codePoint));
      if (FBlockOf) entry.BlockName = FBlockOf(codePoint);
      if (FScriptOf) entry.ScriptName = FScriptOf(codePoint);
      FRows.push_back(std::move(entry));
    }
  } else if (!ranges && !FOpts.ExcludeUnencoded) {
    // -1 marks a row without a code point; ColumnValue prints a space for it in both code point
    // columns.
    FRows.push_back(row(-1));
  }
}

std::string TGlyphPropertiesTableExporter::ColumnValue(int aColumn, const TGlyphRow& aRow) const {
  switch (aColumn) {
    case 0: return std::to_string(aRow.GID);
    case 1: return aRow.CodePoint < 0 ? std::string(" ") : CodePointToStr(aRow.CodePoint);
    case 2: {
      // Covers the -1 of unencoded rows as well as control characters, so a tab or line break
      // cannot split the row.
      if (aRow.CodePoint < 32) return " ";
      const auto codePoint = static_cast<char32_t>(aRow.CodePoint);
      // Surrogates and values above 0x10FFFF have no UTF-8 form, so the export stops with an
      // error.
      if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        throw EConvertError(Format("The code point %s is not a character.", {CodePointToStr(aRow.CodePoint)}));
      return CodePointToUtf8(codePoint);
    }
    case 3: return aRow.GlyphName;
    case 4: return aRow.BlockName;
    case 5: return aRow.ScriptName;
    case 6: return std::to_string(aRow.LSB);
    case 7: return std::to_string(aRow.RSB);
    case 8: return std::to_string(aRow.AW);
    default: return {};
  }
}

void TGlyphPropertiesTableExporter::BuildFlatList() {
  if (FOpts.Ordering == TExportOrdering::eoByCodePoint)
    std::stable_sort(FRows.begin(), FRows.end(), [](const TGlyphRow& a, const TGlyphRow& b) {
      // Unencoded rows, at -1, sort ahead of all others; glyphs sharing a code point follow in
      // glyph index order.
      return a.CodePoint != b.CodePoint ? a.CodePoint < b.CodePoint : a.GID < b.GID;
    });
  else
    std::stable_sort(FRows.begin(), FRows.end(), [](const TGlyphRow& a, const TGlyphRow& b) { return a.GID < b.GID; });
  TStringBuilderEx builder(kFlatListCapacity, FOpts.Delimiter, FOpts.Enclosure);
  // Bit n of Columns switches column n on: a value of 5 (binary 101) selects columns 0 and 2, the
  // glyph index and the character.
  auto hasColumn = [this](int aColumn) { return (FOpts.Columns >> aColumn & 1u) != 0; };
  if (FOpts.IncludeColumnNames) {
    builder.ResetEmit();
    for (int c = 0; c < kColumnCount; ++c)
      if (hasColumn(c)) builder.Emit(kGlyphPropertyColumnNames[c]);
    builder.Append("\r\n");
  }
  for (const TGlyphRow& row : FRows) {
    builder.ResetEmit();
    for (int c = 0; c < kColumnCount; ++c)
      if (hasColumn(c)) builder.Emit(ColumnValue(c, row));
    builder.Append("\r\n");
  }
  FText = std::move(builder.Text());
}

void TGlyphPropertiesTableExporter::BuildRanges() {
  FText.clear();
  if (FCodePoints.empty()) return;
  std::sort(FCodePoints.begin(), FCodePoints.end());
  // Duplicates have to go before the scan: in 65, 66, 66, 67 the second 66 is not end + 1 and
  // would split the range.
  FCodePoints.erase(std::unique(FCodePoints.begin(), FCodePoints.end()), FCodePoints.end());
  TStringBuilderEx builder(kRangesCapacity, U',', TExportFieldEnclosure::feNone);
  uint32_t start = FCodePoints.front(), end = start;
  // A range that starts at U+0000 is written like any other.
  auto flush = [&] {
    if (start == end)
      builder.Append(CodePointToStr(start));
    else
      builder.Append(CodePointToStr(start) + "\u2013" + CodePointToStr(end));
    builder.Append(", ");
  };
  // Extends the open range while values are consecutive and writes it out at a gap: 65, 66, 67, 70
  // gives one range from 65 to 67, then 70 alone.
  for (size_t i = 1; i < FCodePoints.size(); ++i) {
    if (FCodePoints[i] == end + 1) {
      end = FCodePoints[i];
      continue;
    }
    flush();
    start = end = FCodePoints[i];
  }
  // The loop writes a range only when a later one begins, so the last is still open here.
  flush();
  std::string& text = builder.Text();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) text.resize(text.size() - 2);
  FText = std::move(text);
}

void TGlyphPropertiesTableExporter::Finish() {
  // Checked before any text is built, so a missing path fails early.
  if (FOpts.FileFormat == TExportFileFormat::ffFile && FOpts.OutputPath.empty())
    throw EArgumentException("OutputPath is required for file export.");
  if (FOpts.FormatKind == TExportFormat::efCondensedRanges)
    BuildRanges();
  else
    BuildFlatList();
  if (FOpts.FileFormat == TExportFileFormat::ffClipboard) {
    if (!fToClipboard) throw EArgumentException("The clipboard is not available for the export.");
    fToClipboard(FText);
    return;
  }
  try {
    // Only the file gets the byte order mark; the clipboard text goes out without it.
    WriteFileReplacing(FOpts.OutputPath, std::string(kUtf8ByteOrderMark) + FText);
  } catch (const std::system_error& e) {
    throw EWriteError(Format("Cannot write the file \"%s\": %s", {FOpts.OutputPath, e.code().message()}));
  }
}

}  // namespace vf
