// The PANOSE classification as the instances page edits it: the captions
// and value names of the ten digits for each Latin family kind, and the
// text form of ten digits joined by "-".
#pragma once

#include <QString>
#include <QStringList>

#include "fontdata/fontdatatypes.h"

namespace vf {

// The caption of digit aDigit (1 to 10) for family kind aKind; "Undefined"
// for digits 2 to 10 of any kind but 2 to 5 (aKind -1: several kinds).
QString PanoseDigitCaption(int aKind, int aDigit);
// The item texts of digit aDigit: "Any", "No Fit", then the value names,
// each as "<value> - <name>" with the value in decimal or upper-case
// hexadecimal.
QStringList PanoseDigitItems(int aKind, int aDigit, bool aHex);
QString PanoseText(const TPanose& aPanose, bool aHex);
// Ten fields cut at "-" (the tenth takes the rest), each trimmed and read
// in decimal or hexadecimal. Missing fields are 0; an empty, unreadable or
// out-of-range field counts as 0 and is reported in aBadFields (one bit per
// digit).
TPanose ParsePanoseText(const QString& aText, bool aHex, int* aBadFields = nullptr);
uint8_t PanoseDigit(const TPanose& aPanose, int aDigit);

}  // namespace vf
