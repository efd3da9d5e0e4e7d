/*
 * Draws a small card of four rows, two with a switch and two with a meter, from one IslandStatus
 * value. setStatus turns that value into a Look for each switch row and a fraction for each meter,
 * and a row asks for a repaint only when what it is given differs from what it holds. Flips travel
 * the other way: the row puts its switch back, calls its callback and waits for a later setStatus
 * to bring the new state. Icons and text are painted by hand; the switch is a real child widget,
 * so the painting measures from its geometry.
 */
#include "TALVORN/island/views/IslandStatusCard.h"

#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr double iconSide = 22;

// The disc sits at the row's left edge, centred on its height: in a row 32 high it runs from y 5
// to 27. The painter is left with no pen and the disc's brush, so callers set a pen again before
// drawing text.
void paintIcon(QPainter& painter, const QRectF& row, const QString& symbol, const QColor& symbolColor,
               const QColor& discColor) {
    const QRectF disc(row.left(), row.center().y() - iconSide / 2, iconSide, iconSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor);
    painter.drawEllipse(disc);
    KitSymbols::paint(painter, disc, symbol, KitSymbols::sideForFont(11), symbolColor);
}

} // namespace

IslandSwitchRow::Look IslandSwitchRow::keepAwake(const IslandStatus::Awake& awake) {
    const bool active = awake.sessions > 0;
    Look look;
    look.symbol = active ? QStringLiteral("moon.fill") : QStringLiteral("moon");
    look.tint = islandOrange();
    look.title = QStringLiteral("Keep Awake");
    // No sessions reads "Off" whatever the remaining text holds; with sessions, an empty text
    // reads "On" and any other is shown as it is, such as "25m".
    look.value = active ? (awake.remaining.isEmpty() ? QStringLiteral("On") : awake.remaining) : QStringLiteral("Off");
    // The position follows the sessions alone, so a running session with Keep Awake not enabled
    // shows as on but dimmed.
    look.isOn = active;
    // A running session can always be switched off; a new one only where one may start.
    look.enabled = awake.enabled && (active || awake.canStartSession);
    return look;
}

IslandSwitchRow::Look IslandSwitchRow::microphone(const IslandStatus::Microphone& microphone) {
    // An unknown mute counts as not muted, so the row reads "On" until the state is known.
    const bool muted = microphone.muted.value_or(false);
    Look look;
    look.symbol = muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
    look.tint = muted ? islandOrange() : islandTeal();
    look.title = QStringLiteral("Microphone");
    look.value = muted ? QStringLiteral("Muted") : QStringLiteral("On");
    look.isOn = !muted;
    look.enabled = microphone.canToggleMute;
    return look;
}

IslandSwitchRow::IslandSwitchRow(std::function<void(bool)> change, QWidget* parent)
    : QWidget(parent)
    , m_switch(new KitSwitch(KitSwitch::Size::small, this))
    , m_change(std::move(change)) {
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the switch to the right end and leaves the space before it free for the
    // painted icon and text.
    row->addStretch(1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_switch->setCheckable(true);
    // The island is dark whatever the desktop's scheme: the switch's track must show on it.
    platform::AppearanceState dark = KitEnvironment::appearance(this);
    dark.colorScheme = platform::ColorScheme::dark;
    KitEnvironment::setAppearance(m_switch, dark);
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool requested) {
        // The switch goes back to what the card was given; the next state read brings the change.
        m_switch->setChecked(m_look.isOn);
        if (m_change)
            m_change(requested);
    });
}

void IslandSwitchRow::setLook(const Look& look) {
    if (look == m_look)
        return;
    m_look = look;
    // setChecked does not emit clicked, so neither this nor the reset in the click handler can run
    // the change callback.
    m_switch->setChecked(look.isOn);
    m_switch->setEnabled(look.enabled);
    m_switch->setAccessibleName(look.title);
    update();
}

void IslandSwitchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This dims only what is painted here; the switch draws itself and learns of it through
    // setEnabled.
    painter.setOpacity(m_look.enabled ? 1 : 0.5);
    QColor disc = m_look.tint;
    disc.setAlphaF(0.16f);
    paintIcon(painter, rect(), m_look.symbol, m_look.tint, disc);
    // The text is laid out from the right. With the switch at x 188 the value ends at 180; if it
    // takes 42, it starts at 138 and the title gets 30 to 134.
    const double right = m_switch->geometry().left() - 8;
    painter.setFont(islandFont(font(), 11));
    const double valueWidth = painter.fontMetrics().horizontalAdvance(m_look.value) + 2;
    const QRectF value(right - valueWidth, 0, valueWidth, height());
    painter.setPen(islandWhite(0.55));
    drawIslandText(painter, value, m_look.value, Qt::AlignRight);
    painter.setFont(islandFont(font(), 12, QFont::Medium));
    painter.setPen(Qt::white);
    drawIslandText(painter, QRectF(iconSide + 8, 0, std::max(0.0, value.left() - 4 - iconSide - 8), height()),
                   m_look.title, Qt::AlignLeft);
}

