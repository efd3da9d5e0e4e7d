/*
 * Reads and drives fans by four-character controller keys, with each request passing through one
 * gate that checks key, command, size and root. A claim requires the chosen fans to be in mode 0,
 * records ownership in the journal and only then forces them; targets are accepted only while that
 * journal exists and the fan still reads as forced. Restoring switches the fans back, confirms
 * each one and removes the journal last, so an interrupted sequence can be repeated. The probed
 * layout decides whether modes live in a key per fan or in one shared bit set.
 */
#include "Quorvel/FanHardware.h"

#include "Quorvel/SmcAccess.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// One digit is allowed for the fan, so F2Tg matches the suffix Tg, while a two-digit fan number
// makes five characters and is refused.
bool fanKey(const QString& key, const QStringList& suffixes) {
    return key.size() == 4 && key[0] == QLatin1Char('F') && key[1].isDigit() && suffixes.contains(key.mid(2));
}

bool readable(const QString& key) {
    return key == QLatin1String("FNum") || key == QLatin1String("Ftst") || key == QLatin1String("FS! ") ||
           FanHardware::temperatureKeys.contains(key) ||
           fanKey(key, {QStringLiteral("Ac"), QStringLiteral("Mn"), QStringLiteral("Mx"), QStringLiteral("Tg"),
                        QStringLiteral("md"), QStringLiteral("Md")});
}

// A subset of the readable keys: the limits, the measured speed and the temperatures can be read
// but not written.
bool writable(const QString& key) {
    return key == QLatin1String("Ftst") || key == QLatin1String("FS! ") ||
           fanKey(key, {QStringLiteral("Tg"), QStringLiteral("md"), QStringLiteral("Md")});
}

// Type names are compared as four characters, so the trailing space in the shorter ones is part of
// the name.
const QStringList knownTypes{QStringLiteral("flt "), QStringLiteral("fpe2"), QStringLiteral("sp78"),
                             QStringLiteral("ui8 "), QStringLiteral("ui16"), QStringLiteral("ui32")};

QString fanKeyName(int fan, const char* suffix) { return QStringLiteral("F%1%2").arg(fan).arg(QLatin1String(suffix)); }

} // namespace

// The order is a priority: snapshot walks the list from the front and stops once it has four
// usable temperatures. The list also extends what readable accepts.
const QStringList FanHardware::temperatureKeys{
    QStringLiteral("Tp00"), QStringLiteral("Tp04"), QStringLiteral("Tp0G"), QStringLiteral("Te05"), QStringLiteral("Tp01"),
    QStringLiteral("Tp05"), QStringLiteral("Tp09"), QStringLiteral("Tp0D"), QStringLiteral("Tf04"), QStringLiteral("Tf09"),
    QStringLiteral("Tp0T"), QStringLiteral("Tp1h"), QStringLiteral("Tp0X"), QStringLiteral("TC0P"), QStringLiteral("TC0D"),
    QStringLiteral("TC0E"), QStringLiteral("TC0F")};

FanHardware::FanHardware(Services services)
    : m_services(std::move(services)) {}

// The flag is set before the probe, so a failed probe is remembered too and is not repeated. The
// private helpers dereference m_layout without a check; a public method must have seen a value
// here before it calls them.
const std::optional<FanKeyLayout>& FanHardware::layout() {
    if (!m_probed) {
        m_probed = true;
        m_layout = FanKeyLayout::probe(m_services.service);
    }
    return m_layout;
}

// A missing service is reported as unsupported, and a service that is there but will not open as
// io. The caller owns the connection.
std::expected<std::unique_ptr<SmcConnection>, FanHardwareAccess::Failure> FanHardware::openController() {
    if (!m_services.service.exists())
        return std::unexpected(Failure::unsupported);
    auto connection = m_services.service.open();
    if (!connection)
        return std::unexpected(Failure::io);
    return connection;
}

// The single way to the controller. The checks run before the request is built, so a refused key
// or command causes no traffic.
std::expected<SmcKeyData, FanHardwareAccess::Failure> FanHardware::call(SmcConnection& connection, const QString& key,
                                                                        std::uint8_t command, std::uint8_t size,
                                                                        const QByteArray& input) {
    const auto code = SmcKeyData::fourCharacterCode(key);
    if (!readable(key) || !code)
        return std::unexpected(Failure::unsupported);
    if ((command != 5 && command != 6 && command != 9) || size >= 5)
        return std::unexpected(Failure::unsupported);
    // The input must be exactly as long as the size announced in the request, so a two-byte value
    // cannot go out as a one-byte write.
    if (command == SmcKeyData::writeBytes && (!m_services.isRoot() || !writable(key) || input.size() != size))
        return std::unexpected(Failure::unsupported);
    // A reply can arrive and still carry a refusal, so its result code is checked as well as its
    // presence.
    const auto reply = connection.call(SmcKeyData::request(*code, command, size, input));
    if (!reply || reply->result() != 0)
        return std::unexpected(Failure::io);
    return *reply;
}

