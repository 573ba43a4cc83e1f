#include "sfnt/cfftable.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/bulkmemory.h"
#include "foundation/parallel.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"

namespace vf {

TTableCFF::TTableCFF(const TTag& aTag) : TFontTable(aTag), fCFFFont(std::make_unique<TCFFFont>()) {
  if (aTag != TTag('C', 'F', 'F', ' '))
    RaiseFontExceptionFmt("Creating Fonttable %s with tag %s", {ClassName(), aTag.ToString()});
}

TTableCFF::~TTableCFF() = default;

void TTableCFF::LoadFromStream(TStream& aStream) {
  fFirstFont = nullptr;
  fLoadedBytes.reset();
  fReleased = false;
  // The table's bytes are read once: the font reads its INDEXes in place
  // in the bytes kept for writing the table back unchanged.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, aStream.Remaining())));
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  auto loaded = std::make_unique<TMemoryStream>(std::move(bytes));
  fCFFFont->fUnitsPerEm = fUnitsPerEm;
  fCFFFont->LoadFromBytes(loaded->Memory(), loaded->Size(), true);
  if (fCFFFont->Count() > 0) fFirstFont = &fCFFFont->GetItem(0);
  fLoadedBytes = std::move(loaded);
}

void TTableCFF::SaveToStream(TStream& aStream) const {
  if (fReleased) RaiseFontException("The CFF table's data was released after the glyphs were read");
  if (fCFFFont->fGlyphSource || !fLoadedBytes) {
    // The font lays itself out in memory of its own and writes that once.
    fCFFFont->SaveToStream(aStream);
  } else {
    aStream.WriteBuffer(fLoadedBytes->Memory(), static_cast<size_t>(fLoadedBytes->Size()));
  }
}

bool TTableCFF::IsEmpty() const { return fCFFFont->Count() == 0; }

int32_t TTableCFF::GetGlyphCount() const { return fFirstFont ? fFirstFont->GetGlyphCount() : 0; }

std::string TTableCFF::GetGlyphName(int32_t aIndex) const {
  if (!fFirstFont || aIndex < 0 || aIndex >= fFirstFont->fCharSet->Count()) return {};
  return fFirstFont->fCharSet->GetGlyphName(aIndex);
}

void TTableCFF::GetGlyphOutlines(int32_t aIndex, const TStandardEncodingGlyph& aStandardEncoding,
                                 TOutlineElements& aTarget) const {
  if (!fFirstFont) RaiseFontException("The CFF table holds no font");
  fFirstFont->GetGlyphOutline(aIndex, aStandardEncoding, aTarget);
}

std::vector<TTableCFF::TGlyphRead> TTableCFF::ReadGlyphOutlines(const TStandardEncodingGlyph& aStandardEncoding,
                                                                const std::vector<TOutlineElements*>& aTargets) const {
  if (!fFirstFont) RaiseFontException("The CFF table holds no font");
  std::vector<TGlyphRead> reads(aTargets.size());
  constexpr size_t kGlyphsPerRun = 256;
  ParallelFor((aTargets.size() + kGlyphsPerRun - 1) / kGlyphsPerRun, [&](size_t aRun) {
    const TBulkMemoryScope bulk;
    TCFFCharStrings reader(fFirstFont->fParent, fFirstFont);
    const size_t last = std::min(aTargets.size(), (aRun + 1) * kGlyphsPerRun);
    for (size_t g = aRun * kGlyphsPerRun; g < last; ++g) {
      reader.fWarningSink = &reads[g].Warnings;
      try {
        fFirstFont->GetGlyphOutlineWith(reader, static_cast<int32_t>(g), aStandardEncoding, *aTargets[g]);
        const TOutlineElements& elements = *aTargets[g];
        bool pathsOnly = true;
        for (int32_t e = 0; pathsOnly && e < elements.Count(); ++e)
          pathsOnly = !elements[e]->AsComponent() && !elements[e]->IsInvalid();
        reads[g].PathsOnly = pathsOnly;
      } catch (const Exception&) {
        reads[g].Failed = true;
      }
    }
  }, 2);
  return reads;
}

void TTableCFF::ReleaseData() {
  fFirstFont = nullptr;
  fCFFFont = std::make_unique<TCFFFont>();
  fLoadedBytes.reset();
  fReleased = true;
}

void TTableCFF::PassOnWarning(const std::string& aText) const {
  if (fCFFFont) fCFFFont->Warning("%s", {aText});
}

}  // namespace vf
