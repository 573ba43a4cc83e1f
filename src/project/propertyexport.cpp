// The glyph-property export: the glyphs of the chosen scope go, in glyph
// order, to the exporter, which writes the table.
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodereferencedata.h"
#include "interchange/interchangeformats.h"
#include "layout/unicodescripts.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// The static is built on first use and returned by reference, so the setter replaces the one
// callback that every manager then reads.
TExportGlyphPropertiesDialog& ExportPropertiesDialogSlot() {
  static TExportGlyphPropertiesDialog dialog;
  return dialog;
}

// A glyph marked eoAll passes for either target; one marked eoWeb alone passes for web and is left
// out of a desktop export.
bool MarkedForExport(const TGlyphContainer& aGlyph, TGlyphExportOption aOutput) {
  const TGlyphExportOptions options = aGlyph.ExportOptions();
  return options.Contains(TGlyphExportOption::eoAll) || options.Contains(aOutput);
}

}  // namespace

void TTrueTypeFontManager::SetExportGlyphPropertiesDialog(TExportGlyphPropertiesDialog aDialog) {
  ExportPropertiesDialogSlot() = std::move(aDialog);
}

std::string TTrueTypeFontManager::GlyphPropertiesBlockName(char32_t aCodePoint) {
  const TUnicodeBlock* block = UnicodeBlocks().GetUnicodeBlock(static_cast<int64_t>(aCodePoint));
  return block ? block->BlockName : std::string();
}

// Tag 0 and tags that IsKnownScriptTag rejects give an empty name, so ScriptTagToName is asked
// about known tags only.
std::string TTrueTypeFontManager::GlyphPropertiesScriptName(char32_t aCodePoint) {
  const uint32_t tag = UnicodeScripts().GetScript(static_cast<int32_t>(aCodePoint));
  return tag != 0 && IsKnownScriptTag(tag) ? ScriptTagToName(tag) : std::string();
}

// Returns false when no dialog is installed, when the dialog declines or when no exporter can be
// made; true means Finish has run. The dialog fills the options, so it must run before the
// exporter is created.
bool TTrueTypeFontManager::ExportGlyphProperties() {
  const TExportGlyphPropertiesDialog& dialog = ExportPropertiesDialogSlot();
  TExportOptions options;
  if (!dialog || !dialog(options)) return false;
  std::unique_ptr<TGlyphPropertiesExporter> exporter;
  // Only the creation is guarded: an exception from ConsiderGlyph or Finish goes on to the caller.
  try {
    exporter = InterchangeFormats().NewGlyphPropertiesExporter(options, &GlyphPropertiesBlockName,
                                                               &GlyphPropertiesScriptName);
  } catch (const EInterchangeNotAvailable& e) {
    if (FontDocumentHooks().fShowError) FontDocumentHooks().fShowError(e.what());
    return false;
  }
  TFontContainer& font = *fFontContainer;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    bool consider = true;
    // consider starts as true, so esEntireFont needs no test. The selection is asked by glyph
    // index, the export marks by glyph.
    switch (options.Scope) {
      case TExportScope::esSelection: consider = fSelectedGlyphList->GetSelected(g); break;
      case TExportScope::esMarkedForExportDesktop:
        consider = MarkedForExport(glyph, TGlyphExportOption::eoDesktop);
        break;
      case TExportScope::esMarkedForExportWeb: consider = MarkedForExport(glyph, TGlyphExportOption::eoWeb); break;
      case TExportScope::esEntireFont: break;
    }
    if (consider) exporter->ConsiderGlyph(glyph);
  }
  // Runs once after the last glyph, even when the scope matched none.
  exporter->Finish();
  return true;
}

}  // namespace vf
