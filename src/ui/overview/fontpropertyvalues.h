// Conversions between the font properties frame's fields and the values of
// a font property change: revision parts, embedding bits, dates, and numbers
// typed as text. (Which link texts may be opened: foundation/ui/weblinks.h.)
#pragma once

#include <cstdint>
#include <optional>

class QDate;
class QDateTime;
class QString;
class QTime;

namespace vf {

struct TFixedRec;

// Seconds between 1904-01-01 and 1970-01-01 (both UTC).
inline constexpr int64_t SecondsFrom1904To1970 = 2082844800;

// A local date and time as whole seconds since 1904-01-01 UTC.
int64_t LocalDateTimeToSeconds1904(const QDate& aDate, const QTime& aTime);
// Seconds since 1904-01-01 UTC as a local date and time.
QDateTime Seconds1904ToLocalDateTime(int64_t aSeconds);

// Major and minor version numbers as a 16.16 revision: the minor number is
// thousandths; outside 0..999 it counts as 0.
TFixedRec RevisionFromParts(int aMajor, int aMinor);

// Item of the embedding list (0 installable, 1 editable, 2 preview & print,
// 3 restricted) for an fsType value, and the fsType for the list and boxes.
int EmbeddingItemOfFsType(int64_t aFsType);
int64_t FsTypeOfEmbedding(int aItem, bool aNoSubsetting, bool aBitmapOnly);

// A number typed under the user's locale (the C form is accepted as well);
// nothing when the trimmed text is no finite number.
std::optional<double> ReadLocaleNumber(const QString& aText);
// A 16.16 value: "INF" and "-INF" (any case) give the extremes; nothing when
// the text is unreadable or outside the fixed range.
std::optional<TFixedRec> ReadFixedText(const QString& aText);
// An angle typed as "run/rise" (-arctan(run / rise) in degrees) or as a
// number; nothing when unreadable.
std::optional<double> ReadSlopeText(const QString& aText);

}  // namespace vf
