// The font container's small stream forms: undo data of glyph, axis and
// master deletions, the glyph order, the glyph names and palette files.
#include <algorithm>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "font/univarsequences.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// InitGlyphReordering adds this to the glyph index, so the starting keys rise in glyph order:
// index 0 gets 0x3C17DEB4, index 1 gets 0x3C17DEB5.
constexpr int32_t kReorderIndexOffset = 0x3C17DEB4;
constexpr TAlphaColor kInitialPaletteColor = 0xFF0000FF;

// Raises EReadError, consuming nothing more, unless aCount entries of aSize
// bytes remain.
void NeedEntries(TStream& aStream, int64_t aCount, int64_t aSize) {
  // The negative test comes first because a negative product would pass the size test. The product
  // is 64-bit, so a huge 32-bit count cannot wrap; 3 entries of 8 bytes pass with exactly 24 bytes
  // left.
  if (aCount < 0 || aCount * aSize > aStream.Remaining()) TStream::RaiseReadError();
}

}  // namespace

// --- glyph deletion

void TFontContainer::SaveCharactersMarkedForDeletion(TStream& aStream) {
  const int64_t start = aStream.Position();
  // Holds the place of the count, which is known only after the loop and written over this zero.
  // The stream must therefore allow seeking back.
  WriteBigEndianInteger(aStream, 0);
  int32_t count = 0;
  for (int i = fCharacters->Count() - 1; i >= 0; --i) {
    const TCharacterContainer* c = fCharacters->Items(i);
    // Characters without a glyph are skipped. A marked glyph reached from two characters gives two
    // entries.
    if (!c->Glyph() || !c->Glyph()->States().Contains(TGlyphContainerState::gsStoreDataForUndo)) continue;
    WriteBigEndianInteger(aStream, static_cast<int32_t>(c->Codepoint()));
    WriteBigEndianInteger(aStream, c->Glyph()->GlyphIndex());
    ++count;
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(start);
  WriteBigEndianInteger(aStream, count);
  // Returns behind the last entry so that later writes append. Two entries make 4 + 2 * 8 = 20
  // bytes.
  aStream.SetPosition(end);
}

void TFontContainer::SaveOTLFMarkedForDeletion(TStream& aStream) { fFeatureSet->SaveToUndoStream(aStream); }

void TFontContainer::SaveUVSMarkedForDeletion(TStream& aStream) { fUniVarSequences->SaveMarkedToStream(aStream); }

void TFontContainer::LoadChararactersUndo(TStream& aStream) {
  const int64_t start = aStream.Position();
  const int32_t count = ReadBigEndianInteger(aStream);
  try {
    // Checked before the first entry is read, so a damaged count raises before any character is
    // added.
    NeedEntries(aStream, count, 8);
  } catch (const EReadError&) {
    aStream.SetPosition(start);
    throw;
  }
  std::vector<std::pair<int32_t, int32_t>> entries;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t codepoint = ReadBigEndianInteger(aStream);
    // The code point is read in its own statement above, since C++ does not fix the order in which
    // two reads inside one argument list would run.
    entries.emplace_back(codepoint, ReadBigEndianInteger(aStream));
  }
  // The indexes are those from the time of saving, so they fit only if the glyph order of that
  // time is in place again.
  for (const auto& [codepoint, glyphIndex] : entries) AddCharacter(codepoint, glyphIndex);
}

void TFontContainer::LoadKerningPairsUndo(TStream& aStream) { fFeatureSet->LoadFromUndoStream(aStream); }

void TFontContainer::LoadUVSUndo(TStream& aStream) { fUniVarSequences->LoadFromStream(aStream, true); }

// --- axis and master deletion

void TFontContainer::SaveToUndoStreamAxis(TStream& aStream) {
  // The four parts follow each other with no separator written here, so LoadFromUndoStreamAxis has
  // to read them in this same order.
  fFontMasters->SaveToUndoStreamAxis(aStream);
  fVarInstances->SaveToUndoStreamAxis(aStream);
  fStyleAttributes->StatAxisValues.SaveToUndoStreamAxis(aStream);
  fFeatureSet->Variations().SaveToUndoStreamAxis(aStream);
}

void TFontContainer::LoadFromUndoStreamAxis(TStream& aStream) {
  fFontMasters->LoadFromUndoStreamAxis(aStream);
  fVarInstances->LoadFromUndoStreamAxis(aStream);
  fStyleAttributes->StatAxisValues.LoadFromUndoStreamAxis(aStream);
  fFeatureSet->Variations().LoadFromUndoStreamAxis(aStream);
}

