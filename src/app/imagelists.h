// The shared image lists: 240 icons at 16, 24, 32 and 48 pixels and the 19
// indicator marks of the glyph editor at 16, 24 and 32 pixels, each list in
// its fixed order. Icons of standard actions come from the desktop's icon
// theme by their freedesktop names, with our own drawings as the fallback;
// the others are our own plain drawings. Disabled images are grey and
// blended. Main thread only (the icons need the application object).
#pragma once

#include <QIcon>
#include <QPixmap>

#include <string>
#include <vector>

namespace vf {

inline constexpr int kIconCount = 240;
inline constexpr int kIndicatorCount = 19;

class TImageList {
public:
  TImageList(int aSize, const std::vector<QIcon>* aIcons, const char* const* aNames);
  // Edge length of the images in device pixels.
  int Size() const { return fSize; }
  int Count() const;
  // A null icon and an empty name for blank entries; an index outside the
  // list raises EListError.
  const QIcon& Icon(int aIndex) const;
  std::string Name(int aIndex) const;
  // The image at the list's size in device pixels (null for a blank entry).
  QPixmap Image(int aIndex, bool aEnabled = true) const;

private:
  void CheckIndex(int aIndex) const;
  int fSize;
  const std::vector<QIcon>* fIcons;
  const char* const* fNames;
};

class Tdm {
public:
  Tdm();
  Tdm(const Tdm&) = delete;
  Tdm& operator=(const Tdm&) = delete;

  // Menu and toolbar lists for a scale percentage (resolution × 100 / 96).
  const TImageList& GetScaledIcons(int aScalePercent, bool aForMenus) const;
  const TImageList& GetScaledIndicators(int aScalePercent) const;

private:
  std::vector<QIcon> fIcons;
  std::vector<QIcon> fIndicators;

public:
  const TImageList ilIcons16, ilIcons24, ilIcons32, ilIcons48;
  const TImageList ilIndicators16, ilIndicators24, ilIndicators32;
};

// The process-wide image module, made on first use.
Tdm& dm();
// The icon of the shared list with that name; a null icon for an unknown one.
QIcon IconByName(const std::string& aName);

}  // namespace vf
