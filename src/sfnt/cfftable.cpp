#include "sfnt/cfftable.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/bulkmemory.h"
#include "foundation/parallel.h"
#include "outline/outlineelements.h"
#include "sfnt/cfffont.h"

namespace vf {

namespace {

// The outline holds paths alone, none of them invalid.
bool PathsOnly(const TOutlineElements& aElements) {
  for (int32_t e = 0; e < aElements.Count(); ++e)
    if (aElements[e]->AsComponent() || aElements[e]->IsInvalid()) return false;
  return true;
}

}  // namespace

// Builds pending outlines from the charstrings of a CFF font entry. While the
// table holds its font the source only points at it; when the table releases
// the font, the source takes it (and the bytes it reads in place) over.
class TCFFOutlineSource final : public TOutlineSource {
public:
  explicit TCFFOutlineSource(TCFFFontEntry* aFont) : fFont(aFont) {}
  void BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const override {
    TCFFCharStrings reader(fFont->fParent, fFont);
    std::vector<std::string> warnings;  // given when the font was read
    reader.fWarningSink = &warnings;
    fFont->GetGlyphOutlineWith(reader, aIndex, {}, aTarget);
  }
  void Adopt(std::unique_ptr<TCFFFont> aFont, std::unique_ptr<TMemoryStream> aBytes) {
    fOwnedFont = std::move(aFont);
    fOwnedBytes = std::move(aBytes);
  }

private:
  TCFFFontEntry* fFont;
  std::unique_ptr<TCFFFont> fOwnedFont;
  std::unique_ptr<TMemoryStream> fOwnedBytes;
};

TTableCFF::TTableCFF(const TTag& aTag) : TFontTable(aTag), fCFFFont(std::make_unique<TCFFFont>()) {
  if (aTag != TTag('C', 'F', 'F', ' '))
    RaiseFontExceptionFmt("Creating Fonttable %s with tag %s", {ClassName(), aTag.ToString()});
}

TTableCFF::~TTableCFF() {
  if (fOutlineSource) fOutlineSource->Adopt(std::move(fCFFFont), std::move(fLoadedBytes));
}

void TTableCFF::LoadFromStream(TStream& aStream) {
  if (fOutlineSource) {
    // Pending outlines still read the font loaded before.
    fOutlineSource->Adopt(std::move(fCFFFont), std::move(fLoadedBytes));
    fOutlineSource.reset();
    fCFFFont = std::make_unique<TCFFFont>();
  }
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
  // A run's outlines come from its thread's bulk memory, open while the run lasts.
  struct TScratch {
    TBulkMemoryScope Bulk;
    TCFFCharStrings Reader;
  };
  ParallelForRuns(aTargets.size(), kOutlineGlyphsPerRun,
                  [&] { return TScratch{{}, TCFFCharStrings(fFirstFont->fParent, fFirstFont)}; },
                  [&](TScratch& aScratch, size_t aBegin, size_t aEnd) {
    TCFFCharStrings& reader = aScratch.Reader;
    for (size_t g = aBegin; g < aEnd; ++g) {
      reader.fWarningSink = &reads[g].Warnings;
      try {
        fFirstFont->GetGlyphOutlineWith(reader, static_cast<int32_t>(g), aStandardEncoding, *aTargets[g]);
        reads[g].PathsOnly = PathsOnly(*aTargets[g]);
      } catch (const Exception&) {
        reads[g].Failed = true;
      }
    }
  }, 2);
  return reads;
}

std::vector<TTableCFF::TGlyphRead> TTableCFF::CheckGlyphOutlines(const TStandardEncodingGlyph& aStandardEncoding,
                                                                 int32_t aCount, double aAngle) const {
  if (!fFirstFont) RaiseFontException("The CFF table holds no font");
  std::vector<TGlyphRead> reads(static_cast<size_t>(std::max(0, aCount)));
  struct TScratch {
    TCFFCharStrings Reader;
    TOutlineElements Elements;
  };
  ParallelForRuns(reads.size(), kOutlineGlyphsPerRun,
                  [&] { return TScratch{TCFFCharStrings(fFirstFont->fParent, fFirstFont), TOutlineElements(nullptr)}; },
                  [&](TScratch& aScratch, size_t aBegin, size_t aEnd) {
    TCFFCharStrings& reader = aScratch.Reader;
    TOutlineElements& elements = aScratch.Elements;
    for (size_t g = aBegin; g < aEnd; ++g) {
      TGlyphRead& read = reads[g];
      reader.fWarningSink = &read.Warnings;
      elements.Clear();
      try {
        fFirstFont->GetGlyphOutlineWith(reader, static_cast<int32_t>(g), aStandardEncoding, elements);
      } catch (const Exception&) {
        read.Failed = true;
        continue;
      }
      read.PathsOnly = PathsOnly(elements);
      if (!read.PathsOnly) continue;
      const auto& contours = elements.OutlineContours();
      read.Facts.Contours = static_cast<int32_t>(contours.size());
      for (const TContour* c : contours) read.Facts.Points += c->Count();
      read.Facts.Boxes = TOutlineContours::CalcBoundings(contours, aAngle);
      read.Facts.Angle = aAngle;
    }
  }, 2);
  return reads;
}

TTableCFF::TGlyphRead TTableCFF::ReadGlyphOutline(const TStandardEncodingGlyph& aStandardEncoding, int32_t aIndex,
                                                  TOutlineElements& aTarget) const {
  if (!fFirstFont) RaiseFontException("The CFF table holds no font");
  TGlyphRead read;
  TCFFCharStrings reader(fFirstFont->fParent, fFirstFont);
  reader.fWarningSink = &read.Warnings;
  try {
    fFirstFont->GetGlyphOutlineWith(reader, aIndex, aStandardEncoding, aTarget);
    read.PathsOnly = PathsOnly(aTarget);
  } catch (const Exception&) {
    read.Failed = true;
  }
  read.Warnings.clear();
  return read;
}

std::shared_ptr<const TOutlineSource> TTableCFF::OutlineSource() {
  if (!fFirstFont) RaiseFontException("The CFF table holds no font");
  if (!fOutlineSource) fOutlineSource = std::make_shared<TCFFOutlineSource>(fFirstFont);
  return fOutlineSource;
}

void TTableCFF::ReleaseData() {
  fFirstFont = nullptr;
  if (fOutlineSource) {
    fOutlineSource->Adopt(std::move(fCFFFont), std::move(fLoadedBytes));
    fOutlineSource.reset();
  }
  fCFFFont = std::make_unique<TCFFFont>();
  fLoadedBytes.reset();
  fReleased = true;
}

void TTableCFF::PassOnWarning(const std::string& aText) const {
  if (fCFFFont) fCFFFont->Warning("%s", {aText});
}

}  // namespace vf
