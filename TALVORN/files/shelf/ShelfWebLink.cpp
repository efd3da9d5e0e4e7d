/*
 * Judges a URL by its parts alone, without contacting the host; length is measured after
 * percent-encoding, so an "é" in the path counts six bytes.
 */
#include "TALVORN/files/shelf/ShelfWebLink.h"

#include <QUrl>

namespace talvorn {

bool isSafeWebLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    if (url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    return url.toEncoded(QUrl::FullyEncoded).size() <= 8'192;
}

} // namespace talvorn
