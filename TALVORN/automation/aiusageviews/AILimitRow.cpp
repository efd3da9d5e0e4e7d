#include "TALVORN/automation/aiusageviews/AILimitRow.h"

#include "TALVORN/automation/aiusage/AIUsageTexts.h"
#include "TALVORN/automation/aiusageviews/AIUsageViewKit.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

class AILimitRow::Bar final : public QWidget {
public:
    explicit Bar(QWidget* parent) : QWidget(parent) { setFixedHeight(12); }
    void set(double left, const AdaptiveColor& level, std::optional<AIUsagePace> pace) {
        m_left = left;
        m_level = level;
        m_pace = pace;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        const double width = this->width();
        const QRectF track(0, 2, width, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitSystemColors::label().withOpacity(0.08).resolve(appearance));
        painter.drawRoundedRect(track, 4, 4);
        const QColor level = m_level.resolve(appearance);
        QLinearGradient gradient(0, 2, 0, 10);
        gradient.setColorAt(0, level.lighter(115));
        gradient.setColorAt(1, level);
        painter.setBrush(gradient);
        const double fill = std::max(4.0, width * m_left / 100.0);
        painter.drawRoundedRect(QRectF(0, 2, std::min(fill, width), 8), 4, 4);
        if (m_pace) {
            const QColor marker =
                (m_pace->delta <= 0 ? KitSystemColors::green() : KitSystemColors::red()).resolve(appearance);
            painter.setBrush(marker);
            painter.drawRoundedRect(QRectF(markerPosition(m_pace->expectedPercent, width), 0, 2.5, 12), 1, 1);
        }
    }

private:
    double m_left = 100;
    AdaptiveColor m_level;
    std::optional<AIUsagePace> m_pace;
};

AILimitRow::AILimitRow(const AIUsageWindow& window, const AdaptiveColor& tint, std::optional<int> sessionsLeft,
                       const QDateTime& now, QWidget* parent)
    : QWidget(parent), m_tint(tint) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    m_title = aiusageviews::text(QString(), 14, QFont::DemiBold, KitSystemColors::label());
    m_title->setMaxLines(1);
    m_left = new KitText(QString(), KitFont::make(14, QFont::DemiBold, KitFont::Design::rounded), tint);
    m_left->setMaxLines(1);
    m_reset = aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    m_reset->setMaxLines(1);
    first->addWidget(m_title);
    first->addWidget(m_left);
    first->addStretch(1);
    first->addWidget(m_reset);
    column->addLayout(first);
    m_bar = new Bar(this);
    column->addWidget(m_bar);
    m_pace = aiusageviews::text(QString(), 11, QFont::Normal, KitSystemColors::secondaryLabel());
    column->addWidget(m_pace);
    setWindow(window, sessionsLeft, now);
}

void AILimitRow::setWindow(const AIUsageWindow& window, std::optional<int> sessionsLeft, const QDateTime& now) {
    const AIUsageWindow shown = shownWindow(window, now);
    const double remaining = left(shown);
    const AdaptiveColor level = levelColor(remaining, m_tint);
    m_title->setText(shown.label() + QLatin1Char(' '));
    m_left->setText(leftText(remaining));
    m_left->setColor(level);
    const QString note = resetNote(window, now);
    m_reset->setText(note);
    m_reset->setVisible(!note.isEmpty());
    m_bar->set(remaining, level, AIUsagePace::of(shown, now));
    const std::optional<QString> pace = paceLine(window, sessionsLeft, now);
    m_pace->setText(pace.value_or(QString()));
    m_pace->setVisible(pace.has_value());
    setAccessibleName(m_title->text() + m_left->text() + (note.isEmpty() ? QString() : QStringLiteral(", ") + note));
}

AIUsageWindow AILimitRow::shownWindow(const AIUsageWindow& window, const QDateTime& now) {
    if (window.resetsAt && *window.resetsAt <= now)
        return AIUsageWindow{0, window.windowMinutes, std::nullopt, window.name};
    return window;
}

double AILimitRow::left(const AIUsageWindow& shown) {
    const double value = 100.0 - shown.usedPercent;
    return std::isnan(value) || value < 0 ? 0.0 : value;
}

AdaptiveColor AILimitRow::levelColor(double left, const AdaptiveColor& tint) {
    if (left <= 10)
        return KitSystemColors::red();
    if (left <= 25)
        return KitSystemColors::orange();
    return tint;
}

QString AILimitRow::leftText(double left) {
    return QString::number(qint64(std::round(left))) + QStringLiteral("% left");
}

QString AILimitRow::resetNote(const AIUsageWindow& window, const QDateTime& now) {
    if (window.resetsAt && *window.resetsAt <= now)
        return QStringLiteral("Started over");
    if (window.resetsAt)
        return QStringLiteral("Resets in ") + durationText(std::max<qint64>(0, now.secsTo(*window.resetsAt)));
    return QString();
}

std::optional<QString> AILimitRow::paceLine(const AIUsageWindow& window, std::optional<int> sessionsLeft,
                                            const QDateTime& now) {
    const std::optional<AIUsagePace> pace = AIUsagePace::of(shownWindow(window, now), now);
    if (!pace)
        return std::nullopt;
    QString line = pace->text();
    if (sessionsLeft)
        line += QStringLiteral(" \u00b7 ") + QString::number(*sessionsLeft) + QStringLiteral(" sessions until reset");
    return line;
}

double AILimitRow::markerPosition(double expectedPercent, double width) {
    const double at = (100.0 - expectedPercent) * width / 100.0 - 1.25;
    return std::clamp(at, 0.0, std::max(0.0, width - 2.5));
}

} // namespace talvorn
