#include "TALVORN/automation/tasks/TaskRowCard.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace talvorn {

namespace {

QFont titleFont() { return KitFont::make(13.5, QFont::DemiBold); }
QFont subtitleFont() { return KitFont::make(11, QFont::Normal); }
QFont badgeFont() { return KitFont::make(11, QFont::DemiBold); }

QString counted(qint64 count, const char* one, const char* many) {
    return count == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(count);
}

} // namespace

TaskRowCard::TaskRowCard(const TrackedTask& task, bool selected, const AdaptiveColor& tint, std::optional<QDateTime> now,
                         QWidget* parent)
    : QAbstractButton(parent)
    , m_task(task)
    , m_selected(selected)
    , m_tint(tint)
    , m_now(std::move(now)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("%1, %2").arg(task.title, trackedtask::title(task.state)));
    // Selected rows read as checked, the nearest Qt has to a selected trait.
    setCheckable(selected);
    setChecked(selected);
    KitSymbols::prepare(symbol(task.state), KitSymbols::sideForFont(15));
}

QString TaskRowCard::symbol(TrackedTaskState state) {
    switch (state) {
    case TrackedTaskState::running:
        return QStringLiteral("play.circle");
    case TrackedTaskState::waitingForUser:
        return QStringLiteral("person.crop.circle.badge.exclamationmark");
    case TrackedTaskState::completed:
        return QStringLiteral("checkmark.circle");
    case TrackedTaskState::failed:
        return QStringLiteral("xmark.circle");
    case TrackedTaskState::cancelled:
        return QStringLiteral("stop.circle");
    case TrackedTaskState::unknown:
        return QStringLiteral("questionmark.circle");
    }
    return QStringLiteral("questionmark.circle");
}

AdaptiveColor TaskRowCard::stateColor(TrackedTaskState state, const AdaptiveColor& tint) {
    switch (state) {
    case TrackedTaskState::running:
        return tint;
    case TrackedTaskState::waitingForUser:
        return KitSystemColors::orange();
    case TrackedTaskState::completed:
        return KitSystemColors::green();
    case TrackedTaskState::failed:
        return KitSystemColors::red();
    case TrackedTaskState::cancelled:
    case TrackedTaskState::unknown:
        return KitSystemColors::secondaryLabel();
    }
    return KitSystemColors::secondaryLabel();
}

QString TaskRowCard::subtitle(const TrackedTask& task) {
    return QStringLiteral("%1 \u00B7 %2").arg(trackedtask::title(task.kind), TrackedTask::reporterText(task.reporter));
}

QString TaskRowCard::relativeTime(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return counted(seconds / 60, "1 minute ago", "%1 minutes ago");
    if (seconds < 86400)
        return counted(seconds / 3600, "1 hour ago", "%1 hours ago");
    const qint64 days = then.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return counted(days, "1 day ago", "%1 days ago");
    if (days < 30)
        return days < 14 ? QStringLiteral("last week") : counted(days / 7, "1 week ago", "%1 weeks ago");
    if (days < 365)
        return days < 60 ? QStringLiteral("last month") : counted(days / 30, "1 month ago", "%1 months ago");
    return days < 730 ? QStringLiteral("last year") : counted(days / 365, "1 year ago", "%1 years ago");
}

std::optional<AdaptiveColor> TaskRowCard::background() const {
    if (m_selected)
        return m_tint.withOpacity(0.10);
    if (m_hovering)
        return V3Palette::hover();
    return std::nullopt;
}

QSize TaskRowCard::sizeHint() const {
    const int textHeight = qCeil(QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(subtitleFont()).height());
    const int height = std::max(int(symbolFrame), textHeight) + 2 * verticalMargin;
    return {360, height};
}

QSize TaskRowCard::minimumSizeHint() const { return {240, sizeHint().height()}; }

void TaskRowCard::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TaskRowCard::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool TaskRowCard::hitButton(const QPoint& position) const { return rect().contains(position); }

void TaskRowCard::paintEvent(QPaintEvent*) {
    const auto appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto fill = background()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, fill->resolve(appearance));
    }
    const QColor stateColour = stateColor(m_task.state, m_tint).resolve(appearance);
    const qreal middle = height() / 2.0;
    qreal x = horizontalMargin;

    // The state symbol on its circle.
    const QRectF circle(x, middle - symbolFrame / 2, symbolFrame, symbolFrame);
    QColor circleFill = stateColour;
    circleFill.setAlphaF(circleFill.alphaF() * 0.13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleFill);
    painter.drawEllipse(circle);
    KitSymbols::paint(painter, circle, symbol(m_task.state), KitSymbols::sideForFont(15), stateColour);
    x += symbolFrame + spacing;

    // From the trailing edge: the chevron, the time, the badge.
    qreal right = width() - horizontalMargin;
    const qreal chevronSide = KitSymbols::sideForFont(10);
    const QRectF chevron(right - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
    const QColor tertiary = KitSystemColors::tertiaryLabel().resolve(appearance);
    painter.save();
    painter.translate(chevron.center());
    if (m_selected)
        painter.rotate(90);
    painter.translate(-chevron.center());
    KitSymbols::paint(painter, chevron, QStringLiteral("chevron.right"), chevronSide, tertiary);
    painter.restore();
    right -= chevronSide + spacing;

    const QDateTime now = m_now.value_or(QDateTime::currentDateTime());
    const QRectF timeRect(right - timeWidth, 0, timeWidth, height());
    painter.setFont(subtitleFont());
    painter.setPen(tertiary);
    painter.drawText(timeRect, Qt::AlignRight | Qt::AlignVCenter, relativeTime(m_task.updatedAt, now));
    right -= timeWidth + spacing;

    const QString badgeText = trackedtask::title(m_task.state);
    const qreal badgeWidth = QFontMetricsF(badgeFont()).horizontalAdvance(badgeText) + 16;
    const QRectF badge(right - badgeWidth, middle - badgeHeight / 2.0, badgeWidth, badgeHeight);
    QColor badgeFill = stateColour;
    badgeFill.setAlphaF(badgeFill.alphaF() * 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeFill);
    painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.setFont(badgeFont());
    painter.setPen(stateColour);
    painter.drawText(badge, Qt::AlignCenter, badgeText);
    right -= badgeWidth + 8;

    // The two lines, cut to the room left.
    const qreal room = std::max<qreal>(0, right - x);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const qreal top = middle - (titleMetrics.height() + 1 + subtitleMetrics.height()) / 2;
    painter.setFont(titleFont());
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(QRectF(x, top, room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_task.title, Qt::ElideRight, room));
    painter.setFont(subtitleFont());
    painter.setPen(KitSystemColors::secondaryLabel().resolve(appearance));
    painter.drawText(QRectF(x, top + titleMetrics.height() + 1, room, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle(m_task), Qt::ElideRight, room));
}

} // namespace talvorn
