// What the font controller hands over to the font tools. The tools' dialogs
// and workers sit above the controller (they know it and the user
// interface), so the controller reaches them through the process-wide
// TFontTools: the application puts its own in place at start-up with
// SetFontTools, and tests put fakes there. Every hand-over of the built-in
// TFontTools raises EFontToolNotAvailable ("%s is not available."), which
// the controller turns into an error status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"

namespace vf {

class TBaseLayer;
class TFontContainer;
class TVellumforgeProject;

// A tool that this build does not provide.
class EFontToolNotAvailable : public Exception { using Exception::Exception; };

// The outline-scale transform: scales a glyph's outlines by percentages
// around (0, 0), or around a fixed point.
class TTransformFeatureOutlineScale {
public:
  virtual ~TTransformFeatureOutlineScale() = default;
  // 2: around the fixed point given to SetAroundPoint ((0, 0) unless set).
  void SetAroundType(int32_t aAroundType) { fAroundType = aAroundType; }
  void SetAroundPoint(const TCoordinatePoint& aPoint) { fAroundPoint = aPoint; }
  void SetHorizontal(double aPercent) { fHorizontal = aPercent; }
  void SetVertical(double aPercent) { fVertical = aPercent; }
  virtual void Perform(TFontContainer& aFontContainer, int32_t aGlyphIndex) = 0;

protected:
  int32_t fAroundType = 0;
  TCoordinatePoint fAroundPoint{0, 0};
  double fHorizontal = 100;
  double fVertical = 100;
};

// The optical side bearings of one character.
struct TCharMetrics {
  int32_t CodePoint = 0;
  int32_t lsb = 0;
  int32_t rsb = 0;
};

class TCharMetricsObjectList {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }
  void Add(const TCharMetrics& aMetrics) { fItems.push_back(aMetrics); }
  const TCharMetrics& operator[](int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  // By linear search; nullptr when the code point has no entry.
  const TCharMetrics* CharMetricsByCodePoint(int32_t aCodePoint) const;

private:
  std::vector<TCharMetrics> fItems;
};

// What the optical side-bearing engine is given.
struct TOpticalMetricsOptions {
  double UpemPerc = 0.1;  // the engine clamps it to 0.05..0.5
  int32_t FaultFactor1 = 0;
  int32_t Figures = 0;
};

class TFontTools {
public:
  virtual ~TFontTools() = default;

  // Makes the font file usable by this process under its family name, for
  // testing (no other program sees it), and takes it away again.
  virtual void AddFontResource(const std::string& aFileName);
  virtual void RemoveFontResource(const std::string& aFileName);
  // The font test window for a font added above: shown modally with the
  // caption, the font name and, for colour fonts, the colour warning.
  virtual void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aShowColorWarning);
  // The font installation wizard for the project (not owned), shown modally.
  virtual void ShowFontInstallWizard(TVellumforgeProject* aProject);
  // The built-in transform scales each layer's outline and advances.
  virtual std::unique_ptr<TTransformFeatureOutlineScale> NewOutlineScaleTransform();
  // Runs the optical side-bearing engine for the font at aLayer under the
  // modal progress dialog ("Generating kerning") and fills aList; false when
  // the user cancelled or the run failed.
  virtual bool RunOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer,
                                 const TOpticalMetricsOptions& aOptions, TCharMetricsObjectList& aList);
};

// The tools in use (the built-in ones until others are set).
TFontTools& FontTools();
// Puts aTools in use (nullptr: the built-in ones again) and returns the
// ones it replaces. On the main thread.
std::unique_ptr<TFontTools> SetFontTools(std::unique_ptr<TFontTools> aTools);

}  // namespace vf
