/*
 * Walks a feed once, token by token, building one item at a time. An opening item tag starts the
 * item, enclosure attributes and child elements fill it, and the closing tag appends it to the
 * feed. An element's value is taken when it closes, from the text gathered since the last tag.
 */
#include "TALVORN/apps/inventory/AppcastParser.h"

#include <QXmlStreamReader>

namespace talvorn {

std::optional<QUrl> AppcastParser::secureURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<AppcastParser::Feed> AppcastParser::parse(const QByteArray& bytes) {
    Feed feed;
    std::optional<AppcastItem> current;
    QString text;
    int depthInDeltas = 0;
    int elementCount = 0;

    QXmlStreamReader reader(bytes);
    // Names are matched with their prefix as written; a feed binding the namespace elsewhere yields
    // items without those fields.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The item limit is tested when an element starts, so a feed may close right after its
            // 2,001st item, but one more element after that fails the whole parse.
            if (++elementCount > maximumElements || feed.items.size() >= maximumItems)
                return std::nullopt;
            text.clear();
            const QStringView name = reader.qualifiedName();
            if (name == u"item") {
                current = AppcastItem{};
            } else if (name == u"sparkle:deltas") {
                ++depthInDeltas;
            } else if (name == u"enclosure" && depthInDeltas == 0 && current) {
                const QXmlStreamAttributes attributes = reader.attributes();
                // Attributes only fill a gap, while a version element assigns over what is there,
                // so the element wins in either order: attribute 10 and element 12 give 12.
                if (!current->version && attributes.hasAttribute(QStringLiteral("sparkle:version")))
                    current->version = attributes.value(QStringLiteral("sparkle:version")).toString();
                if (!current->displayVersion && attributes.hasAttribute(QStringLiteral("sparkle:shortVersionString")))
                    current->displayVersion = attributes.value(QStringLiteral("sparkle:shortVersionString")).toString();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // The length is tested before appending, so one long run of text may pass the limit;
            // the runs after it are dropped.
            if (!reader.isCDATA() && text.size() < maximumText)
                text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QString value = text.trimmed();
            const QStringView name = reader.qualifiedName();
            if (name == u"item") {
                if (current)
                    feed.items << *current;
                // Without a current item, a link that follows counts as the channel's.
                current.reset();
            } else if (name == u"sparkle:deltas") {
                depthInDeltas = std::max(0, depthInDeltas - 1);
            } else if (current && name == u"sparkle:version") {
                if (depthInDeltas == 0)
                    current->version = value;
            } else if (current && name == u"sparkle:shortVersionString") {
                if (depthInDeltas == 0)
                    current->displayVersion = value;
            } else if (current && name == u"sparkle:minimumSystemVersion") {
                current->minimumSystemVersion = value;
            } else if (current && name == u"sparkle:maximumSystemVersion") {
                current->maximumSystemVersion = value;
            } else if (current && name == u"sparkle:channel") {
                current->channel = value;
            } else if (current && name == u"sparkle:releaseNotesLink") {
                // Only fills a gap, whereas a secure link element below overwrites, so the item's
                // link beats its release notes whichever comes first. A link that isn't secure
                // leaves the earlier value alone.
                if (!current->link)
                    current->link = secureURL(value);
            } else if (name == u"link") {
                if (current) {
                    if (const auto url = secureURL(value))
                        current->link = url;
                } else if (!feed.channelLink) {
                    feed.channelLink = secureURL(value);
                }
            }
            // Keeps a child's text out of its parent's value.
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    // An error also ends the loop, so the items gathered up to it have to be dropped here.
    if (reader.hasError())
        return std::nullopt;
    return feed;
}

} // namespace talvorn
