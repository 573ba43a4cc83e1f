// The Qt drawing engine of the platform canvas: QPainter on a QImage that
// shares the bitmap's pixels (Format_ARGB32_Premultiplied, no copy).
#pragma once

#include <memory>

#include "platform/drawing.h"

class QPainter;

namespace vf {

// Makes CreateCanvas hand out Qt canvases; called once at start-up.
void InstallQtDrawing();
std::unique_ptr<TCanvas> CreateQtCanvas(TBitmap& aBitmap);
// A canvas of aWidth by aHeight pixels on a painter that stays open while
// the canvas lives (a printer's page, say); not owned.
std::unique_ptr<TCanvas> CreateQtPainterCanvas(QPainter& aPainter, int32_t aWidth, int32_t aHeight);

}  // namespace vf
