/*
 * Holds anchor display state and reports edits to a single handler. Setters return early on an
 * equal value, so a handler that writes the same value back does not recurse. Assign notifies
 * without comparing, while loading replaces the fields silently.
 */
#include "project/anchorsettings.h"

#include "fontdata/streamprimitives.h"

namespace vf {

void TAnchorSettings::Changed() {
  // Calling an empty std::function throws, so without a handler the change goes unreported.
  if (fOnChange) fOnChange(*this);
}

void TAnchorSettings::SetColor(TColor aValue) {
  if (fColor == aValue) return;
  fColor = aValue;
  Changed();
}

void TAnchorSettings::SetLocked(bool aValue) {
  if (fLocked == aValue) return;
  fLocked = aValue;
  Changed();
}

void TAnchorSettings::SetVisible(bool aValue) {
  if (fVisible == aValue) return;
  fVisible = aValue;
  Changed();
}

void TAnchorSettings::Assign(const TAnchorSettings& aSettings) {
  fColor = aSettings.fColor;
  fLocked = aSettings.fLocked;
  fVisible = aSettings.fVisible;
  Changed();
}

void TAnchorSettings::SaveToStream(TStream& aStream) const {
  WriteCardinal(aStream, cStreamVersion);
  WriteCardinal(aStream, fColor);
  WriteBoolean(aStream, fLocked);
  WriteBoolean(aStream, fVisible);
}

void TAnchorSettings::LoadFromStream(TStream& aStream) {
  if (ReadCardinal(aStream) != 1) return;
  fColor = ReadCardinal(aStream);
  fLocked = ReadBoolean(aStream);
  fVisible = ReadBoolean(aStream);
}

}  // namespace vf
