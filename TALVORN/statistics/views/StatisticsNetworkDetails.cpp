/*
 * Shows the network interfaces of one reading as a collapsible group of rows, refreshed with each
 * new reading. setValue() lists the rows in a builder, taking byte and packet counters from each
 * interface and its rates from a separate map, then hands the list to the rows widget to build or
 * update. The group's open state is read from the defaults on the first call, then kept in memory
 * and written back when the user clicks the group's heading.
 */
#include "TALVORN/statistics/views/StatisticsNetworkDetails.h"

#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"
#include "platform/defaults/Defaults.h"

#include <QVBoxLayout>

namespace talvorn {

StatisticsNetworkDetails::StatisticsNetworkDetails(platform::Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_rows(new StatisticsRows(16)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rows);
}

void StatisticsNetworkDetails::setValue(const StatisticsSnapshot& snapshot, const StatisticsOptions& options) {
    StatisticsRows::Builder rows;
    // A null defaults object and an unset key both start the group closed. From here on the
    // optional is filled, so the stored value is not read again.
    if (!m_open)
        m_open = m_defaults ? m_defaults->boolean(openKey).value_or(false) : false;
    rows.group(QStringLiteral("interfaces"), QStringLiteral("All active interfaces"), {}, *m_open,
               [this](bool opened) {
                   m_open = opened;
                   if (m_defaults)
                       (void)m_defaults->setValue(openKey, opened);
               });
    const auto pair = [](const QString& a, const QString& b) { return a + QStringLiteral(" / ") + b; };
    for (qsizetype i = 0; i < std::min(snapshot.interfaces.size(), mostInterfaces); ++i) {
        const platform::NetworkCounter& counter = snapshot.interfaces[i];
        // Keys begin with the interface's id, so a reading with the same interfaces in the same
        // order updates the labels in place, while one that comes or goes makes the rows widget
        // rebuild.
        const QString key = counter.id() + QLatin1Char('-');
        const auto rate = snapshot.interfaceRates.constFind(counter.id());
        // An interface can have counters but no rate. Both directions then reach the formatter as
        // empty values rather than as a rate of zero.
        const bool measured = rate != snapshot.interfaceRates.cend();
        const auto format = [&options](std::optional<double> value) {
            return StatisticsFormat::dataRate(value, options.units, options.networkBits);
        };
        rows.headline(key + QStringLiteral("name"), counter.name);
        rows.row(key + QStringLiteral("rates"), QStringLiteral("Receive / Send"),
                 pair(format(measured ? std::optional<double>(rate->received) : std::nullopt),
                      format(measured ? std::optional<double>(rate->sent) : std::nullopt)));
        rows.row(key + QStringLiteral("bytes"), QStringLiteral("Bytes received / sent"),
                 pair(StatisticsFormat::byteCount(counter.received, options.units),
                      StatisticsFormat::byteCount(counter.sent, options.units)));
        rows.row(key + QStringLiteral("packets"), QStringLiteral("Packets received / sent"),
                 pair(StatisticsFormat::count(counter.packetsReceived), StatisticsFormat::count(counter.packetsSent)));
        rows.row(key + QStringLiteral("errors"), QStringLiteral("Receive / send errors"),
                 pair(StatisticsFormat::count(counter.receiveErrors), StatisticsFormat::count(counter.sendErrors)));
        rows.row(key + QStringLiteral("drops"), QStringLiteral("Input queue drops"),
                 StatisticsFormat::count(counter.dropped));
    }
    rows.caption(QStringLiteral("caption"),
                 QStringLiteral("Packet, error and drop counters are totals since each interface started. "
                                "Interfaces can include the same traffic; do not add them together."));
    // Closes the group after the caption, so the caption folds away with the interfaces.
    rows.end();
    m_rows->show(rows.items);
}

} // namespace talvorn
