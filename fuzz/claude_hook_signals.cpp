// The Claude Code hook's signal files, which any process of the user can drop in the signal folder,
// and Claude Code's settings file as the hook bridge reads it for its status.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/agents/ClaudeHookBridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        if (const auto signal = claudehook::Signal::parse(bytes, QStringLiteral("4242-17"))) {
            require(!signal->sessionID.isEmpty() && signal->sessionID.size() <= 200, "a session id is short", bytes);
            require(!signal->workingPath || signal->workingPath->startsWith(QLatin1Char('/')), "a working path is absolute", bytes);
        }
        return 0;
    }
    static QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/.claude"));
    QFile file(claudehook::settingsPath(home.path()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    (void)claudehook::hookStatus(home.path());
    return 0;
}
