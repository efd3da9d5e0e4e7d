// The update's outside records (a release, a hang record, a build folder's identity, a signed
// manifest), whatever the bytes: each either decodes or not, and what decodes survives its own
// encoding unchanged.
#include "TALVORN/maintenance/update/AppInfo.h"
#include "TALVORN/maintenance/update/HangRecord.h"
#include "TALVORN/maintenance/update/Release.h"
#include "TALVORN/maintenance/update/UpdateManifest.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto release = talvorn::Release::decode(bytes)) {
        require(talvorn::Release::fromJson(release->toJson()) == release, "a release survives its encoding", bytes);
        static_cast<void>(release->buildNumber());
    }
    if (const auto hang = talvorn::HangRecord::decode(bytes))
        require(talvorn::HangRecord::decode(hang->encoded()).has_value(), "a hang record decodes again", bytes);
    if (const auto info = talvorn::AppInfo::decode(bytes)) {
        require(!info->id.isEmpty() && !info->executable.startsWith(QLatin1Char('/')), "an identity names a program inside",
                bytes);
        require(talvorn::AppInfo::decode(info->encoded()) == info, "an identity survives its encoding", bytes);
    }
    if (const auto manifest = talvorn::UpdateManifest::decode(bytes))
        require(talvorn::UpdateManifest::decode(manifest->encoded()) == manifest, "a manifest survives its encoding", bytes);
    static_cast<void>(talvorn::Release::buildNumber(QString::fromUtf8(bytes)));
    return 0;
}
