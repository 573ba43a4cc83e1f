#include "sfnt/cfftable.h"

#include "fontdata/streamprimitives.h"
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
  const int64_t start = aStream.Position();
  fCFFFont->fUnitsPerEm = fUnitsPerEm;
  fCFFFont->LoadFromStream(aStream);
  if (fCFFFont->Count() > 0) fFirstFont = &fCFFFont->GetItem(0);
  fLoadedBytes = std::make_unique<TMemoryStream>();
  aStream.SetPosition(start);
  fLoadedBytes->CopyFrom(aStream, aStream.Remaining());
}

void TTableCFF::SaveToStream(TStream& aStream) const {
  if (fCFFFont->fGlyphSource || !fLoadedBytes) {
    TMemoryStream out;
    fCFFFont->SaveToStream(out);
    aStream.WriteBuffer(out.Memory(), static_cast<size_t>(out.Size()));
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

}  // namespace vf
