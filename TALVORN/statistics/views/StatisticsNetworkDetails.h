#pragma once

#include <QWidget>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

class StatisticsRows;
struct StatisticsOptions;
struct StatisticsSnapshot;

// "All active interfaces": every interface of a reading (the first 128) with its rates, byte totals and
// packet, error and drop counters, in a group whose open state is remembered.
class StatisticsNetworkDetails final : public QWidget {
public:
    static constexpr qsizetype mostInterfaces = 128;
    static inline const QString openKey = QStringLiteral("statistics.showInterfaces");

    // `defaults` keeps the open state; null keeps it for this view only.
    explicit StatisticsNetworkDetails(platform::Defaults* defaults, QWidget* parent = nullptr);

    void setValue(const StatisticsSnapshot& snapshot, const StatisticsOptions& options);
    StatisticsRows* rows() const { return m_rows; }

private:
    platform::Defaults* m_defaults;
    StatisticsRows* m_rows;
    // The stored open state, read once: each reading would otherwise query the settings database.
    std::optional<bool> m_open;
};

} // namespace talvorn