std::expected<std::pair<int, QString>, FanHardwareAccess::Failure> FanHardware::keyInfo(SmcConnection& connection,
                                                                                         const QString& key) {
    if (!readable(key))
        return std::unexpected(Failure::unsupported);
    const auto reply = call(connection, key, SmcKeyData::keyInformation, 0);
    if (!reply)
        return std::unexpected(reply.error());
    const int size = reply->dataSize();
    // Values of one to four bytes are accepted, which matches the size limit in call. A type
    // outside the known list stops here, before any value is read.
    if (size < 1 || size > 4 || !reply->upperSizeBytesZero() || !knownTypes.contains(reply->dataType()))
        return std::unexpected(Failure::unsupported);
    return std::pair{size, reply->dataType()};
}

// Takes two calls: the first learns size and type, the second reads that many bytes, and the type
// then selects the decoding.
std::expected<double, FanHardwareAccess::Failure> FanHardware::readValue(SmcConnection& connection, const QString& key) {
    const auto info = keyInfo(connection, key);
    if (!info)
        return std::unexpected(info.error());
    const auto reply = call(connection, key, SmcKeyData::readBytes, std::uint8_t(info->first));
    if (!reply)
        return std::unexpected(reply.error());
    const auto value = SmcAccess::decode(reply->data(info->first), info->second);
    if (!value)
        return std::unexpected(Failure::io);
    return *value;
}

// A mode key yields its raw value, which may be something other than 0 or 1; the shared bits can
// yield only those two. Callers that compare with 0 or 1 rely on this difference.
std::expected<double, FanHardwareAccess::Failure> FanHardware::readMode(SmcConnection& connection, int fan) {
    const FanKeyLayout& keys = *m_layout;
    if (const auto it = keys.modeKeys.find(fan); it != keys.modeKeys.end())
        return readValue(connection, it->second);
    if (keys.forceBits) {
        const auto bits = readValue(connection, QStringLiteral("FS! "));
        if (!bits)
            return bits;
        // The force bits are an unsigned 16-bit set whatever type the key declares.
        const auto set = std::uint32_t(std::clamp(*bits, 0.0, 65535.0));
        // With bits 5, binary 101, fans 0 and 2 read as 1 and fan 1 reads as 0.
        return ((set >> fan) & 1u) ? 1.0 : 0.0;
    }
    return std::unexpected(Failure::unsupported);
}

// Success means that the mode was read back as wanted, not merely that the write was accepted.
FanHardwareAccess::Result FanHardware::setMode(SmcConnection& connection, int fan, bool manual) {
    const FanKeyLayout& keys = *m_layout;
    const char wanted = manual ? 1 : 0;
    if (const auto it = keys.modeKeys.find(fan); it != keys.modeKeys.end()) {
        const QString& key = it->second;
        // A key that the controller cannot describe fails here, before the first write.
        if (const auto info = keyInfo(connection, key); !info)
            return std::unexpected(info.error());
        bool retry = false;
        const auto written = call(connection, key, SmcKeyData::writeBytes, 1, QByteArray(1, wanted));
        if (!written) {
            // Only a switch to manual on a layout with the test key gets a second attempt;
            // otherwise a refused write is final.
            if (!(manual && keys.testKey))
                return std::unexpected(Failure::io);
            retry = true;
        } else if (manual && keys.testKey) {
            // An accepted write may still have had no effect, so the value is read back, and
            // anything but 1 leads to the retry.
            const auto back = readValue(connection, key);
            retry = !back || *back != 1;
        }
        if (retry) {
            // The order matters: Ftst is set, the wait follows, and only then is the mode written
            // again. Ftst stays at 1 afterwards; returnAllToAutomatic clears it.
            if (auto test = call(connection, QStringLiteral("Ftst"), SmcKeyData::writeBytes, 1, QByteArray(1, 1)); !test)
                return std::unexpected(test.error());
            m_services.blockingSleep(3.0);
            if (auto again = call(connection, key, SmcKeyData::writeBytes, 1, QByteArray(1, wanted)); !again)
                return std::unexpected(again.error());
        }
        const auto confirmed = readValue(connection, key);
        if (!confirmed || *confirmed != double(wanted))
            return std::unexpected(Failure::io);
        return {};
    }
    if (keys.forceBits) {
        // The set is shared by the fans, so it is read, changed in one bit and written back whole.
        // From 5, forcing fan 1 gives 7 and releasing fan 2 gives 1; the other fans keep their
        // bits.
        const auto bits = readValue(connection, QStringLiteral("FS! "));
        if (!bits)
            return std::unexpected(bits.error());
        auto set = std::uint16_t(std::clamp(*bits, 0.0, 65535.0));
        if (fan < 16)
            set = manual ? std::uint16_t(set | (1u << fan)) : std::uint16_t(set & ~(1u << fan));
        // The high byte goes first, so a set of 7 is sent as the bytes 0 and 7.
        const char raw[2] = {char(set >> 8), char(set & 0xFF)};
        const QByteArray bytes(raw, 2);
        if (auto written = call(connection, QStringLiteral("FS! "), SmcKeyData::writeBytes, 2, bytes); !written)
            return std::unexpected(written.error());
        const auto mode = readMode(connection, fan);
        if (!mode || *mode != double(wanted))
            return std::unexpected(Failure::io);
        return {};
    }
    return std::unexpected(Failure::unsupported);
}

