// NetworkManager's properties as QtDBus hands them over: any service on the system bus can claim to be
// it, so the values may be of any type. Reading them never crashes and always names one link.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzVariant.h"
#include "platform/network/NetworkPathNetworkManager.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::NetworkPath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    talvorn::fuzz::VariantSource source(bytes);
    const QVariantMap properties = source.map(
        0, {QStringLiteral("State"), QStringLiteral("PrimaryConnectionType"), QStringLiteral("Metered")});
    const NetworkPath::Link link = talvorn::platform::NetworkPathNetworkManager::linkFrom(properties);
    require(link >= NetworkPath::Link::wifi && link <= NetworkPath::Link::none, "one of the links", bytes);
    return 0;
}
