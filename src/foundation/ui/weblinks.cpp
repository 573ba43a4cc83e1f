/*
 * Narrows a link text in stages: trimming, strict parsing, then a test per scheme, with nullopt
 * for whatever falls through.
 */
#include "foundation/ui/weblinks.h"

#include <QString>
#include <QUrl>

namespace vf {

std::optional<QUrl> SafeLinkUrl(const QString& aText) {
  const QString text = aText.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QUrl url(text, QUrl::StrictMode);
  // A URL without a scheme is relative, so a bare host name ends here.
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) return url;
  if (scheme == QLatin1String("mailto") && url.path().contains(QLatin1Char('@'))) return url;
  return std::nullopt;
}

}  // namespace vf
