#include "TALVORN/statistics/valueitems/TemperatureDetails.h"

#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/appearance/Appearance.h"
#include "platform/sensors/HardwareSnapshot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace talvorn {

namespace SensorGroups {

namespace {

struct GroupRow {
    const char* prefix;
    const char* title;
    const char* symbol;
};

constexpr std::array<GroupRow, 9> groupTable{{
    {"CPU", "CPU", "cpu"},
    {"GPU", "Graphics", "square.stack.3d.up"},
    {"Memory", "Memory", "memorychip"},
    {"Battery", "Battery", "battery.75percent"},
    {"Storage", "Storage", "internaldrive"},
    {"Mainboard", "Mainboard", "rectangle.connected.to.line.below"},
    {"Wireless", "Wi\u2011Fi", "wifi"},
    {"Ambient", "Inside the case", "thermometer.medium"},
    {"Airflow", "Airflow", "wind"},
}};

struct FactRow {
    const char* prefix;
    const char* label;
};

constexpr std::array<FactRow, 7> powerTable{{{"DC input power", "Power adapter"},
                                             {"System total power", "Whole computer"},
                                             {"CPU power", "CPU"},
                                             {"GPU power", "Graphics"},
                                             {"Neural Engine power", "Neural Engine"},
                                             {"Display power", "Display"},
                                             {"Memory power", "Memory"}}};

constexpr std::array<FactRow, 4> electricalTable{{{"DC input voltage", "Adapter voltage"},
                                                  {"DC input current", "Adapter current"},
                                                  {"Memory voltage", "Memory voltage"},
                                                  {"CPU current", "CPU current"}}};

QString unitSymbol(platform::SensorUnit unit) {
    switch (unit) {
    case platform::SensorUnit::watts:
        return QStringLiteral("W");
    case platform::SensorUnit::volts:
        return QStringLiteral("V");
    case platform::SensorUnit::amps:
        return QStringLiteral("A");
    case platform::SensorUnit::celsius:
        break;
    }
    return QStringLiteral("°C");
}

} // namespace

QList<Group> groups(const QList<platform::SensorReading>& readings) {
    QList<Group> result;
    for (const GroupRow& row : groupTable) {
        const QString prefix = QString::fromUtf8(row.prefix);
        const auto summary = MetricFactLists::sensorSummary(prefix, readings);
        if (!summary)
            continue;
        const int count = int(std::count_if(readings.cbegin(), readings.cend(), [&](const platform::SensorReading& reading) {
            return reading.unit == platform::SensorUnit::celsius && reading.name.startsWith(prefix) &&
                   std::isfinite(reading.value);
        }));
        result.append({QString::fromUtf8(row.title), QString::fromLatin1(row.symbol), summary->average, summary->highest, count});
    }
    return result;
}

QList<MetricFact> facts(const QList<platform::SensorReading>& readings, const QList<platform::FanReading>& fans,
                        bool showsAll) {
    QList<MetricFact> result;
    for (const platform::FanReading& fan : fans) {
        if (fan.rpm && std::isfinite(*fan.rpm) && std::abs(*fan.rpm) < 1e15)
            result.append({QStringLiteral("Fan %1").arg(fan.id + 1), QStringLiteral("%1 rpm").arg(qint64(std::round(*fan.rpm)))});
    }
    for (const FactRow& row : powerTable) {
        const QString prefix = QString::fromLatin1(row.prefix);
        const auto found = std::find_if(readings.cbegin(), readings.cend(), [&](const platform::SensorReading& reading) {
            return reading.unit == platform::SensorUnit::watts && reading.name.startsWith(prefix);
        });
        if (found != readings.cend() && found->value >= 0.05)
            result.append({QString::fromLatin1(row.label), MetricFactLists::formatWatts(found->value)});
    }
    if (!showsAll)
        return result;
    for (const FactRow& row : electricalTable) {
        const QString prefix = QString::fromLatin1(row.prefix);
        const auto found = std::find_if(readings.cbegin(), readings.cend(),
                                        [&](const platform::SensorReading& reading) { return reading.name.startsWith(prefix); });
        if (found != readings.cend())
            result.append({QString::fromLatin1(row.label),
                           QLocale().toString(found->value, 'f', 2) + QLatin1Char(' ') + unitSymbol(found->unit)});
    }
    return result;
}

QString tooltip(const Group& group, bool fahrenheit) {
    if (group.count < 2)
        return group.id;
    return QStringLiteral("Average of %1 sensors, the warmest at %2")
        .arg(group.count)
        .arg(platform::formatTemperature(group.highest, fahrenheit));
}

double barFill(const Group& group, double width) {
    const double f = group.highest / 105;
    if (f > 1)
        return width;
    return std::max(6.0, width * f);
}

} // namespace SensorGroups

namespace {

// A group's bar: a faint track and a fill as long as the warmest reading, in the heat colour.
class GroupBar final : public QWidget {
public:
    explicit GroupBar(SensorGroups::Group group) : m_group(std::move(group)) { setFixedSize(60, 5); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QColor track = KitSystemColors::label().resolve(appearance);
        track.setAlphaF(0.08);
        QPainterPath full;
        full.addRoundedRect(QRectF(rect()), 2.5, 2.5);
        painter.fillPath(full, track);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, SensorGroups::barFill(m_group, width()), height()), 2.5, 2.5);
        painter.fillPath(fill, SensorsInsight::heatColor(m_group.highest).resolve(appearance));
    }

