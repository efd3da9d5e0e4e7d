// What another program's process shows in /proc: its cgroup lines and, inside a Flatpak sandbox
// whose files the program controls, /.flatpak-info.
#include "fuzz/FuzzCheck.h"
#include "platform/apps/ProcApplicationReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::platform::ApplicationIdentityFacts;
using talvorn::platform::ProcApplicationReader;

namespace {

// An id read from another program names a desktop file, so it must be a plain file-name part: never
// empty, no folder separator, no leading dot (which would allow ".."), no control character.
void requirePlainId(const std::optional<QString>& id, const char* what, const QByteArray& input) {
    if (!id)
        return;
    const bool plain = !id->isEmpty() && id->size() <= 255 && !id->startsWith(QLatin1Char('.')) &&
                       std::none_of(id->cbegin(), id->cend(), [](QChar c) {
                           return c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() >= 0x7f;
                       });
    require(plain, what, input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    ApplicationIdentityFacts facts;
    ProcApplicationReader::readCgroup(content, facts);
    requirePlainId(facts.flatpakId, "a Flatpak id from a cgroup is a plain name", content);
    requirePlainId(facts.snapId, "a Snap id from a cgroup is a plain name", content);
    requirePlainId(facts.launchedUnitId, "a launch unit's id from a cgroup is a plain name", content);
    requirePlainId(ProcApplicationReader::flatpakIdFromInfo(content),
                   "a Flatpak id from .flatpak-info is a plain name", content);
    return 0;
}
