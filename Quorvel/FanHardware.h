#pragma once

#include "Quorvel/FanHardwareAccess.h"
#include "Quorvel/FanKeyLayout.h"
#include "Quorvel/FanOwnershipJournal.h"
#include "Quorvel/SmcService.h"

#include <functional>
#include <optional>

namespace quorvel {

// The fans through the controller's keys. Every call names a key on the readable list (and, to write,
// the writable list) and writes need root; anything else fails before the controller is called. The key
// layout is probed once per instance.
class FanHardware final : public FanHardwareAccess {
public:
    struct Services {
        SmcService& service;
        FanOwnershipJournal journal;
        std::function<bool()> isRoot;
        std::function<double()> uptime;
        // Blocks the calling thread; the test-key retry waits 3 seconds through it.
        std::function<void(double)> blockingSleep;
    };

    static const QStringList temperatureKeys;

    explicit FanHardware(Services services);

    std::expected<FanHardwareSnapshot, Failure> snapshot() override;
    Result claim(const std::set<qint64>& fans) override;
    Result setTarget(double rpm, qint64 fan) override;
    Result restoreAutomatic() override;

    const std::optional<FanKeyLayout>& layout();

private:
    struct Open;
    std::expected<SmcKeyData, Failure> call(SmcConnection& connection, const QString& key, std::uint8_t command,
                                            std::uint8_t size, const QByteArray& input = {});
    std::expected<std::pair<int, QString>, Failure> keyInfo(SmcConnection& connection, const QString& key);
    std::expected<double, Failure> readValue(SmcConnection& connection, const QString& key);
    std::expected<double, Failure> readMode(SmcConnection& connection, int fan);
    Result setMode(SmcConnection& connection, int fan, bool manual);
    Result returnAllToAutomatic(SmcConnection& connection);
    std::expected<std::unique_ptr<SmcConnection>, Failure> openController();

    Services m_services;
    bool m_probed = false;
    std::optional<FanKeyLayout> m_layout;
};

} // namespace quorvel
