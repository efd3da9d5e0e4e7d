#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace talvorn {

// The small pieces the launcher's list is drawn from: a result row, a large answer with its copy
// button, and the icon of a result by its kind. Main thread.
struct LauncherRows {
    static constexpr qreal rowHeight = 54;
    static constexpr qreal answerHeight = 92;

    // What the row's end shows: the first action's title with the Return key when selected and it has
    // one, else its kind.
    static QString trailingText(const LauncherResult& result, bool selected);

    static void paintRow(QPainter& painter, const QRectF& rect, const LauncherResult& result, bool selected,
                         const QColor& label, const QColor& secondary);
    // Answers the copy button's rectangle (empty when the answer has no action).
    static QRectF paintAnswer(QPainter& painter, const QRectF& rect, const LauncherResult& result, bool selected,
                              const QColor& label, const QColor& secondary);
    static void paintIcon(QPainter& painter, const QRectF& square, const LauncherResult::Icon& icon, const QColor& label);

    // The icon of a file, 64 by 64, cached for the run by path: a desktop entry's own icon (its theme
    // name or image), else the file type's.
    static QIcon fileIcon(const QString& path);
    // "#RRGGBB" after dropping the first character; black when the rest is no 32-bit hexadecimal number.
    static QColor parseColor(const QString& hex);
};

} // namespace talvorn
