/*
 * Holds the change notification and the stream form of the metrics display settings. A setter that
 * gets the present value returns early, so the handler runs only when something differs, while
 * Assign copies the whole state and notifies once. The load method reads in the order the save
 * method writes, guided by the leading version.
 */
#include "project/metricssettings.h"

#include "fontdata/streamprimitives.h"

namespace vf {

void TMetricsSettings::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TMetricsSettings::SetLocked(bool aValue) {
  if (fLocked == aValue) return;
  fLocked = aValue;
  Changed();
}

void TMetricsSettings::SetVisible(bool aValue) {
  if (fVisible == aValue) return;
  fVisible = aValue;
  Changed();
}

void TMetricsSettings::SetLines(TMetricReferenceLines aValue) {
  if (fLines == aValue) return;
  fLines = aValue;
  Changed();
}

void TMetricsSettings::SetLineColor(TColor aValue) {
  if (fLineColor == aValue) return;
  fLineColor = aValue;
  Changed();
}

void TMetricsSettings::SetLineStyle(int32_t aValue) {
  if (fLineStyle == aValue) return;
  fLineStyle = aValue;
  Changed();
}

// The handler stays with its object and is not copied.
void TMetricsSettings::Assign(const TMetricsSettings& aSettings) {
  fLocked = aSettings.fLocked;
  fVisible = aSettings.fVisible;
  fLines = aSettings.fLines;
  fLineColor = aSettings.fLineColor;
  fLineStyle = aSettings.fLineStyle;
  Changed();
}

void TMetricsSettings::SaveToStream(TStream& aStream) const {
  WriteCardinal(aStream, cStreamVersion);
  WriteBoolean(aStream, fVisible);
  WriteWord(aStream, static_cast<uint16_t>(fLines.Bits()));
  WriteCardinal(aStream, fLineColor);
  WriteInteger(aStream, fLineStyle);
  // Written last, so the fields before it keep their places in both versions.
  WriteBoolean(aStream, fLocked);
}

void TMetricsSettings::LoadFromStream(TStream& aStream) {
  const uint32_t version = ReadCardinal(aStream);
  if (version == 0) return;
  fVisible = ReadBoolean(aStream);
  fLines = TMetricReferenceLines::FromBits(ReadWord(aStream));
  fLineColor = ReadCardinal(aStream);
  fLineStyle = ReadInteger(aStream);
  // With another version the lock keeps its present value.
  if (version == 2) fLocked = ReadBoolean(aStream);
}

}  // namespace vf
