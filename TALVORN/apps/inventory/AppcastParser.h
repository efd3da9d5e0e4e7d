#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace talvorn {

// One release of an appcast update feed.
struct AppcastItem {
    std::optional<QString> version;
    std::optional<QString> displayVersion;
    std::optional<QString> minimumSystemVersion;
    std::optional<QString> maximumSystemVersion;
    std::optional<QString> channel;
    std::optional<QUrl> link;
    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// Reads an appcast feed (RSS with "sparkle:" elements) into its releases, in document order. It only
// extracts; which release counts is the feed check's decision. A hostile feed is bounded: 200,000
// element starts, 2,001 items, about 4,096 characters of text per element. Element names are compared
// as written, prefix included; CDATA sections are skipped.
class AppcastParser {
public:
    struct Feed {
        QList<AppcastItem> items;
        std::optional<QUrl> channelLink;
        friend bool operator==(const Feed&, const Feed&) = default;
    };

    static constexpr int maximumElements = 200000;
    static constexpr int maximumItems = 2001;
    static constexpr int maximumText = 4096;

    // None when the document is malformed or broke a limit: never a partial list.
    static std::optional<Feed> parse(const QByteArray& bytes);
    // A web link taken from downloaded data: absolute, scheme exactly "https", a host. Not trimmed.
    static std::optional<QUrl> secureURL(const QString& text);
};

} // namespace talvorn