// Both bounds are strict, so exactly 0.85 is still orange. Not a number fails both comparisons and
// takes the white.
QColor IslandMeterRow::levelColor(double value) {
    if (value > 0.85)
        return QColor(0xFF, 0x45, 0x3A);
    if (value > 0.6)
        return QColor(0xFF, 0x9F, 0x0A);
    return islandWhite(0.85);
}

// 0.5 gives 32, 1.2 is cut to the full 64, and 0.02 would give 1.28 but is raised to 3. Not a
// number is caught first because clamp's comparisons would let it through.
double IslandMeterRow::fillWidth(double value) {
    const double level = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    return std::max(3.0, barWidth * level);
}

QString IslandMeterRow::percentText(double value) {
    const double percent = value * 100;
    // A level that cannot be read (no memory size, a broken sample) says so rather than a number.
    if (!std::isfinite(percent) || std::abs(percent) > 1e9)
        return QStringLiteral("—");
    // The size check above keeps this conversion within the integer's range. 0.125 becomes 12.5
    // and prints as "13%"; the last percent sign has no digit after it, so arg leaves it alone.
    return QStringLiteral("%1%").arg(qint64(std::round(percent)));
}

IslandMeterRow::IslandMeterRow(QString symbol, QString title, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_title(std::move(title)) {
    setFixedHeight(30);
}

// Not a number never equals itself, so such a value asks for a repaint on every call.
void IslandMeterRow::setValue(double value) {
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void IslandMeterRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, rect(), m_symbol, islandWhite(0.7), islandWhite(0.08));
    // Also laid out from the right: in a row 220 wide the percentage starts at 188, the bar runs
    // from 116 to 180 and the title from 30 to 112.
    const QRectF percent(width() - 32, 0, 32, height());
    QFont digits = islandFont(font(), 11, QFont::DemiBold);
    digits.setStyleHint(QFont::Monospace);
    painter.setFont(digits);
    painter.setPen(islandWhite(0.75));
    drawIslandText(painter, percent, percentText(m_value), Qt::AlignRight);
    const QRectF track(percent.left() - 8 - barWidth, height() / 2.0 - 2, barWidth, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(islandWhite(0.12));
    painter.drawRoundedRect(track, 2, 2);
    painter.setBrush(levelColor(m_value));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), fillWidth(m_value), 4), 2, 2);
    painter.setFont(islandFont(font(), 12, QFont::Medium));
    painter.setPen(Qt::white);
    drawIslandText(painter, QRectF(iconSide + 8, 0, std::max(0.0, track.left() - 4 - iconSide - 8), height()), m_title,
                   Qt::AlignLeft);
}

// The rows are made without a parent; adding them to the layout below gives them to the card,
// which then deletes them. An empty callback in the actions makes a flip do nothing.
IslandStatusCard::IslandStatusCard(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_awake(new IslandSwitchRow([set = actions.setKeepAwake](bool on) {
        if (set)
            set(on);
    }))
    , m_microphone(new IslandSwitchRow([toggle = actions.toggleMute](bool) {
        // Whatever position was asked for, the input's mute flips: two quick flips flip it twice.
        if (toggle)
            toggle();
    }))
    , m_cpu(new IslandMeterRow(QStringLiteral("cpu"), QStringLiteral("CPU")))
    , m_memory(new IslandMeterRow(QStringLiteral("memorychip"), QStringLiteral("Memory"))) {
    // The width of 240 less the margins of 10 on each side leaves the 220 that the rows' size
    // hints ask for.
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    for (QWidget* row : {static_cast<QWidget*>(m_awake), static_cast<QWidget*>(m_microphone),
                         static_cast<QWidget*>(m_cpu), static_cast<QWidget*>(m_memory)})
        column->addWidget(row);
    // An empty status hides both meters and disables both switches until the first real one
    // arrives.
    setStatus({});
}

void IslandStatusCard::setStatus(const IslandStatus& status) {
    m_status = status;
    m_awake->setLook(IslandSwitchRow::keepAwake(status.awake));
    m_microphone->setLook(IslandSwitchRow::microphone(status.microphone));
    // A hidden row takes no room in the column. Its value falls back to 0, so no old reading is
    // kept while the part is missing.
    m_cpu->setVisible(status.cpu.has_value());
    m_cpu->setValue(status.cpu.value_or(0));
    m_memory->setVisible(status.memory.has_value());
    m_memory->setValue(status.memory.value_or(0));
}

void IslandStatusCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIslandCard(painter, rect());
}

} // namespace talvorn
