// Which link texts the program may hand to the desktop to open.
#pragma once

#include <optional>

class QString;
class QUrl;

namespace vf {

// The link a link button or a link in a text may open: the trimmed text as an
// http or https URL with a host, or a mailto URL with an address; nothing for
// anything else (file:, javascript:, paths, relative links).
std::optional<QUrl> SafeLinkUrl(const QString& aText);

}  // namespace vf
