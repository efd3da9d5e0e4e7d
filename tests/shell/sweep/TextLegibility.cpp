#include "tests/shell/sweep/TextLegibility.h"

#include "TALVORN/kit/FittingText.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <cmath>

namespace talvorn::testing {

namespace {

// The texts a user reads, with what they say: kit texts, plain labels, and buttons that draw a title.
QString shownText(QWidget& widget) {
    if (auto* text = qobject_cast<KitText*>(&widget))
        return text->text();
    // No meta-object of its own: qobject_cast would take any widget for it.
    if (auto* fitting = dynamic_cast<FittingText*>(&widget))
        return fitting->text();
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto* tool = qobject_cast<QToolButton*>(&widget); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {};
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        // A button whose title a text of its own shows is measured through that text.
        for (QWidget* child : button->findChildren<QWidget*>()) {
            if (child->isVisibleTo(button) &&
                (qobject_cast<KitText*>(child) || qobject_cast<QLabel*>(child) || dynamic_cast<FittingText*>(child)))
                return {};
        }
        return button->text();
    }
    return {};
}

QList<QWidget*> shownTexts(QWidget& window) {
    QList<QWidget*> texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&window) && widget->width() > 0 && widget->height() > 0 &&
            !shownText(*widget).trimmed().isEmpty())
            texts.append(widget);
    }
    return texts;
}

// Where a plain label draws its text, in its own coordinates.
QRect labelTextRect(const QLabel& label) {
    const int flags = int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    return label.fontMetrics().boundingRect(label.contentsRect(), flags, label.text()).adjusted(-1, -1, 1, 1);
}

// How much of `widget` its ancestors leave on screen, in its own coordinates: each ancestor cuts away
// what stands outside it, up to the window or to the viewport of a scroll area, whose cut is the
// user's scrolling and no fault.
QRect shownPart(const QWidget& widget, const QWidget& window) {
    QRect shown = widget.rect();
    QPoint offset;
    for (const QWidget* child = &widget; child != &window && child->parentWidget(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        const auto* scroll = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
                                                    : nullptr;
        if (scroll && scroll->viewport() == parent)
            break;
        offset += child->pos();
        shown &= parent->rect().translated(-offset);
    }
    return shown;
}

QString plain(QString text) {
    return text.remove(QLatin1Char('&')).simplified();
}

} // namespace

double TextLegibility::contrastRatio(const QColor& a, const QColor& b) {
    return KitSystemColors::contrastRatio(a, b);
}

double TextLegibility::requiredRatio(const QFont& font) {
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    const bool large = pixels >= 24 || (pixels >= 18.66 && font.weight() >= QFont::Bold);
    return large ? 3.0 : 4.5;
}

QStringList TextLegibility::contrastFaults(QWidget& window, const QImage& shot, const QString& where) {
    QStringList faults;
    const qreal scale = shot.devicePixelRatio();
    for (QWidget* widget : shownTexts(window)) {
        if (!widget->isEnabled())
            continue;
        // Only what is not cut away by a scroll area's viewport or a parent's edge, and of a plain label
        // only where its text lies: a tall framed label whose text is scrolled away shows just its frame.
        QRect visible = widget->visibleRegion().boundingRect();
        if (auto* label = qobject_cast<QLabel*>(widget))
            visible &= labelTextRect(*label);
        if (visible.isEmpty())
            continue;
        // A text the viewport's edge leaves less than a line of is scrolled to, not read: its top few
        // pixels may hold no ink at all.
        if (visible.height() < std::min(widget->height(), widget->fontMetrics().height()))
            continue;
        const QPoint origin = widget->mapTo(&window, visible.topLeft());
        const QRect area = QRect(QPoint(std::lround(origin.x() * scale), std::lround(origin.y() * scale)),
                                 QSize(std::lround(visible.width() * scale), std::lround(visible.height() * scale)))
                               .intersected(shot.rect());
        if (area.width() < 2 || area.height() < 2)
            continue;
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                // A see-through pixel has no colour of its own to read against.
                if (qAlpha(line[x]) >= 250)
                    ++counts[line[x] | 0xff000000u];
            }
        }
        if (counts.isEmpty())
            continue;
        QRgb background = counts.constBegin().key();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() > counts.value(background))
                background = it.key();
        }
        double best = 1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
        const double required = requiredRatio(widget->font());
        if (best + 0.005 < required)
            faults.append(QStringLiteral("%1: the text “%2” reads at %3:1 on %4, under %5:1")
                              .arg(where, plain(shownText(*widget)))
                              .arg(best, 0, 'f', 1)
                              .arg(QColor(background).name())
                              .arg(required, 0, 'f', 1));
    }
    return faults;
}

QStringList TextLegibility::clippingFaults(QWidget& window, const QString& where) {
    QStringList faults;
    for (QWidget* widget : shownTexts(window)) {
        int needed = 0;
        if (auto* text = qobject_cast<KitText*>(widget)) {
            needed = text->maxLines() == 1 ? text->minimumSizeHint().height() : text->heightForWidth(text->width());
        } else if (auto* fitting = dynamic_cast<FittingText*>(widget)) {
            needed = fitting->maxLines() == 1
                         ? int(std::ceil(QFontMetricsF(fitting->fittedFont(fitting->width())).height()))
                         : fitting->heightForWidth(fitting->width());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
                continue;
            const QMargins margins = label->contentsMargins();
            const int lines = label->wordWrap() ? 0 : int(label->text().count(QLatin1Char('\n'))) + 1;
            needed = label->wordWrap() ? label->heightForWidth(label->width())
                                       : lines * label->fontMetrics().height() + margins.top() + margins.bottom();
        } else {
            continue;
        }
        // A pixel of rounding is no cut.
        if (widget->height() + 1 < needed) {
            faults.append(QStringLiteral("%1: the text “%2” is clipped: %3 high for %4")
                              .arg(where, plain(shownText(*widget)))
                              .arg(widget->height())
                              .arg(needed));
            continue;
        }
        // Given its height, and then cut by a card or a row too low for it.
        const QRect shown = shownPart(*widget, window);
        if (!shown.isEmpty() && shown.height() + 1 < needed)
            faults.append(QStringLiteral("%1: the text “%2” is cut by what holds it: %3 of %4 shown")
                              .arg(where, plain(shownText(*widget)))
                              .arg(shown.height())
                              .arg(needed));
    }
    return faults;
}

} // namespace talvorn::testing
