/*
 * Converts between what the user types or picks and the numbers a font stores. The date functions
 * are inverses around a fixed epoch offset, and the two embedding functions map a list item to its
 * bits and back. The text readers trim their input and return nothing on failure; the fixed and
 * slope readers handle their special forms first and then fall back on ReadLocaleNumber.
 */
#include "ui/overview/fontpropertyvalues.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cmath>

#include "fontdata/fontdatatypes.h"

namespace vf {

int64_t LocalDateTimeToSeconds1904(const QDate& aDate, const QTime& aTime) {
  // Rebuilding the time drops its milliseconds.
  const QDateTime local(aDate, QTime(aTime.hour(), aTime.minute(), aTime.second()), Qt::LocalTime);
  return local.toSecsSinceEpoch() + SecondsFrom1904To1970;
}

QDateTime Seconds1904ToLocalDateTime(int64_t aSeconds) {
  return QDateTime::fromSecsSinceEpoch(aSeconds - SecondsFrom1904To1970, Qt::UTC).toLocalTime();
}

TFixedRec RevisionFromParts(int aMajor, int aMinor) {
  TFixedRec value;
  value.Major = static_cast<int16_t>(aMajor);
  value.SetFractionThousandths(aMinor);
  return value;
}

// The least restrictive bit wins when several are set: 0x000C gives item 1.
int EmbeddingItemOfFsType(int64_t aFsType) {
  if (aFsType & 0x0008) return 1;
  if (aFsType & 0x0004) return 2;
  if (aFsType & 0x0002) return 3;
  return 0;
}

int64_t FsTypeOfEmbedding(int aItem, bool aNoSubsetting, bool aBitmapOnly) {
  static constexpr int64_t kEmbeddingBits[] = {0, 0x0008, 0x0004, 0x0002};
  // An item outside the list, such as -1 for no selection, counts as installable; item 2 without
  // subsetting gives 0x0104.
  int64_t value = aItem >= 0 && aItem < 4 ? kEmbeddingBits[aItem] : 0;
  if (aNoSubsetting) value |= 0x0100;
  if (aBitmapOnly) value |= 0x0200;
  return value;
}

std::optional<double> ReadLocaleNumber(const QString& aText) {
  const QString text = aText.trimmed();
  bool ok = false;
  double value = QLocale().toDouble(text, &ok);
  // The user's locale goes first, so under a German one "1,5" is 1.5 and "1.500" is 1500.
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<TFixedRec> ReadFixedText(const QString& aText) {
  const QString text = aText.trimmed();
  TFixedRec value;
  if (text.compare(QStringLiteral("-INF"), Qt::CaseInsensitive) == 0) {
    value.SetIsMin();
    return value;
  }
  if (text.compare(QStringLiteral("INF"), Qt::CaseInsensitive) == 0) {
    value.SetIsMax();
    return value;
  }
  const std::optional<double> number = ReadLocaleNumber(text);
  // The upper bound is excluded because 16.16 ends just below 32768.
  if (!number || *number < -32768.0 || *number >= 32768.0) return std::nullopt;
  value.FromDouble(*number);
  return value;
}

std::optional<double> ReadSlopeText(const QString& aText) {
  const QString text = aText.trimmed();
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  if (slash >= 0) {
    bool runOk = false, riseOk = false;
    const int run = text.left(slash).trimmed().toInt(&runOk);
    const int rise = text.mid(slash + 1).trimmed().toInt(&riseOk);
    if (runOk && riseOk) {
      // Testing the run first makes "0/0" upright; "1/5" passes both tests and gives about -11.31.
      if (run == 0) return 0.0;
      if (rise == 0) return 90.0;
      return -std::atan(static_cast<double>(run) / rise) * 180.0 / M_PI;
    }
  }
  return ReadLocaleNumber(text);
}

}  // namespace vf