// A failed read of a fan's limits, speed or mode fails the whole snapshot, so a result covers the
// full fan count. A missing target or temperature is tolerated.
std::expected<FanHardwareSnapshot, FanHardwareAccess::Failure> FanHardware::snapshot() {
    if (!layout())
        return std::unexpected(Failure::unsupported);
    auto connection = openController();
    if (!connection)
        return std::unexpected(connection.error());
    SmcConnection& smc = **connection;
    FanHardwareSnapshot result;
    // Taken once, before the reads, so a value is never older than its stamp suggests.
    result.measuredUptime = m_services.uptime();
    for (int n = 0; n < m_layout->count; ++n) {
        const auto maximum = readValue(smc, fanKeyName(n, "Mx"));
        if (!maximum)
            return std::unexpected(maximum.error());
        auto minimum = readValue(smc, fanKeyName(n, "Mn"));
        if (!minimum)
            return std::unexpected(minimum.error());
        double min = *minimum;
        const double max = *maximum;
        // A fan that reports no minimum gets a quarter of its maximum: a maximum of 6000 gives
        // 1500.
        if (min <= 0)
            min = std::round(max * 0.25);
        // Written as a negation so that a NaN limit fails too. A maximum of 0 is also caught,
        // since the minimum is then 0 and not below it.
        if (!(min < max && max <= 30000))
            return std::unexpected(Failure::unsupported);
        const auto actualRead = readValue(smc, fanKeyName(n, "Ac"));
        if (!actualRead)
            return std::unexpected(actualRead.error());
        double actual = *actualRead;
        // Catches NaN as well as negative speeds.
        if (!(actual >= 0))
            actual = 0;
        const auto targetRead = readValue(smc, fanKeyName(n, "Tg"));
        // Without a readable target the measured speed stands in, and the result is then limited
        // to the fan's range: 900 with a minimum of 1500 becomes 1500.
        double target = targetRead ? *targetRead : actual;
        const auto mode = readMode(smc, n);
        if (!mode)
            return std::unexpected(mode.error());
        if (target <= min)
            target = min;
        target = std::min(target, max);
        result.fans.append({n, min, max, *mode, target, actual});
    }
    for (const QString& key : temperatureKeys) {
        if (result.temperatures.size() >= 4)
            break;
        const auto value = readValue(smc, key);
        // A sensor that fails or reads outside 1 to below 130 degrees is passed over and does not
        // count toward the four.
        if (!value || *value < 1.0 || *value >= 130.0)
            continue;
        result.temperatures[key] = {*value, result.measuredUptime};
    }
    return result;
}

// The checks come first and write nothing to the controller; from the journal on, a failure leaves
// work for restoreAutomatic.
FanHardwareAccess::Result FanHardware::claim(const std::set<qint64>& fans) {
    if (!layout() || !m_services.isRoot())
        return std::unexpected(Failure::unsupported);
    // The set is sorted, so its first and last ids bound the rest. With two fans, ids 0 and 1
    // pass.
    if (fans.empty() || *fans.begin() < 0 || *fans.rbegin() >= m_layout->count)
        return std::unexpected(Failure::unsupported);
    const auto current = snapshot();
    if (!current)
        return std::unexpected(current.error());
    // Only the requested fans must be in mode 0; another fan that is already forced does not block
    // the claim.
    for (const auto& fan : current->fans)
        if (fans.contains(fan.id) && fan.mode != 0)
            return std::unexpected(Failure::foreignControl);
    const auto present = m_services.journal.exists();
    if (!present)
        return std::unexpected(Failure::journal);
    // A journal left from an earlier claim means that those fans were not given back yet, so a
    // second claim is refused.
    if (*present)
        return std::unexpected(Failure::foreignControl);
    // The record must exist before the first mode write. If a later switch fails, fans already
    // forced stay so until restoreAutomatic finds this record and returns them.
    if (!m_services.journal.create())
        return std::unexpected(Failure::journal);
    auto connection = openController();
    if (!connection)
        return std::unexpected(connection.error());
    for (const qint64 fan : fans)
        if (auto switched = setMode(**connection, int(fan), true); !switched)
            return switched;
    return {};
}

