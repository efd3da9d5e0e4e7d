#pragma once

class QUrl;

namespace talvorn {

// Whether a link may be kept and opened as a web link: http or https in any letter case, a host, no
// user name or password, and at most 8,192 UTF-8 bytes in its fully encoded form.
bool isSafeWebLink(const QUrl& url);

} // namespace talvorn
