// Codex's sign-in file and its usage reply: the file any process of the user may write, the reply
// whatever the service (or something in its place) sends. The first byte picks which.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiusage/CodexLiveUsage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());
    switch (data[0] % 3) {
    case 0: {
        static QTemporaryDir home;
        QDir().mkpath(home.path() + QStringLiteral("/.codex"));
        QFile file(home.path() + QStringLiteral("/.codex/auth.json"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
        file.close();
        if (const auto credentials = codexlive::readCredentials(home.path()))
            require(!credentials->accessToken.isEmpty(), "a sign-in has a token", bytes);
        break;
    }
    case 1:
        (void)codexlive::tokenClaims(QString::fromUtf8(bytes));
        break;
    default: {
        const auto [lanes, account] = codexlive::parseUsage(bytes, {}, now, QStringLiteral("en_US"));
        for (const auto& lane : lanes)
            require(!lane.id.isEmpty(), "every lane has an id", bytes);
        (void)account;
        break;
    }
    }
    return 0;
}
