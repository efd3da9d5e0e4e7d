#pragma once

#include "TALVORN/launcher/search/LauncherEntry.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

namespace talvorn::bench {

// A launcher catalogue of `count` entries titled from a fixed set of words (accents and wide forms
// among them), the same for every run.
inline QList<LauncherEntry> catalogue(int count) {
    static const QStringList words{
        QStringLiteral("Visual"),  QStringLiteral("Studio"),   QStringLiteral("Code"),    QStringLiteral("Café"),
        QStringLiteral("Crème"),   QStringLiteral("Terminal"), QStringLiteral("Files"),   QStringLiteral("Système"),
        QStringLiteral("Monitor"), QStringLiteral("Ｗｅｂ"),   QStringLiteral("Notes"),   QStringLiteral("Réglages"),
        QStringLiteral("Editor"),  QStringLiteral("Mail"),     QStringLiteral("Browser"), QStringLiteral("Calendar"),
        QStringLiteral("Photos"),  QStringLiteral("Maps"),     QStringLiteral("Player"),  QStringLiteral("Archive")};
    QRandomGenerator random(66);
    QList<LauncherEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList title;
        const int length = 1 + int(random.bounded(4));
        for (int w = 0; w < length; ++w)
            title.append(words[int(random.bounded(words.size()))]);
        LauncherResult result;
        result.id = QStringLiteral("bench.%1").arg(i);
        result.title = title.join(QLatin1Char(' ')) + QStringLiteral(" %1").arg(i % 97);
        entries.append(LauncherEntry(result, {words[int(random.bounded(words.size()))]}));
    }
    return entries;
}

} // namespace talvorn::bench
