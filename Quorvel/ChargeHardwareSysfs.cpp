/*
 * Drives the two charge controls through one battery's charge_behaviour attribute, whose words
 * name the possible behaviours. probe picks the battery and records what it offers; the other
 * methods call it first, directly or through eligible. As both groups live in that one attribute,
 * engaging one releases the other, and isEngaged and write judge a group by comparing its word
 * with the active one.
 */
#include "Quorvel/ChargeHardwareSysfs.h"

#include "shared/ChargeThresholdSysfs.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {

namespace {

const QString inhibitCharge = QStringLiteral("inhibit-charge");
const QString forceDischarge = QStringLiteral("force-discharge");
const QString automatic = QStringLiteral("auto");

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(4096)).trimmed();
}

} // namespace

ChargeHardwareSysfs::ChargeHardwareSysfs(QString root, StateFolder folder, std::function<bool()> isRoot)
    : ChargeHardwareAccess(std::move(folder), std::move(isRoot))
    , m_root(std::move(root)) {}

void ChargeHardwareSysfs::probe() {
    if (m_probed)
        return;
    // Set before the search, so a search that finds no battery is not repeated and one added later
    // goes unnoticed.
    m_probed = true;
    const QDir supplies(m_root + QStringLiteral("/sys/class/power_supply"));
    // Sorted by name and ended at the first match: with BAT0 and BAT1 both suitable, BAT0 is used.
    for (const QString& name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString dir = supplies.filePath(name);
        if (!talvorn::ChargeThresholdSysfs::isSystemBattery(dir))
            continue;
        const auto values = readText(dir + QStringLiteral("/charge_behaviour"));
        if (!values)
            continue;
        QStringList offered;
        // Brackets mark the active word: "[auto] inhibit-charge" offers auto and inhibit-charge,
        // so charging can be paused but a discharge cannot be forced.
        for (QString word : values->split(QLatin1Char(' '), Qt::SkipEmptyParts))
            offered.append(word.remove(QLatin1Char('[')).remove(QLatin1Char(']')));
        if (!offered.contains(inhibitCharge))
            continue;
        m_attribute = dir + QStringLiteral("/charge_behaviour");
        m_inhibit = true;
        m_discharge = offered.contains(forceDischarge);
        return;
    }
}

bool ChargeHardwareSysfs::eligible() {
    probe();
    return m_inhibit;
}

std::optional<ChargeKeyGroup> ChargeHardwareSysfs::chargeKeys() {
    probe();
    if (!m_inhibit)
        return std::nullopt;
    // The key here is the word to write, not a file name; this class does not look at the size,
    // type and value.
    return ChargeKeyGroup{{inhibitCharge}, 1, QStringLiteral("behaviour"), 1};
}

std::optional<ChargeKeyGroup> ChargeHardwareSysfs::adapterKeys() {
    probe();
    if (!m_discharge)
        return std::nullopt;
    return ChargeKeyGroup{{forceDischarge}, 1, QStringLiteral("behaviour"), 1};
}

std::optional<QString> ChargeHardwareSysfs::currentBehaviour() {
    probe();
    if (m_attribute.isEmpty())
        return std::nullopt;
    const auto text = readText(m_attribute);
    if (!text)
        return std::nullopt;
    // In "auto [inhibit-charge] force-discharge" the brackets are at 5 and 20, so mid(6, 14) gives
    // inhibit-charge. Text without brackets is returned whole.
    const qsizetype open = text->indexOf(QLatin1Char('['));
    const qsizetype close = text->indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        return text->mid(open + 1, close - open - 1);
    return *text;
}

std::expected<bool, ChargeHardwareAccess::Failure> ChargeHardwareSysfs::isEngaged(const ChargeKeyGroup& group) {
    if (!eligible() || group.keys.size() != 1)
        return std::unexpected(Failure::unsupported);
    const auto current = currentBehaviour();
    if (!current)
        return std::unexpected(Failure::io);
    const QString& engagedValue = group.keys.first();
    if (*current == engagedValue)
        return true;
    // The other of our two values, or auto, leaves this group released.
    if (*current == automatic || *current == inhibitCharge || *current == forceDischarge)
        return false;
    return std::unexpected(Failure::foreignState);
}

ChargeHardwareAccess::Result ChargeHardwareSysfs::write(const ChargeKeyGroup& group, bool engaged) {
    if (!eligible() || group.keys.size() != 1)
        return std::unexpected(Failure::unsupported);
    const QString& engagedValue = group.keys.first();
    const auto current = currentBehaviour();
    if (!current)
        return std::unexpected(Failure::io);
    // Stays empty when the group to release is not the active one. Releasing inhibit-charge while
    // force-discharge is active therefore writes nothing, where auto would have ended the
    // discharge.
    QString word;
    if (engaged)
        word = engagedValue;
    else if (*current == engagedValue)
        word = automatic;
    if (!word.isEmpty()) {
        const int fd = ::open(QFile::encodeName(m_attribute).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return std::unexpected(Failure::io);
        const QByteArray bytes = word.toLatin1();
        // The word has to go in with a single write, since a sysfs attribute takes each write as a
        // complete value; a short count is a failure.
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        if (!written)
            return std::unexpected(Failure::io);
    }
    // Shows whether the word took effect, as a write that returns normally proves no more than
    // that the bytes were accepted.
    const auto state = isEngaged(group);
    if (!state || *state != engaged)
        return std::unexpected(Failure::io);
    return {};
}

} // namespace quorvel