void TFontContainer::SaveToUndoStreamMasters(TStream& aStream) {
  // No glyph count or index is written here. Loading matches data to glyphs by position alone and
  // needs the same glyphs in the same order.
  for (const auto& g : fItems) g->Layers().SaveToUndoStreamMasters(aStream);
  fFeatureSet->SaveToUndoStreamMasters(aStream);
}

void TFontContainer::LoadFromUndoStreamMasters(TStream& aStream) {
  for (const auto& g : fItems) g->Layers().LoadFromUndoStreamMasters(aStream);
  fFeatureSet->LoadFromUndoStreamMasters(aStream);
}

// --- glyph order and names

void TFontContainer::SaveGlyphOrderToStream(TStream& aStream) {
  for (const auto& g : fItems) WriteInteger(aStream, g->GlyphIndex());
}

void TFontContainer::RestoreGlyphOrderFromStream(TStream& aStream) {
  // The stream carries no count, so the font's own is used. A short stream raises before any
  // reorder index changes.
  NeedEntries(aStream, Count(), 4);
  // Sets only the sort keys; the glyphs stay where they are in fItems.
  for (const auto& g : fItems) g->fGlyphReorderIndex = ReadInteger(aStream);
}

void TFontContainer::InitGlyphReordering() {
  for (const auto& g : fItems) g->fGlyphReorderIndex = g->GlyphIndex() + kReorderIndexOffset;
}

void TFontContainer::SaveGlyphNamesToStream(TStream& aStream) {
  for (const auto& g : fItems) WriteBigEndianUnicodeString(aStream, g->Name());
}

void TFontContainer::LoadGlyphNamesFromStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  std::vector<std::string> names;
  try {
    // Each name takes at least its two length bytes.
    NeedEntries(aStream, Count(), 2);
    // Reading can still fail midway, as the check above covers only the length bytes. Names are
    // collected first so that a failure renames no glyph.
    for (int i = 0; i < Count(); ++i) names.push_back(ReadBigEndianUnicodeString(aStream));
  } catch (const EReadError&) {
    aStream.SetPosition(start);
    throw;
  }
  InUpdate([&] {
    for (int i = 0; i < Count(); ++i) Items(i)->SetName(names[static_cast<size_t>(i)]);
  });
}

// --- palette files

void TFontContainer::SavePalettesToStream(TStream& aStream) { fPalettes->SaveToStream(aStream); }

void TFontContainer::LoadPalettesFromStream(TStream& aStream, int32_t aVersion) {
  // Loaded into a local list, so a read error or an empty file leaves the font's palettes and
  // selection untouched.
  TPalettesList palettes;
  palettes.LoadFromStream(aStream, aVersion > 1 ? 20 : 19);
  if (palettes.Count() == 0) throw EReadError("The palette file holds no palettes");
  fPalettes->Assign(palettes);
  // The old selection may not exist in the new list, so it restarts at the first palette, which
  // the check above guarantees.
  fColorPaletteIndex = 0;
  fColorPaletteEntryIndex = fPalettes->Items(0).FindClosestColor(kInitialPaletteColor);
}

// --- per-glyph colour data

void TFontContainer::SaveGlyphColorToStream(TStream& aStream) {
  for (const auto& g : fItems) g->SaveColorDataToStream(aStream);
}

void TFontContainer::LoadGlyphColorFromStream(TStream& aStream, int32_t aGlyphCount) {
  // With 300 stored glyphs and 250 in the font, 250 records are read and 50 stay unread in the
  // stream. With fewer stored, the remaining glyphs keep their data.
  for (int i = 0; i < std::min(aGlyphCount, Count()); ++i) Items(i)->LoadColorDataFromStream(aStream);
}

}  // namespace vf

namespace vf {

// --- per-glyph SVG colour documents

void TFontContainer::SaveGlyphColorSVGToStream(TStream& aStream) {
  for (const auto& g : fItems) g->ColorSVGDocumentToStreamEx(aStream);
}

void TFontContainer::LoadGlyphColorSVGFromStream(TStream& aStream, int32_t aGlyphCount) {
  // The count comes from the caller because SaveGlyphColorSVGToStream writes none; documents go to
  // glyphs by position.
  for (int i = 0; i < std::min(aGlyphCount, Count()); ++i) Items(i)->ColorSVGDocumentFromStreamEx(aStream);
}

}  // namespace vf
