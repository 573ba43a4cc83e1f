// TMetricsSettings: which metrics and reference lines the glyph editor shows,
// in which colour and style. Stream form: u32 version (2), u8 visible, u16
// lines (bit n = member n), u32 line colour, u32 line style, u8 locked
// (version 2 only); versions above 0 read the four fields after the version.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/colorhelpers.h"
#include "foundation/enumset.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

enum class TMetricReferenceLine : uint8_t {
  mrlBaseLine, mrlCapHeight, mrlLeftSideBearing, mrlRightSideBearing, mrlTypoAscender, mrlTypoDescender,
  mrlWinAscent, mrlWinDescent, mrlXHeight, mrlYAxis, mrlTopSideBearing, mrlBottomSideBearing
};
// Stored in 16 bits.
using TMetricReferenceLines = TSet<TMetricReferenceLine>;

class TMetricsSettings;
using TOnMetricsSettingsChange = std::function<void(TMetricsSettings& aSettings)>;

class TMetricsSettings : public TObjectEx {
public:
  static constexpr uint32_t cStreamVersion = 2;
  // Every line but the typographic ascender and descender.
  static constexpr uint16_t cDefaultLines = 4047;
  // Line styles: 0 solid, 1 dots, 2 dash-dot-dot.
  static constexpr int32_t cDefaultLineStyle = 1;

  std::string ClassName() const override { return "TMetricsSettings"; }

  bool Locked() const { return fLocked; }
  bool Visible() const { return fVisible; }
  TMetricReferenceLines Lines() const { return fLines; }
  TColor LineColor() const { return fLineColor; }
  int32_t LineStyle() const { return fLineStyle; }
  void SetLocked(bool aValue);
  void SetVisible(bool aValue);
  void SetLines(TMetricReferenceLines aValue);
  void SetLineColor(TColor aValue);
  void SetLineStyle(int32_t aValue);
  const TOnMetricsSettingsChange& OnChange() const { return fOnChange; }
  void SetOnChange(TOnMetricsSettingsChange aHandler) { fOnChange = std::move(aHandler); }

  void Assign(const TMetricsSettings& aSettings);
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);

private:
  void Changed();

  bool fLocked = false;
  bool fVisible = true;
  TMetricReferenceLines fLines = TMetricReferenceLines::FromBits(cDefaultLines);
  TColor fLineColor = 155871;
  int32_t fLineStyle = cDefaultLineStyle;
  TOnMetricsSettingsChange fOnChange;
};

}  // namespace vf
