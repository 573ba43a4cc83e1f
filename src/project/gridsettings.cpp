/*
 * Holds the grid settings' change reporting and their stream form. The setters go through Set,
 * which calls the handler only for a value that differs, while Assign copies the fields directly
 * and reports once, even when nothing differs. Loading raises no change, so its caller has to
 * refresh whatever depends on the settings.
 */
#include "project/gridsettings.h"

#include "fontdata/streamprimitives.h"

namespace vf {

void TGridSettings::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TGridSettings::SetLineColor(TColor aValue) { Set(fLineColor, aValue); }
void TGridSettings::SetLineStyle(int32_t aValue) { Set(fLineStyle, aValue); }
void TGridSettings::SetSlanted(bool aValue) { Set(fSlanted, aValue); }
void TGridSettings::SetMinGridPixel(int32_t aValue) { Set(fMinGridPixel, aValue); }
void TGridSettings::SetMinGridUnits(int32_t aValue) { Set(fMinGridUnits, aValue); }
void TGridSettings::SetSnapToGrid(bool aValue) { Set(fSnapToGrid, aValue); }
void TGridSettings::SetVisible(bool aValue) { Set(fVisible, aValue); }

// The handler is not copied; the target keeps its own.
void TGridSettings::Assign(const TGridSettings& aSettings) {
  fLineColor = aSettings.fLineColor;
  fLineStyle = aSettings.fLineStyle;
  fSlanted = aSettings.fSlanted;
  fMinGridPixel = aSettings.fMinGridPixel;
  fMinGridUnits = aSettings.fMinGridUnits;
  fSnapToGrid = aSettings.fSnapToGrid;
  fVisible = aSettings.fVisible;
  Changed();
}

void TGridSettings::SaveToStream(TStream& aStream) const {
  // The field order is the format: LoadFromStream reads it back in the same sequence.
  WriteCardinal(aStream, cStreamVersion);
  WriteBoolean(aStream, fVisible);
  WriteInteger(aStream, fLineStyle);
  WriteCardinal(aStream, fLineColor);
  WriteInteger(aStream, fMinGridUnits);
  WriteInteger(aStream, fMinGridPixel);
  WriteBoolean(aStream, fSnapToGrid);
  WriteBoolean(aStream, fSlanted);
}

void TGridSettings::LoadFromStream(TStream& aStream) {
  const uint32_t version = ReadCardinal(aStream);
  // An unknown version leaves the fields as they were.
  if (version < 1 || version > 3) {
    LogError("Unsupported version \"%d\" for GridSettings detected", {version});
    return;
  }
  fVisible = ReadBoolean(aStream);
  fLineStyle = ReadInteger(aStream);
  fLineColor = ReadCardinal(aStream);
  fMinGridUnits = ReadInteger(aStream);
  fMinGridPixel = ReadInteger(aStream);
  // Older streams end earlier; a version 1 stream leaves fSnapToGrid and fSlanted at their current
  // values.
  if (version >= 2) fSnapToGrid = ReadBoolean(aStream);
  if (version >= 3) fSlanted = ReadBoolean(aStream);
}

}  // namespace vf
