/*
 * Controls fans through the hwmon files below a given root, using a fan's position in the
 * discovered list as its id. A claim saves each chosen fan's former enable value in the journal
 * before switching it to manual, and restoring replays those values and then removes the record.
 * Where a chip accepts a target speed, it is written directly; otherwise the requested speed is
 * only remembered, and successive snapshots move the duty toward it. Snapshot therefore changes
 * hardware as well as reading it, and it hands back claimed fans when a sensor reaches its
 * critical limit.
 */
#include "Quorvel/FanHardwareHwmon.h"

#include "shared/SensorIdentifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

FanHardwareHwmon::FanHardwareHwmon(QString root, FanOwnershipJournal journal, std::function<bool()> isRoot,
                                   std::function<double()> uptime)
    : m_root(std::move(root))
    , m_journal(std::move(journal))
    , m_isRoot(std::move(isRoot))
    , m_uptime(std::move(uptime)) {}

// A line holds folder, chip name, channel and former enable value: "hwmon3 chip 2 5" means channel
// 2 with enable 5.
std::optional<FanHardwareHwmon::JournalEntry> FanHardwareHwmon::parseJournalLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool channelOk = false;
    bool enableOk = false;
    const int channel = fields[2].toInt(&channelOk);
    const qint64 enable = fields[3].toLongLong(&enableOk);
    // Enable 1 is the manual mode that claim sets, so restoring it would not give the fan back;
    // such a record is refused.
    if (!channelOk || !enableOk || enable == 1)
        return std::nullopt;
    return JournalEntry{fields[0], fields[1], channel, enable};
}

// The finished line is parsed again and compared with the entry, so the parser's rules, including
// the ban on enable 1, also hold for what gets written.
std::optional<QByteArray> FanHardwareHwmon::journalLine(const JournalEntry& entry) {
    const QByteArray line = entry.folder + ' ' + entry.chipName + ' ' + QByteArray::number(entry.channel) + ' ' +
                            QByteArray::number(entry.enable);
    // A chip name with a space or a line break would split into other fields, and the fan could then never
    // be given back: such a fan is not claimed at all.
    if (line.contains('\n') || parseJournalLine(line) != entry)
        return std::nullopt;
    return line;
}

