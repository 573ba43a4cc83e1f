// TGlyphPropertiesTableExporter: the glyph-property table. It takes the
// glyphs it is given one by one and writes either a delimited table with one
// row per code point (the chosen columns in the dialog's order, each field
// optionally enclosed in quotes with inner quotes doubled, every line ending
// in CR LF) or one line of condensed code-point ranges ("0041–005A, 0061").
// The text goes to the clipboard (through the function it is given) or to a
// file as UTF-8 with a byte-order mark, replacing a file of the same name.
//
// Work and memory are linear in the glyphs' code points and the text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "interchange/interchangeformats.h"

namespace vf {

// Options the export cannot run with (file output without a file).
class EArgumentException : public Exception { using Exception::Exception; };

// Puts text on the clipboard.
using TClipboardTextFunc = std::function<void(const std::string& aText)>;

// The column names (also the header texts), in bit order.
inline constexpr const char* kGlyphPropertyColumnNames[9] = {
    "Glyph index", "Code-point", "Character", "Glyph name", "Unicode block", "Script", "LSB", "RSB", "AW"};

// Private use areas: U+E000..U+F8FF, U+F0000..U+FFFFD, U+100000..U+10FFFD.
bool IsPrivateUse(char32_t aCodePoint);

class TGlyphPropertiesTableExporter : public TGlyphPropertiesExporter {
public:
  struct TGlyphRow {
    int32_t GID = 0;
    int32_t CodePoint = -1;  // -1: the glyph has no code point
    std::string GlyphName;
    std::string BlockName;
    std::string ScriptName;
    int32_t LSB = 0;
    int32_t RSB = 0;
    int32_t AW = 0;
  };

  // The field builder of one table: fields of a line separated by the
  // delimiter and enclosed as the options say.
  class TStringBuilderEx {
  public:
    TStringBuilderEx(size_t aCapacity, char32_t aDelimiter, TExportFieldEnclosure aEnclosure);
    void ResetEmit() { fEmitCounter = 0; }
    void Emit(const std::string& aField);
    void Append(const std::string& aText) { fText += aText; }
    const std::string& Text() const { return fText; }
    std::string& Text() { return fText; }
    static std::string EncloseField(const std::string& aField, TExportFieldEnclosure aEnclosure);

  private:
    std::string fText;
    std::string fDelimiter;
    TExportFieldEnclosure fEnclosure;
    int fEmitCounter = 0;
  };

  // aToClipboard receives the text of a clipboard export; without it such an
  // export raises EArgumentException.
  TGlyphPropertiesTableExporter(const TExportOptions& aOpts, TBlockNameFunc aBlockOf, TScriptNameFunc aScriptOf,
                                TClipboardTextFunc aToClipboard = {});

  void ConsiderGlyph(TGlyphContainer& aGlyph) override;
  // Builds the text and delivers it. File output: "OutputPath is required
  // for file export." without a path; a file that cannot be written raises
  // EWriteError naming it, and the previous file stays.
  void Finish() override;
  const std::string& AsText() const { return FText; }

  TBlockNameFunc FBlockOf;
  TScriptNameFunc FScriptOf;

private:
  void BuildFlatList();
  void BuildRanges();
  // The field of column aColumn for the row; raises EConvertError for a
  // code point that is no character.
  std::string ColumnValue(int aColumn, const TGlyphRow& aRow) const;

  TExportOptions FOpts;
  std::vector<TGlyphRow> FRows;
  std::vector<uint32_t> FCodePoints;
  std::string FText;
  TClipboardTextFunc fToClipboard;
};

}  // namespace vf
