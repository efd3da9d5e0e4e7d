#include "TALVORN/launcher/textactions/TextSearchSource.h"

#include <array>

namespace talvorn {

namespace {

struct SourceRow {
    TextSearchSource source;
    const char* raw;
    const char* host;
    const char* path;
    const char* queryItem;
};

constexpr std::array<SourceRow, 3> sourceRows{{
    {TextSearchSource::duckDuckGo, "DuckDuckGo", "duckduckgo.com", "/", "q"},
    {TextSearchSource::google, "Google", "www.google.com", "/search", "q"},
    {TextSearchSource::wikipedia, "Wikipedia", "en.wikipedia.org", "/w/index.php", "search"},
}};

constexpr std::array<TextSearchSource, 3> sources{TextSearchSource::duckDuckGo, TextSearchSource::google,
                                                  TextSearchSource::wikipedia};

const SourceRow& row(TextSearchSource source) {
    return sourceRows.at(static_cast<std::size_t>(source));
}

} // namespace

std::span<const TextSearchSource> allTextSearchSources() {
    return sources;
}

QString rawValue(TextSearchSource source) {
    return QString::fromLatin1(row(source).raw);
}

std::optional<TextSearchSource> textSearchSourceFromRawValue(const QString& raw) {
    for (const SourceRow& each : sourceRows) {
        if (raw == QLatin1String(each.raw))
            return each.source;
    }
    return std::nullopt;
}

std::optional<QByteArray> encodedQueryValue(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (unit.isSurrogate())
            return std::nullopt;
    }
    return QUrl::toPercentEncoding(text);
}

std::expected<QUrl, TextActionError> searchURL(TextSearchSource source, const QString& text) {
    if (text.trimmed().isEmpty() || TextActionLimits::utf8Bytes(text) > TextActionLimits::search)
        return std::unexpected(TextActionError::searchTooLarge);
    const std::optional<QByteArray> value = encodedQueryValue(text);
    if (!value)
        return std::unexpected(TextActionError::searchTooLarge);
    const SourceRow& each = row(source);
    const QByteArray address =
        QByteArray("https://") + each.host + each.path + '?' + each.queryItem + '=' + *value;
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::unexpected(TextActionError::searchTooLarge);
    return url;
}

} // namespace talvorn
