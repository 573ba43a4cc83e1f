// TAnchorSettings: how the glyph editor shows anchors. Stream form: u32
// version (1), u32 colour, u8 locked, u8 visible; another version is read
// as nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/colorhelpers.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;
class TAnchorSettings;
using TOnAnchorSettingsChanged = std::function<void(TAnchorSettings& aSettings)>;

class TAnchorSettings : public TObjectEx {
public:
  static constexpr uint32_t cStreamVersion = 1;

  std::string ClassName() const override { return "TAnchorSettings"; }

  TColor Color() const { return fColor; }
  bool Locked() const { return fLocked; }
  bool Visible() const { return fVisible; }
  void SetColor(TColor aValue);
  void SetLocked(bool aValue);
  void SetVisible(bool aValue);
  const TOnAnchorSettingsChanged& OnChange() const { return fOnChange; }
  void SetOnChange(TOnAnchorSettingsChanged aHandler) { fOnChange = std::move(aHandler); }

  // Every field but the event, then one notification.
  void Assign(const TAnchorSettings& aSettings);
  void SaveToStream(TStream& aStream) const;
  // Stores the fields directly, without notification; a read past the end
  // raises the stream's read error, keeping what was read before.
  void LoadFromStream(TStream& aStream);

private:
  void Changed();

  TColor fColor = 128;
  bool fLocked = false;
  TOnAnchorSettingsChanged fOnChange;
  bool fVisible = true;
};

}  // namespace vf
