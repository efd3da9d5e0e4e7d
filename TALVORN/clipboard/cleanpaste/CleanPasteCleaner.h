#pragma once

#include "TALVORN/clipboard/cleanpaste/CleanPasteOptions.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReport.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <optional>

namespace talvorn {

// The clean-paste text engine: stateless operations over constant tables, built once and read-only
// afterwards, so any thread may call them.
class CleanPasteCleaner final {
public:
    struct LinkCleaning {
        QString text;
        int removed = 0;
        int hops = 0;
    };
    struct Cleaned {
        QString text;
        CleanPasteReport report;
    };

    // How long one user pattern may run over one text before its rule is skipped.
    static constexpr int patternTimeLimitMs = 250;

    CleanPasteCleaner() = delete;

    // The seven steps switched by the options in their fixed order, then the user's rules; adds what
    // it removed to `report` and sets changedText when the result differs.
    static QString cleanText(const QString& text, const CleanPasteOptions& options, CleanPasteReport& report);
    // The same on the thread pool, for callers that must not wait on a user's pattern.
    static QFuture<Cleaned> cleanTextAsync(const QString& text, const CleanPasteOptions& options);

    static std::pair<QString, int> removeInvisible(const QString& text);
    static QString normalizeSpaces(const QString& text);
    static QString tidyLines(const QString& text);
    static QString tidyLists(const QString& text);
    static QString tidyListLine(const QString& line);
    static QString joinLines(const QString& text);
    static QString straightenQuotes(const QString& text);
    static QString applyReplacements(const QString& text, const QList<CleanPasteReplacement>& replacements);

    // The link step.
    static LinkCleaning cleanLinks(const QString& text);
    // Nothing when the link does not change.
    static std::optional<LinkCleaning> cleanLink(const QString& link);
    static bool isTrackingParameter(const QString& name, const QString& host);
    static bool hostMatches(const QString& host, const QStringList& domains);
    static bool isStoreHost(const QString& host);

    static const QSet<char32_t>& listBullets();
};

} // namespace talvorn
