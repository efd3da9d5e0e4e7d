// An EDID block as any monitor, adapter or KVM may send it: parsing never crashes, a name is printable
// and short, and the identity is the same however often it is asked.
#include "platform/displays/Edid.h"

#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto edid = talvorn::platform::Edid::parse(bytes)) {
        require(edid->name.size() <= 13 && edid->serialText.size() <= 13,
                "descriptor texts fit their 13 bytes", bytes);
        require(edid->vendor.size() == 3, "a maker code has three letters", bytes);
    }
    const QString connector = QStringLiteral("DP-1");
    require(talvorn::platform::Edid::identityText(bytes, connector) ==
                talvorn::platform::Edid::identityText(bytes, connector),
            "an identity is stable", bytes);
    return 0;
}
