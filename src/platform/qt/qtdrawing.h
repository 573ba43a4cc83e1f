// The Qt drawing engine of the platform canvas: QPainter on a QImage that
// shares the bitmap's pixels (Format_ARGB32_Premultiplied, no copy).
#pragma once

#include <memory>

#include "platform/drawing.h"

namespace vf {

// Makes CreateCanvas hand out Qt canvases; called once at start-up.
void InstallQtDrawing();
std::unique_ptr<TCanvas> CreateQtCanvas(TBitmap& aBitmap);

}  // namespace vf
