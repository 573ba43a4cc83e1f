// The glyph-property export as the editor runs it: the controller's
// command with the shell's maker of the formats, the table of DejaVu Sans
// written as CSV and TSV (fields in double quotes, inner quotes doubled,
// UTF-8 with a byte-order mark) and read back by Python's csv module against
// fontTools' cmap and advances, and the clipboard text of the same table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "app/shellinterchangeformats.h"
#include "app/shelltest.h"
#include "foundation/codepointnotation.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "support/mapclipboard.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string ReadBytes(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(GlyphPropertyExport, TablesOfDejaVuSansMatchFontToolsCmapAndAdvances) {
  test::EnsureShellApplication();
  TMainThreadQueue::SetMainThread();
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TActionStatus status;
  manager->LoadFontFromFileEx(font, status);
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  std::unique_ptr<TInterchangeFormats> saved = SetInterchangeFormats(std::make_unique<TShellInterchangeFormats>());
  test::TMapClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
  const uint8_t notation = CurrentCodePointNotation();
  SetCurrentCodePointNotation(cpnDecimal);
  const std::string folder = ::testing::TempDir() + "glyphpropertyexport";
  std::filesystem::create_directories(folder);

  TExportOptions options;
  options.Scope = TExportScope::esEntireFont;
  options.Columns = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 8;  // index, code point, character, name, AW
  options.Enclosure = TExportFieldEnclosure::feDoubleQuote;
  options.FileFormat = TExportFileFormat::ffFile;
  for (const auto& [delimiter, name, peer] : {std::tuple{U',', "table.csv", ","}, std::tuple{U'\t', "table.tsv", "tab"}}) {
    options.Delimiter = delimiter;
    options.OutputPath = folder + "/" + name;
    TTrueTypeFontManager::SetExportGlyphPropertiesDialog([&options](TExportOptions& aOptions) {
      aOptions = options;
      return true;
    });
    ASSERT_TRUE(manager->ExportGlyphProperties());
    const test::TProcessResult judged = test::CheckGlyphPropertyTable(font, options.OutputPath, peer);
    EXPECT_EQ(judged.ExitCode, 0) << name << "\n" << judged.Output << judged.Errors;
  }
  // The clipboard gets the same text, without the byte-order mark.
  options.FileFormat = TExportFileFormat::ffClipboard;
  TTrueTypeFontManager::SetExportGlyphPropertiesDialog([&options](TExportOptions& aOptions) {
    aOptions = options;
    return true;
  });
  ASSERT_TRUE(manager->ExportGlyphProperties());
  EXPECT_EQ("\xEF\xBB\xBF" + clipboard.Data("text/plain"), ReadBytes(folder + "/table.tsv"));

  TTrueTypeFontManager::SetExportGlyphPropertiesDialog({});
  TTrueTypeFontManager::SetClipboard(nullptr);
  SetCurrentCodePointNotation(notation);
  SetInterchangeFormats(std::move(saved));
}

}  // namespace
}  // namespace vf
