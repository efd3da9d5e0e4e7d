/*
 * Paints launcher results with the painter, rectangle and colours the caller hands in, working out
 * the layout afresh on each call. Rows and answers settle their two ends first and give the text
 * what is left, cut to fit. Icons go through one function that picks the drawing by the icon's
 * kind, and the cache of file icons is the one state kept between calls. The painter's font, pen
 * and brush are left changed, so a caller sets its own before drawing again.
 */
#include "TALVORN/launcher/panel/LauncherRows.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

namespace {

// Scales the alpha the colour already has instead of replacing it, so fades multiply: a secondary
// colour at 0.6 drawn at 0.7 ends at 0.42.
QColor withAlpha(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// The Icon key of a desktop entry's main group.
QString desktopEntryIconName(const QString& path) {
    QFile file(path);
    // A directory, a file over 1 MiB or one that cannot be opened gives no name, which bounds what
    // is read while a row is being painted.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
        return {};
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches this on or off, so an Icon key under another group, such as
        // an action's own, is passed over.
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(QLatin1String("Icon=")))
            return line.mid(5).trimmed();
    }
    return {};
}

} // namespace

QString LauncherRows::trailingText(const LauncherResult& result, bool selected) {
    if (selected && !result.actions.isEmpty())
        return result.actions.first().title();
    return result.kind;
}