// Missing, empty or non-numeric content gives no value instead of 0, so callers can tell absence
// from a real zero. Trimming removes the line break that sysfs puts after the number.
std::optional<qint64> FanHardwareHwmon::readNumber(const QString& path) const {
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 value = QString::fromLatin1(input.read(64)).trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

bool FanHardwareHwmon::writeNumber(const QString& path, qint64 value) const {
    // Without a create flag a missing file is an error, and a symbolic link as the last path
    // component is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray text = QByteArray::number(value);
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    // The number must also read back unchanged, since a driver can accept a write and keep another
    // value. An unreadable file counts as failure.
    return written && readNumber(path) == value;
}

QString FanHardwareHwmon::file(const Fan& fan, const QString& pattern) const {
    return fan.chip + QLatin1Char('/') + pattern.arg(fan.channel);
}

// Runs once per instance, even if it finds nothing. Fan ids are positions in m_fans, so the list
// has to stay fixed between a snapshot and the calls that use its ids.
void FanHardwareHwmon::discover() {
    if (m_discovered)
        return;
    m_discovered = true;
    const QDir hwmon(m_root + QStringLiteral("/sys/class/hwmon"));
    // Sorting by name makes the ids repeatable for the same folders; the order is textual, so
    // hwmon10 comes before hwmon2.
    for (const QString& entry : hwmon.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString chip = hwmon.filePath(entry);
        QFile nameFile(chip + QStringLiteral("/name"));
        const QString chipName = nameFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(nameFile.read(128)).trimmed() : entry;
        const QDir folder(chip);
        for (int channel = 1; channel <= 16; ++channel) {
            Fan fan{chip, chipName, channel, false, std::nullopt};
            // A fan needs a measured speed, a maximum and a mode switch to be listed. A target
            // file is optional and only selects how the speed is driven.
            if (QFileInfo::exists(file(fan, QStringLiteral("fan%1_input"))) &&
                QFileInfo::exists(file(fan, QStringLiteral("fan%1_max"))) &&
                QFileInfo::exists(file(fan, QStringLiteral("pwm%1_enable")))) {
                fan.hasTarget = QFileInfo::exists(file(fan, QStringLiteral("fan%1_target")));
                m_fans.push_back(fan);
            }
            const QString input = chip + QStringLiteral("/temp%1_input").arg(channel);
            if (QFileInfo::exists(input)) {
                QFile labelFile(chip + QStringLiteral("/temp%1_label").arg(channel));
                const QString label = labelFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(labelFile.read(128)).trimmed()
                                                                          : QStringLiteral("temp%1").arg(channel);
                // The path of the critical limit is stored without checking that the file exists;
                // if it does not, the later read gives no value and the sensor has no limit.
                m_sensors.push_back({talvorn::sensorIdentifier(chipName, label), input,
                                     chip + QStringLiteral("/temp%1_crit").arg(channel)});
            }
        }
        if (m_fans.size() > 16)
            m_fans.resize(16);
    }
}

// One step of the software loop for fans without a target file. It does nothing until setTarget
// has stored a speed, and a missing duty skips just this step.
void FanHardwareHwmon::steer(Fan& fan, double actual) {
    if (fan.hasTarget || !fan.requested)
        return;
    const auto duty = readNumber(file(fan, QStringLiteral("pwm%1")));
    if (!duty)
        return;
    // A proportional step toward the requested speed, a few percent of the range at a time.
    const double error = *fan.requested - actual;
    // An error of 200 rpm gives a step of 4 and 1000 rpm is held to 8. Below 50 rpm the conversion
    // cuts the step to 0, so the duty rests near the goal.
    const qint64 step = qint64(std::clamp(error / 50.0, -8.0, 8.0));
    const qint64 next = std::clamp<qint64>(*duty + step, 0, 255);
    if (next != *duty)
        writeNumber(file(fan, QStringLiteral("pwm%1")), next);
}

// Each call advances the duty of steered fans by one step, so the rate of calls sets how fast they
// approach their speed.
std::expected<FanHardwareSnapshot, FanHardwareAccess::Failure> FanHardwareHwmon::snapshot() {
    discover();
    if (m_fans.empty())
        return std::unexpected(Failure::unsupported);
    FanHardwareSnapshot result;
    result.measuredUptime = m_uptime();
    bool critical = false;
    for (const Sensor& sensor : m_sensors) {
        const auto milli = readNumber(sensor.input);
        const auto limit = readNumber(sensor.critical);
        // Both numbers are in thousandths of a degree. This comes before the limit of four
        // temperatures, so later sensors can still raise the alarm.
        if (milli && limit && *limit > 0 && *milli >= *limit)
            critical = true;
        if (!milli || result.temperatures.size() >= 4)
            continue;
        const double celsius = double(*milli) / 1000.0;
        if (celsius >= 1.0 && celsius < 130.0)
            result.temperatures[sensor.id] = {celsius, result.measuredUptime};
    }
    // Without a journal there is nothing to hand back, and the reading goes on. With one, the
    // caller gets foreignControl even if the return failed; the record then remains for another
    // attempt.
    if (critical) {
        const auto owned = m_journal.exists();
        if (owned && *owned) {
            [[maybe_unused]] const auto back = restoreAutomatic();
            return std::unexpected(Failure::foreignControl);
        }
    }
    for (size_t index = 0; index < m_fans.size(); ++index) {
        Fan& fan = m_fans[index];
        const auto maximum = readNumber(file(fan, QStringLiteral("fan%1_max")));
        const auto actual = readNumber(file(fan, QStringLiteral("fan%1_input")));
        const auto enable = readNumber(file(fan, QStringLiteral("pwm%1_enable")));
        if (!maximum || !actual || !enable)
            return std::unexpected(Failure::io);
        // A missing minimum counts as 0 and becomes a quarter of the maximum: 5000 gives 1250.
        double min = double(readNumber(file(fan, QStringLiteral("fan%1_min"))).value_or(0));
        const double max = double(*maximum);
        if (min <= 0)
            min = std::round(max * 0.25);
        if (!(min < max && max <= 30000))
            return std::unexpected(Failure::unsupported);
        // Anything but manual is reported as 0, so enable values 2 and 5 look alike here; the
        // journal keeps the exact number.
        const double mode = *enable == 1 ? 1 : 0;
        // The chip's own target comes first, then the remembered request while in manual mode, and
        // otherwise the measured speed.
        double target = double(*actual);
        if (fan.hasTarget)
            target = double(readNumber(file(fan, QStringLiteral("fan%1_target"))).value_or(*actual));
        else if (mode == 1 && fan.requested)
            target = *fan.requested;
        // Steering is limited to manual mode, so a duty under the chip's own control is left
        // alone.
        if (mode == 1)
            steer(fan, double(*actual));
        target = std::min(std::max(target, min), max);
        result.fans.append({qint64(index), min, max, mode, target, double(std::max<qint64>(*actual, 0))});
    }
    return result;
}

// Nothing is claimed unless the requested fans are outside manual mode and no earlier record
// exists.
FanHardwareAccess::Result FanHardwareHwmon::claim(const std::set<qint64>& fans) {
    discover();
    if (m_fans.empty() || !m_isRoot())
        return std::unexpected(Failure::unsupported);
    if (fans.empty() || *fans.begin() < 0 || *fans.rbegin() >= qint64(m_fans.size()))
        return std::unexpected(Failure::unsupported);
    const auto current = snapshot();
    if (!current)
        return std::unexpected(current.error());
    for (const auto& reading : current->fans)
        if (fans.contains(reading.id) && reading.mode != 0)
            return std::unexpected(Failure::foreignControl);
    const auto present = m_journal.exists();
    if (!present)
        return std::unexpected(Failure::journal);
    if (*present)
        return std::unexpected(Failure::foreignControl);
    // The record is completed before the journal or a mode file is written, so one unreadable or
    // unrecordable fan leaves the whole set untouched.
    QByteArray record;
    for (const qint64 index : fans) {
        const Fan& fan = m_fans[size_t(index)];
        const auto enable = readNumber(file(fan, QStringLiteral("pwm%1_enable")));
        if (!enable)
            return std::unexpected(Failure::io);
        const auto line = journalLine({QFileInfo(fan.chip).fileName().toUtf8(), fan.chipName.toUtf8(), fan.channel, *enable});
        if (!line)
            return std::unexpected(Failure::unsupported);
        record += *line + '\n';
    }
    // Must precede the first mode write: if a later one fails, the former values are already
    // recorded for restoreAutomatic.
    if (!m_journal.create(record))
        return std::unexpected(Failure::journal);
    for (const qint64 index : fans) {
        Fan& fan = m_fans[size_t(index)];
        // Drops a speed left from an earlier claim, so steering waits for a new setTarget.
        fan.requested.reset();
        if (!writeNumber(file(fan, QStringLiteral("pwm%1_enable")), 1))
            return std::unexpected(Failure::io);
    }
    return {};
}

FanHardwareAccess::Result FanHardwareHwmon::setTarget(double rpm, qint64 index) {
    discover();
    if (!m_isRoot() || index < 0 || index >= qint64(m_fans.size()) || !std::isfinite(rpm))
        return std::unexpected(Failure::unsupported);
    const auto present = m_journal.exists();
    if (!present)
        return std::unexpected(Failure::journal);
    if (!*present)
        return std::unexpected(Failure::unsupported);
    Fan& fan = m_fans[size_t(index)];
    const auto maximum = readNumber(file(fan, QStringLiteral("fan%1_max")));
    if (!maximum)
        return std::unexpected(Failure::io);
    const double min = double(readNumber(file(fan, QStringLiteral("fan%1_min"))).value_or(0));
    // Without a minimum the floor is a quarter of the maximum, 1500 for a maximum of 6000;
    // otherwise it is the smaller of the two.
    if (rpm < std::min(min > 0 ? min : double(*maximum), double(*maximum) * 0.25) || rpm > double(*maximum))
        return std::unexpected(Failure::unsupported);
    // An unreadable mode also differs from 1, so it is reported as foreign control too.
    if (readNumber(file(fan, QStringLiteral("pwm%1_enable"))) != 1)
        return std::unexpected(Failure::foreignControl);
    if (fan.hasTarget) {
        if (!writeNumber(file(fan, QStringLiteral("fan%1_target")), qint64(std::llround(rpm))))
            return std::unexpected(Failure::io);
        return {};
    }
    // No file is written here; the next snapshot takes the first step toward this speed.
    fan.requested = rpm;
    return {};
}

// The outer result tells whether the journal could be read, the inner one whether it holds a
// record. No record is a success and needs no root.
FanHardwareAccess::Result FanHardwareHwmon::restoreAutomatic() {
    const auto record = m_journal.contents();
    if (!record)
        return std::unexpected(Failure::journal);
    if (!*record)
        return {};
    if (!m_isRoot())
        return std::unexpected(Failure::unsupported);
    discover();
    for (const QByteArray& line : (*record)->split('\n')) {
        // Each record line ends in a line break, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        // A bad line stops the return with the journal kept; fans from earlier lines have already
        // been switched, and a repeated call writes their values again.
        const auto entry = parseJournalLine(line);
        if (!entry)
            return std::unexpected(Failure::journal);
        const int channel = entry->channel;
        const qint64 enable = entry->enable;
        // The fan is found among those discovered, never through a path read from the record.
        // hwmon folders are numbered anew at every boot: the same folder is preferred, the chip's name and
        // channel decide.
        const auto sameChip = [&](const Fan& candidate) {
            return candidate.channel == channel && candidate.chipName.toUtf8() == entry->chipName;
        };
        auto fan = std::find_if(m_fans.begin(), m_fans.end(), [&](const Fan& candidate) {
            return sameChip(candidate) && QFileInfo(candidate.chip).fileName().toUtf8() == entry->folder;
        });
        // The second search covers a renumbered folder: a fan recorded under hwmon3 is still found
        // under hwmon4 if chip name and channel agree.
        if (fan == m_fans.end())
            fan = std::find_if(m_fans.begin(), m_fans.end(), sameChip);
        if (fan == m_fans.end())
            return std::unexpected(Failure::io);
        fan->requested.reset();
        if (!writeNumber(file(*fan, QStringLiteral("pwm%1_enable")), enable))
            return std::unexpected(Failure::io);
    }
    // Reached only when each recorded fan has taken its former value, so a failure before this
    // point leaves the record for the next call.
    if (!m_journal.remove())
        return std::unexpected(Failure::journal);
    return {};
}

} // namespace quorvel
