#pragma once

#include "Quorvel/FanHardwareAccess.h"
#include "Quorvel/FanOwnershipJournal.h"

#include <QString>
#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// The fans through hwmon under <root>/sys/class/hwmon. A fan needs fanN_input, fanN_max and pwmN_enable;
// it is forced while pwmN_enable is 1. Its target is fanN_target where the chip offers one; otherwise the
// helper steers pwmN toward the requested speed on every reading and shows the request as the target.
// Claiming records each fan's original pwmN_enable in the journal, and the hand-back writes those values
// back. A temperature at its tempN_crit returns every fan to automatic control at once. Sensor ids are
// the shared four-character ids of chip name and label. Fans and files are found once per instance.
class FanHardwareHwmon final : public FanHardwareAccess {
public:
    FanHardwareHwmon(QString root, FanOwnershipJournal journal, std::function<bool()> isRoot,
                     std::function<double()> uptime);

    // One claimed fan in the ownership journal, one line of four fields separated by single spaces: the
    // hwmon folder's name, the chip's name, the channel and the pwmN_enable value the hand-back writes.
    struct JournalEntry {
        QByteArray folder;
        QByteArray chipName;
        int channel = 0;
        qint64 enable = 0;
        friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
    };
    // The entry on one line (without its newline), or nothing when the line is not one the helper
    // writes: four fields, a whole-number channel and value, and never the forced value 1 (writing that
    // back would leave the fan forced).
    static std::optional<JournalEntry> parseJournalLine(const QByteArray& line);
    // The line for `entry`, or nothing when its names could not be read back as the same fields.
    static std::optional<QByteArray> journalLine(const JournalEntry& entry);

    std::expected<FanHardwareSnapshot, Failure> snapshot() override;
    Result claim(const std::set<qint64>& fans) override;
    Result setTarget(double rpm, qint64 fan) override;
    Result restoreAutomatic() override;

private:
    struct Fan {
        QString chip;     // folder of the chip
        QString chipName; // its "name"
        int channel = 0;
        bool hasTarget = false;
        std::optional<double> requested; // the steered speed of a PWM-only fan
    };
    struct Sensor {
        QString id;
        QString input;
        QString critical;
    };

    void discover();
    std::optional<qint64> readNumber(const QString& path) const;
    bool writeNumber(const QString& path, qint64 value) const;
    QString file(const Fan& fan, const QString& pattern) const;
    void steer(Fan& fan, double actual);

    QString m_root;
    FanOwnershipJournal m_journal;
    std::function<bool()> m_isRoot;
    std::function<double()> m_uptime;
    bool m_discovered = false;
    std::vector<Fan> m_fans;
    std::vector<Sensor> m_sensors;
};

} // namespace quorvel
