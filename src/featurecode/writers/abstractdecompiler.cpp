/*
 * Writes a feature set, or one lookup, as source text, leaving the syntax to overridable writing
 * steps. Text gathers in one output buffer, and line breaks are held back as pending flags until
 * the next line begins. A lookup is either written whole by its direct step or taken subtable by
 * subtable, with the lookup kind choosing the writer.
 */
#include "featurecode/writers/abstractdecompiler.h"

#include "font/fontcontainer.h"
#include "fontdata/fontreferencetables.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "layout/featuresetlookup.h"
#include "layout/featuresetlookupsub.h"

namespace vf {

TAbstractOpenTypeDecompiler::TAbstractOpenTypeDecompiler(TOpenTypeFeatureSet* aFeatureSet,
                                                         const std::string& aFontName, const std::string& aCopyright)
    : fFeatureSet(aFeatureSet), fFontName(aFontName), fCopyright(aCopyright) {}

void TAbstractOpenTypeDecompiler::SetIndentChar(char aValue) {
  fIndentChar = aValue;
  RebuildIndent();
}

void TAbstractOpenTypeDecompiler::SetIndentSize(int aValue) {
  // A negative size counts as zero. The indent text is kept ready made, so each change of
  // character, size or depth must rebuild it.
  fIndentSize = aValue < 0 ? 0 : aValue;
  RebuildIndent();
}

std::string TAbstractOpenTypeDecompiler::DecompileAll() {
  fDecompilerMode = TDecompilerMode::dmFeatureSet;
  // Emptied first so that a repeated call does not return the earlier text again.
  fOutput.clear();
  WriteFeatureSet();
  return fOutput;
}

std::string TAbstractOpenTypeDecompiler::DecompileLookup(TAbstractFeatureSetLookup& aLookup) {
  fDecompilerMode = TDecompilerMode::dmLookup;
  return WriteLookup(aLookup);
}

// Settles the breaks owed before writing the indent. With both flags set two breaks go out: one
// ends the previous line, the other leaves an empty line. With only the end-of-line flag set, the
// new line follows directly.
void TAbstractOpenTypeDecompiler::BeginLine() {
  if (fPendingEmptyLine) {
    fPendingEmptyLine = false;
    fOutput.append("\r\n");
  }
  if (fPendingEndLine) {
    fPendingEndLine = false;
    fOutput.append("\r\n");
  }
  fOutput.append(fIndent);
}

void TAbstractOpenTypeDecompiler::WriteBlankLine() {
  // Drops a blank line that is still pending, so that it does not add to the one written here.
  CancelEmptyLine();
  BeginLine();
  EndLine();
}

void TAbstractOpenTypeDecompiler::WriteLanguageComment(int32_t aLanguageID) {
  Write(" # ");
  Write(LcidToLocaleName(aLanguageID));
}

void TAbstractOpenTypeDecompiler::Indent() {
  ++fIndentCount;
  RebuildIndent();
}

void TAbstractOpenTypeDecompiler::Unindent() {
  // Depth stops at zero, so a surplus call does no harm to later indenting.
  if (fIndentCount > 0) --fIndentCount;
  RebuildIndent();
}

void TAbstractOpenTypeDecompiler::AddWarning(const std::string& aText) {
  fWarnings.append(aText);
  fWarnings.push_back('\n');
}

// The layout font's own anchors take precedence over those of the font container. The result is
// nullptr when neither source exists, so callers must test it.
TGlyphAnchors* TAbstractOpenTypeDecompiler::FeatureSetAnchors() const {
  if (!fFeatureSet) return nullptr;
  if (fFeatureSet->fLayoutFont)
    if (TGlyphAnchors* own = fFeatureSet->fLayoutFont->GlyphAnchors()) return own;
  return fFeatureSet->fFontContainer ? &fFeatureSet->fFontContainer->GlyphAnchors() : nullptr;
}

std::string TAbstractOpenTypeDecompiler::WriteLookup(TAbstractFeatureSetLookup& aLookup) {
  BeginLookup(aLookup);
  // A true result means the lookup is already written in full, so its subtables are skipped;
  // EndLookup still runs to close what BeginLookup opened.
  if (!WriteLookupDirect(aLookup)) {
    TFeatureSetLookupSubList& subTables = aLookup.SubTables();
    for (int i = 0; i < subTables.Count(); ++i) {
      TAbstractFeatureSetLookupSub& subTable = *subTables[i];
      BeginSubTable(aLookup, subTable, i);
      // The kind belongs to the lookup, so all its subtables go to the same writer. The three mark
      // attachment kinds share one, as do plain and chained contexts within positioning and within
      // substitution.
      switch (aLookup.GetLookupKind()) {
        case TLookupKind::lkSingleAdjustment: WriteSinglePos(subTable, i); break;
        case TLookupKind::lkPairAdjustment: WritePairPos(subTable, i); break;
        case TLookupKind::lkMarkToBase:
        case TLookupKind::lkMarkToMark:
        case TLookupKind::lkMarkToLigature: WriteMarkPos(subTable, i); break;
        case TLookupKind::lkChainedContextPositioning:
        case TLookupKind::lkContextPositioning: WriteContextPos(subTable, i); break;
        case TLookupKind::lkCursiveAttachment: WriteCursivePos(subTable, i); break;
        case TLookupKind::lkSingleSubstitution: WriteSingleSubst(subTable, i); break;
        case TLookupKind::lkMultipleSubstitution: WriteMultipleSubst(subTable, i); break;
        case TLookupKind::lkAlternate: WriteAlternateSubst(subTable, i); break;
        case TLookupKind::lkLigature: WriteLigatureSubst(subTable, i); break;
        case TLookupKind::lkChainingContext:
        case TLookupKind::lkContext: WriteContextSubst(subTable, i); break;
        case TLookupKind::lkReverseChainingContext: WriteReverseSubst(subTable, i); break;
        // Any other kind writes no body, yet its subtable is still opened and closed.
        default: break;
      }
      EndSubTable(aLookup, subTable, i);
    }
  }
  EndLookup(aLookup);
  // This is the whole buffer, including whatever was written before this lookup.
  return fOutput;
}

}  // namespace vf
