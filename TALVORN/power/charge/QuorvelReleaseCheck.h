#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace talvorn {

class ServiceRegistration;

// Whether Quorvel has let go of everything although it did not answer: none of its ownership records
// remains (looked at without following links; anything but "does not exist" is a doubt), the service
// manager knows no such service, and the records are still gone after that answer. The sleep guard's
// record counts too: while it exists the lid may still be kept from sleeping.
class QuorvelReleaseCheck final {
public:
    static inline const QStringList recordNames{QStringLiteral("charge-owned"), QStringLiteral("adapter-owned"),
                                                QStringLiteral("fan-owned"), QStringLiteral("system-limit"),
                                                QStringLiteral("sleep-guard")};

    explicit QuorvelReleaseCheck(QString stateFolder = QStringLiteral("/var/lib/talvorn"));

    // True when every record is certainly absent.
    bool recordsGone() const;
    // Calls `done` once with the answer; false on every doubt.
    void run(ServiceRegistration& registration, std::function<void(bool)> done) const;

private:
    QString m_folder;
};

} // namespace talvorn
