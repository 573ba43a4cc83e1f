/*
 * Implements the overrides that reach the clipboard, the image reader and the tracing dialog.
 * Image failures come in as EImageFileError and go out as FontException with the same message.
 * UseShellInterchangeFormats installs the class as the maker in use.
 */
#include "app/shellinterchangeformats.h"

#include <QApplication>

#include "app/convertbitmaptocontoursform.h"
#include "fontdata/fontdatatypes.h"
#include "interchange/tables/glyphpropertiestable.h"
#include "platform/qt/imagefiles.h"
#include "project/clipboardaccess.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// The table text as the clipboard's plain text.
void PutTextOnClipboard(const std::string& aText) {
  // There may be no clipboard at all, which is reported like one that fails to open. Close comes
  // last because it ends the write that Clear began.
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

void TShellInterchangeFormats::LoadImageFileToBitmap(TBitmap& aBitmap, const std::string& aFileName) {
  try {
    // The vf:: prefix picks the free function; without it the name would find this method, which
    // would call itself.
    vf::LoadImageFileToBitmap(aBitmap, aFileName);
  } catch (const EImageFileError& e) {
    throw FontException(e.what());
  }
}

bool TShellInterchangeFormats::ExecuteImageTracingDialog(const std::string& aFileName,
                                                         TImageTracingChoices& aChoices) {
  TConvertBitmapToContoursForm form(QApplication::activeWindow());
  try {
    form.SetFilename(aFileName);
  } catch (const EImageFileError& e) {
    throw FontException(e.what());
  }
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  // Finalize runs before the choices are read. After Cancel aChoices keeps what the caller passed.
  aChoices = form.Choices();
  return true;
}

void UseShellInterchangeFormats() { SetInterchangeFormats(std::make_unique<TShellInterchangeFormats>()); }

}  // namespace vf
