// TGridSettings: the grid of the glyph editor. Stream form: u32 version (3),
// u8 visible, u32 line style, u32 line colour, u32 minimum distance in font
// units, u32 minimum distance in pixels, u8 snap to grid (versions 2 and 3),
// u8 slanted (version 3); versions 1 to 3 are read.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/colorhelpers.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TGridSettings;
using TOnGridSettingsChanged = std::function<void(TGridSettings& aSettings)>;

class TGridSettings : public TObjectEx {
public:
  static constexpr uint32_t cStreamVersion = 3;

  std::string ClassName() const override { return "TGridSettings"; }

  TColor LineColor() const { return fLineColor; }
  // 0 solid, 1 dots.
  int32_t LineStyle() const { return fLineStyle; }
  // Vertical grid lines follow the italic angle.
  bool Slanted() const { return fSlanted; }
  // Minimum distance between grid points in screen pixels and in font units.
  int32_t MinGridPixel() const { return fMinGridPixel; }
  int32_t MinGridUnits() const { return fMinGridUnits; }
  bool SnapToGrid() const { return fSnapToGrid; }
  bool Visible() const { return fVisible; }
  void SetLineColor(TColor aValue);
  void SetLineStyle(int32_t aValue);
  void SetSlanted(bool aValue);
  void SetMinGridPixel(int32_t aValue);
  void SetMinGridUnits(int32_t aValue);
  void SetSnapToGrid(bool aValue);
  void SetVisible(bool aValue);
  const TOnGridSettingsChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TOnGridSettingsChanged aHandler) { fOnChange = std::move(aHandler); }

  void Assign(const TGridSettings& aSettings);
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);

private:
  void Changed();
  template <class T>
  void Set(T& aField, T aValue) {
    if (aField == aValue) return;
    aField = aValue;
    Changed();
  }

  TColor fLineColor = 16754342;
  int32_t fLineStyle = 0;
  bool fSlanted = false;
  int32_t fMinGridPixel = 16;
  int32_t fMinGridUnits = 100;
  bool fSnapToGrid = false;
  TOnGridSettingsChanged fOnChange;
  bool fVisible = false;
};

}  // namespace vf
