#include "TALVORN/kit/Iso8601UTCStyle.h"

namespace talvorn {

QString iso8601UTCStyle(const QDateTime& time) {
    // A pattern rather than Qt::ISODate, so that a time with milliseconds still writes whole seconds.
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace talvorn