private:
    SensorGroups::Group m_group;
};

QWidget* groupRow(const SensorGroups::Group& group, bool fahrenheit, const QWidget* owner) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(KitSymbols::pixmap(group.symbol, 12,
                                         SensorsInsight::heatColor(group.highest).resolve(KitEnvironment::appearance(owner)),
                                         owner->devicePixelRatioF()));
    layout->addWidget(symbol);
    auto* title = new KitText(group.id, KitFont::make(12, QFont::Normal), KitSystemColors::label());
    title->setMaxLines(1);
    layout->addWidget(title);
    QString countText;
    if (group.count >= 2) {
        countText = QStringLiteral("%1 sensors").arg(group.count);
        layout->addWidget(new KitText(countText, KitFont::make(10.5, QFont::Normal), KitSystemColors::tertiaryLabel()));
    }
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(new GroupBar(group));
    const QString average = platform::formatTemperature(group.average, fahrenheit);
    auto* value = new KitText(average, KitFont::make(12, QFont::DemiBold), KitSystemColors::label());
    value->setFixedWidth(62);
    value->setAlignment(Qt::AlignRight);
    layout->addWidget(value);
    row->setToolTip(SensorGroups::tooltip(group, fahrenheit));
    row->setObjectName(group.id + QLatin1Char('\t') + average + QLatin1Char('\t') + countText);
    return row;
}

} // namespace

TemperatureDetails::TemperatureDetails(StatisticsController& statistics, QWidget* parent)
    : MetricInsight(statistics, parent) {
    setObjectName(QStringLiteral("temperatureDetails"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_none = new KitText(QStringLiteral("No temperature readings on this computer."), KitFont::make(12, QFont::Normal),
                         KitSystemColors::secondaryLabel());
    layout->addWidget(m_none);
    m_rows = new QWidget;
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    layout->addWidget(m_rows);
    m_divider = new KitDivider;
    layout->addWidget(m_divider);
    m_facts = new MetricFacts;
    layout->addWidget(m_facts);
    auto* toggle = new KitLinkButton(QStringLiteral("Every Sensor"));
    toggle->setFont(KitFont::make(11, QFont::Normal));
    toggle->setObjectName(QStringLiteral("everySensor"));
    connect(toggle, &QAbstractButton::clicked, this, &TemperatureDetails::toggleShowsAll);
    m_toggle = toggle;
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    connectRefresh();
}

void TemperatureDetails::toggleShowsAll() {
    m_showsAll = !m_showsAll;
    if (m_showsAll && !m_everySensor) {
        m_everySensor = new SensorsInsight(m_statistics, 40);
        layout()->addWidget(m_everySensor);
    } else if (!m_showsAll && m_everySensor) {
        delete m_everySensor;
        m_everySensor = nullptr;
    }
    refresh();
}

void TemperatureDetails::refresh() {
    const std::optional<StatisticsSnapshot>& snapshot = m_statistics.snapshot();
    const bool fahrenheit = m_statistics.preferences().effectiveOptions().effectiveHardware().fahrenheit;
    static const QList<platform::SensorReading> noReadings;
    static const QList<platform::FanReading> noFans;
    const bool hardware = snapshot && snapshot->hardware;
    const QList<platform::SensorReading>& readings = hardware ? snapshot->hardware->sensors.values : noReadings;
    const QList<platform::FanReading>& fans = hardware ? snapshot->hardware->sensors.fans : noFans;
    // The disks the kernel's drive monitor measures, read with their health, warm the storage group too.
    QList<platform::SensorReading> grouped = readings;
    if (hardware) {
        for (const platform::DriveHealthReading& drive : snapshot->hardware->drives)
            if (drive.temperature)
                grouped.append({QString(), QStringLiteral("Storage ") + drive.name, platform::SensorUnit::celsius,
                                *drive.temperature, drive.capturedAt});
    }
    const QList<SensorGroups::Group> groups = SensorGroups::groups(grouped);
    m_none->setVisible(groups.isEmpty());
    if (groups != m_shown || fahrenheit != m_shownFahrenheit) {
        auto* rows = m_rows->layout();
        emptyLayout(rows);
        for (const SensorGroups::Group& group : groups)
            rows->addWidget(groupRow(group, fahrenheit, this));
        m_shown = groups;
        m_shownFahrenheit = fahrenheit;
    }
    const QList<MetricFact> facts = SensorGroups::facts(readings, fans, m_showsAll);
    m_facts->setFacts(facts);
    m_divider->setVisible(!facts.isEmpty());
    m_toggle->setVisible(!readings.isEmpty());
    m_toggle->setText(m_showsAll ? QStringLiteral("Fewer Details") : QStringLiteral("Every Sensor"));
    if (m_everySensor)
        m_everySensor->setVisible(!readings.isEmpty());
}

QStringList TemperatureDetails::rows() const {
    QStringList result;
    for (int i = 0; i < m_rows->layout()->count(); ++i) {
        if (QWidget* widget = m_rows->layout()->itemAt(i)->widget())
            result.append(widget->objectName());
    }
    return result;
}

bool TemperatureDetails::saysNoReadings() const {
    return !m_none->isHidden();
}

} // namespace talvorn