void LauncherRows::paintRow(QPainter& painter, const QRectF& rect, const LauncherResult& result, bool selected,
                            const QColor& label, const QColor& secondary) {
    if (selected)
        fillRounded(painter, rect, 15, withAlpha(label, 0.11));
    const QRectF icon(rect.left() + 12, rect.center().y() - 18, 36, 36);
    paintIcon(painter, icon, result.icon, label);

    const QString trailing = trailingText(result, selected);
    const QFont trailingFont = KitFont::make(12, QFont::Normal);
    const QFont keyFont = KitFont::make(11, QFont::DemiBold);
    const bool showsKey = selected && !result.actions.isEmpty();
    const qreal keyWidth = QFontMetricsF(keyFont).horizontalAdvance(QStringLiteral("Enter")) + 10;
    // The key cap and the 6 pixel gap beside it count as part of the trailing width, so the title
    // is cut before it reaches them.
    const qreal trailingWidth = QFontMetricsF(trailingFont).horizontalAdvance(trailing) + (showsKey ? keyWidth + 6 : 0);
    const qreal textLeft = icon.right() + 14;
    const qreal textWidth = std::max<qreal>(rect.right() - 12 - trailingWidth - 10 - textLeft, 20);

    const QFont titleFont = KitFont::make(16, QFont::Medium);
    const QFont subtitleFont = KitFont::make(12, QFont::Normal);
    const bool hasSubtitle = result.subtitle && !result.subtitle->isEmpty();
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = hasSubtitle ? QFontMetricsF(subtitleFont).height() + 1 : 0;
    // Title and subtitle are centred as one block: heights of 20 and 15 make 36 with the gap, so
    // the title starts 18 above the middle.
    qreal y = rect.center().y() - (titleHeight + subtitleHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(label);
    painter.drawText(QRectF(textLeft, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(result.title, Qt::ElideRight, textWidth));
    if (hasSubtitle) {
        y += titleHeight + 1;
        painter.setFont(subtitleFont);
        painter.setPen(secondary);
        // Cut in the middle, unlike the title, so the start and the end of a long subtitle both
        // stay readable.
        painter.drawText(QRectF(textLeft, y, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(subtitleFont).elidedText(*result.subtitle, Qt::ElideMiddle, textWidth));
    }

    painter.setFont(trailingFont);
    if (showsKey) {
        const QRectF key(rect.right() - 12 - keyWidth, rect.center().y() - 9, keyWidth, 18);
        fillRounded(painter, key, 4, withAlpha(label, 0.08));
        painter.setPen(secondary);
        painter.setFont(keyFont);
        painter.drawText(key, Qt::AlignCenter, QStringLiteral("Enter"));
        painter.setFont(trailingFont);
        painter.drawText(QRectF(rect.left(), rect.top(), key.left() - 6 - rect.left(), rect.height()),
                         Qt::AlignRight | Qt::AlignVCenter, trailing);
    } else {
        painter.setPen(withAlpha(secondary, 0.7));
        painter.drawText(QRectF(rect.right() - 12 - trailingWidth, rect.top(), trailingWidth, rect.height()),
                         Qt::AlignRight | Qt::AlignVCenter, trailing);
    }
}

QRectF LauncherRows::paintAnswer(QPainter& painter, const QRectF& rect, const LauncherResult& result, bool selected,
                                 const QColor& label, const QColor& secondary) {
    fillRounded(painter, rect, 18, withAlpha(label, selected ? 0.1 : 0.05));
    qreal left = rect.left() + 18;
    if (result.icon.kind == LauncherResult::Icon::Kind::color) {
        paintIcon(painter, QRectF(left, rect.center().y() - 26, 52, 52), result.icon, label);
        left += 52 + 14;
    }
    // Stays empty without an action, and its emptiness then decides both how far the text may
    // reach and whether the button is drawn.
    QRectF copy;
    if (!result.actions.isEmpty())
        copy = QRectF(rect.right() - 18 - 36, rect.center().y() - 18, 36, 36);
    const qreal right = copy.isEmpty() ? rect.right() - 18 : copy.left() - 14;
    const QFont titleFont = KitFont::make(30, QFont::DemiBold, KitFont::Design::rounded);
    const QFont subtitleFont = KitFont::make(13, QFont::Normal);
    const bool hasSubtitle = result.subtitle && !result.subtitle->isEmpty();
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = hasSubtitle ? QFontMetricsF(subtitleFont).height() + 3 : 0;
    qreal y = rect.center().y() - (titleHeight + subtitleHeight) / 2;
    if (hasSubtitle) {
        painter.setFont(subtitleFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(left, y, right - left, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(subtitleFont).elidedText(*result.subtitle, Qt::ElideRight, right - left));
        y += subtitleHeight;
    }
    // Long answers shrink to no less than 0.6 of the size before they are cut.
    QFont fitted = titleFont;
    // Each step truncates to whole pixels, so 30 at 0.95 becomes 28. Qt reports -1 as the pixel
    // size of a font set in points, so the title font has to be sized in pixels. If no step fits,
    // the smallest one tried stays and the text is elided.
    for (qreal scale = 1.0; scale >= 0.6; scale -= 0.05) {
        fitted.setPixelSize(static_cast<int>(titleFont.pixelSize() * scale));
        if (QFontMetricsF(fitted).horizontalAdvance(result.title) <= right - left)
            break;
    }
    painter.setFont(fitted);
    painter.setPen(label);
    // The slot keeps the height of the unshrunk font, so a shrunken title stays centred where the
    // full one would be.
    painter.drawText(QRectF(left, y, right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(fitted).elidedText(result.title, Qt::ElideRight, right - left));
    if (!copy.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(label, 0.1));
        painter.drawEllipse(copy);
        KitSymbols::paint(painter, copy, u"doc.on.doc", 16, label);
    }
    return copy;
}

void LauncherRows::paintIcon(QPainter& painter, const QRectF& square, const LauncherResult::Icon& icon,
                             const QColor& label) {
    // Radii and glyph sizes are shares of the side, so one drawing serves the different places
    // icons appear: a side of 36 gives a corner radius of 9.36 and a 25 pixel emoji.
    const qreal s = square.width();
    switch (icon.kind) {
    case LauncherResult::Icon::Kind::file:
        // QIcon paints into whole pixels, so the square is widened to the integer rectangle that
        // encloses it.
        fileIcon(icon.text).paint(&painter, square.toAlignedRect());
        return;
    case LauncherResult::Icon::Kind::symbol:
        fillRounded(painter, square, 0.26 * s, withAlpha(label, 0.09));
        KitSymbols::paint(painter, square, icon.text, 0.44 * s, label);
        return;
    case LauncherResult::Icon::Kind::emoji: {
        // The emoji is a picture filling its icon's square, sized with the square, not as text.
        QFont font = painter.font();
        font.setPixelSize(static_cast<int>(0.72 * s));
        painter.setFont(font);
        painter.setPen(label);
        painter.drawText(square, Qt::AlignCenter, icon.text);
        return;
    }
    case LauncherResult::Icon::Kind::color: {
        fillRounded(painter, square, 0.26 * s, parseColor(icon.text));
        QPainterPath path;
        // Pulled in by half the pen's width so that the one pixel outline stays inside the square.
        // The outline keeps a swatch visible when its colour is close to the background.
        path.addRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 0.26 * s, 0.26 * s);
        painter.setPen(QPen(withAlpha(label, 0.15), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        return;
    }
    }
}

QIcon LauncherRows::fileIcon(const QString& path) {
    // Filled without a lock and never emptied, so a path keeps the icon it first got, even a
    // fallback one.
    static QHash<QString, QIcon> cache;
    if (const auto found = cache.constFind(path); found != cache.cend())
        return *found;
    QIcon icon;
    if (path.endsWith(QLatin1String(".desktop"))) {
        const QString name = desktopEntryIconName(path);
        // An absolute value is taken as an image file, any other as a name in the icon theme.
        if (!name.isEmpty())
            icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(path));
    // One 64 by 64 image per path, whatever size a view draws it at.
    QIcon sized(icon.pixmap(64, 64));
    cache.insert(path, sized);
    return sized;
}

QColor LauncherRows::parseColor(const QString& hex) {
    bool ok = false;
    const uint value = hex.mid(1).toUInt(&ok, 16);
    const uint rgb = ok ? value : 0;
    // The low 24 bits count: "#FF8000" gives 255, 128, 0, and an eight-digit value loses its first
    // two digits.
    return QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

} // namespace talvorn