FanHardwareAccess::Result FanHardware::setTarget(double rpm, qint64 fan) {
    if (!layout() || !m_services.isRoot() || fan < 0 || fan >= m_layout->count || !std::isfinite(rpm))
        return std::unexpected(Failure::unsupported);
    const auto present = m_services.journal.exists();
    if (!present)
        return std::unexpected(Failure::journal);
    // No journal means no claim, so there is no right to write a target.
    if (!*present)
        return std::unexpected(Failure::unsupported);
    auto connection = openController();
    if (!connection)
        return std::unexpected(connection.error());
    SmcConnection& smc = **connection;
    const auto minimum = readValue(smc, fanKeyName(int(fan), "Mn"));
    const auto maximum = readValue(smc, fanKeyName(int(fan), "Mx"));
    if (!minimum)
        return std::unexpected(minimum.error());
    if (!maximum)
        return std::unexpected(maximum.error());
    if (rpm < std::min(*minimum, *maximum * 0.25) || rpm > *maximum)
        return std::unexpected(Failure::unsupported);
    // The mode is read again just before the write, because something else may have taken the fan
    // since the claim.
    const auto mode = readMode(smc, int(fan));
    if (!mode)
        return std::unexpected(mode.error());
    if (*mode != 1)
        return std::unexpected(Failure::foreignControl);
    const QString key = fanKeyName(int(fan), "Tg");
    // The key's own type and size shape the bytes, so the same speed can be encoded differently
    // from one controller to another.
    const auto info = keyInfo(smc, key);
    if (!info)
        return std::unexpected(info.error());
    const auto bytes = SmcAccess::encode(rpm, info->second, info->first);
    if (!bytes)
        return std::unexpected(Failure::unsupported);
    if (auto written = call(smc, key, SmcKeyData::writeBytes, std::uint8_t(info->first), *bytes); !written)
        return std::unexpected(written.error());
    return {};
}

// Walks the whole layout, not just the claimed fans, because this journal is created without a
// list of them.
FanHardwareAccess::Result FanHardware::returnAllToAutomatic(SmcConnection& connection) {
    for (int n = 0; n < m_layout->count; ++n) {
        if (const auto it = m_layout->modeKeys.find(n); it != m_layout->modeKeys.end()) {
            const auto mode = readValue(connection, it->second);
            if (!mode)
                return std::unexpected(mode.error());
            if (*mode == 1) {
                if (auto back = setMode(connection, n, false); !back)
                    return back;
            } else if (*mode != 0) {
                // A mode other than 0 or 1 was not set by this class, so it is left as it is and
                // the return stops.
                return std::unexpected(Failure::foreignControl);
            }
        } else if (m_layout->forceBits) {
            const auto mode = readMode(connection, n);
            if (!mode)
                return std::unexpected(mode.error());
            if (*mode == 1)
                if (auto back = setMode(connection, n, false); !back)
                    return back;
        } else {
            return std::unexpected(Failure::unsupported);
        }
        // Checked even for a fan that needed no switch, so the loop moves on only past fans that
        // read 0.
        const auto after = readMode(connection, n);
        if (!after || *after != 0)
            return std::unexpected(Failure::io);
    }
    // Comes after the loop, when the fans have read 0, and writes only if Ftst still holds 1.
    if (m_layout->testKey) {
        const auto test = readValue(connection, QStringLiteral("Ftst"));
        if (test && *test == 1)
            if (auto reset = call(connection, QStringLiteral("Ftst"), SmcKeyData::writeBytes, 1, QByteArray(1, 0)); !reset)
                return std::unexpected(reset.error());
    }
    return {};
}

// With no journal this succeeds without root and without touching the controller, so it can be
// called when nothing was claimed.
FanHardwareAccess::Result FanHardware::restoreAutomatic() {
    const auto present = m_services.journal.exists();
    if (!present)
        return std::unexpected(Failure::journal);
    if (!*present)
        return {};
    if (!m_services.isRoot() || !layout())
        return std::unexpected(Failure::unsupported);
    {
        // The inner scope ends the connection before the journal is removed.
        auto connection = openController();
        if (!connection)
            return std::unexpected(connection.error());
        if (auto back = returnAllToAutomatic(**connection); !back)
            return back;
    }
    // Removed last: after any earlier failure the record remains and the next call starts over.
    if (!m_services.journal.remove())
        return std::unexpected(Failure::journal);
    return {};
}

} // namespace quorvel
