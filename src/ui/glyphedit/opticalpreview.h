// The two-line preview of the optical wizards (automatic metrics, automatic
// kerning): the text set as the font is, with its kerning, and below it the
// same text with every pair of neighbours at the distance the optical
// metrics engine measures. The caller sets the engine's spacing factor and
// clears its caches first.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <string>

class QWidget;

namespace vf {

class TBaseLayer;
class TGlyphRun;
class TOpenTypeFeatureTagRecList;
class TOpticalMetrics;
class TTrueTypeFontManager;

inline constexpr int cOpticalPreviewWidth = 560, cOpticalPreviewHeight = 130;

// The picture in aWidget's device pixels at its resolution, aSize its
// logical size: the window colour, a raised edge along the top, the lines
// inset by 16 and 12 pixels. A blank text shows "Preview Text"; a text the
// font cannot set leaves the picture empty. aSecondLine, when given, sees
// the second line's run after the optical advances were set.
QImage RenderOpticalPreview(const QWidget& aWidget, TTrueTypeFontManager& aFontManager, TOpticalMetrics& aEngine,
                            const TBaseLayer* aLayer, const TOpenTypeFeatureTagRecList& aFeatureTags,
                            const std::string& aText, QSize aSize = {cOpticalPreviewWidth, cOpticalPreviewHeight},
                            const std::function<void(TGlyphRun&)>& aSecondLine = {});

}  // namespace vf
