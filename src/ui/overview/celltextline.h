// One line of a cell's text (a caption, a note) drawn from a single layout.
// QPainter::drawText of a text elided to a width lays it out twice: once to
// measure it for eliding and once to draw it. A text that fits needs no
// eliding, and the layout that measured it is the one drawn here, placed
// where drawText places it, so that the pixels are the same.
#pragma once

#include <Qt>

class QPainter;
class QRect;
class QString;

namespace vf {

// Draws aText with the painter's font and pen on one line in aRect, aligned
// by aHorizontal (left, right or centred; left and right follow the
// painter's layout direction) and centred vertically, as
// aPainter.drawText(aRect, aHorizontal | Qt::AlignVCenter |
// Qt::TextSingleLine, aText) does, when eliding it at the right to aRect's
// width leaves it as it is (it is no wider, or one character). False,
// with nothing drawn, when it is wider, and for a text that drawText would
// change before laying it out or that does not lie on one line as it stands
// (line breaks, tabs, other control characters, length variants) or that
// begins or ends with a space: those are drawn by eliding them first.
bool DrawFittingTextLine(QPainter& aPainter, const QRect& aRect, Qt::Alignment aHorizontal, const QString& aText);

}  // namespace vf
