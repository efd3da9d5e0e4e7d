/*
 * Builds the launcher rows that open a web address made from the typed text. Both row builders
 * expand a template, give up when no usable address results, and share one helper for the actions
 * before adding their own title, id and section.
 */
#include "TALVORN/launcher/search/LauncherQuicklinks.h"

namespace talvorn {

namespace {

// An address without a host, such as a mailto one, gets no subtitle.
LauncherResult addressRow(const QUrl& url) {
    LauncherResult result;
    if (!url.host().isEmpty())
        result.subtitle = url.host();
    result.actions = {LauncherAction{LauncherAction::Open{url}},
                      LauncherAction{LauncherAction::Copy{url.toString(QUrl::FullyEncoded)}}};
    return result;
}

} // namespace

std::optional<QUrl> expandLauncherTemplate(const QString& urlTemplate, const QString& text) {
    // What a URL query may hold unencoded, less the characters that would split or end it.
    static const QByteArray keptAsTyped = "!$'()*,/:;@";
    // "a&b c" becomes "a%26b%20c", so an ampersand in the text cannot start a new query parameter.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, keptAsTyped));
    QString expanded = urlTemplate;
    expanded.replace(QStringLiteral("{query}"), encoded);
    const QUrl url(expanded, QUrl::StrictMode);
    // Strict parsing refuses a malformed address instead of repairing it, and one without a scheme
    // is refused too.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// Splits at the first space only: "g red cats" gives the keyword "g" and the text "red cats". A
// keyword alone gives no row. If two links share a keyword, the earlier one wins.
std::optional<LauncherResult> quicklinkRow(const QString& trimmedQuery, const QList<LauncherQuicklink>& quicklinks) {
    const qsizetype space = trimmedQuery.indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const QString keyword = trimmedQuery.left(space).toLower();
    const QString text = trimmedQuery.mid(space + 1);
    const auto found = std::find_if(quicklinks.cbegin(), quicklinks.cend(),
                                    [&keyword](const LauncherQuicklink& link) { return link.keyword.toLower() == keyword; });
    if (found == quicklinks.cend())
        return std::nullopt;
    const std::optional<QUrl> url = expandLauncherTemplate(found->urlTemplate, text);
    if (!url)
        return std::nullopt;
    LauncherResult result = addressRow(*url);
    result.id = QStringLiteral("link.") + found->id.toString(QUuid::WithoutBraces);
    result.title = found->name + QStringLiteral(": ") + text;
    result.section = LauncherSection::results;
    result.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("link")};
    // Well above the 34 to 100 that matchScore gives.
    result.score = 900;
    result.kind = QStringLiteral("Quicklink");
    return result;
}

// Takes the whole query, keyword included. The fixed id suits a single such row per result list.
std::optional<LauncherResult> webSearchRow(const QString& trimmedQuery, const QString& searchTemplate) {
    const std::optional<QUrl> url = expandLauncherTemplate(searchTemplate, trimmedQuery);
    if (!url)
        return std::nullopt;
    LauncherResult result = addressRow(*url);
    result.id = QStringLiteral("web");
    result.title = QStringLiteral("Search the web for \u201C") + trimmedQuery + QStringLiteral("\u201D");
    result.section = LauncherSection::web;
    result.icon = {LauncherResult::Icon::Kind::symbol, QStringLiteral("globe")};
    result.kind = QStringLiteral("Web");
    return result;
}

} // namespace talvorn
