#include "app/shellinterchangeformats.h"

#include "interchange/tables/glyphpropertiestable.h"
#include "project/clipboardaccess.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// The table text as the clipboard's plain text.
void PutTextOnClipboard(const std::string& aText) {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  if (!clipboard || !clipboard->Open()) throw EWriteError("The clipboard cannot be opened.");
  clipboard->Clear();
  clipboard->SetData(kMimeText, aText);
  clipboard->Close();
}

}  // namespace

std::unique_ptr<TGlyphPropertiesExporter> TShellInterchangeFormats::NewGlyphPropertiesExporter(
    const TExportOptions& aOptions, TBlockNameFunc aBlockOf, TScriptNameFunc aScriptOf) {
  return std::make_unique<TGlyphPropertiesTableExporter>(aOptions, std::move(aBlockOf), std::move(aScriptOf),
                                                         &PutTextOnClipboard);
}

void UseShellInterchangeFormats() { SetInterchangeFormats(std::make_unique<TShellInterchangeFormats>()); }

}  // namespace vf
