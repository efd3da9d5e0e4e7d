// The shared settings file as another computer wrote it, or anyone: what the reader accepts must write
// again, read back equal, list its sections in their fixed order, and stay acceptable (or be left with
// no section at all) when filtered to any choice of sections; the changes an import of it makes pass
// the check every change list passes before it is stored.
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RegisteredSections.h"

#include <cstddef>
#include <cstdint>

using talvorn::ConfigurationSection;
using talvorn::PortableConfiguration;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto record = PortableConfiguration::decode(bytes);
    if (!record)
        return 0;
    const auto written = PortableConfiguration::encoded(*record);
    require(bool(written), "an accepted file writes again", bytes);
    const auto again = PortableConfiguration::decode(*written);
    require(again && *again == *record, "a written file reads back equal", bytes);

    const QList<ConfigurationSection> sections = record->sections();
    for (qsizetype index = 1; index < sections.size(); ++index)
        require(int(sections[index - 1]) < int(sections[index]), "sections are listed in their fixed order", bytes);

    // The choice of sections taken from the input's own length, so every subset is reached.
    QSet<ConfigurationSection> chosen;
    for (int bit = 0; bit < 12; ++bit)
        if (size & (size_t(1) << bit))
            chosen.insert(ConfigurationSection(bit));
    const PortableConfiguration filtered = record->filtered(chosen);
    require(filtered.sections().isEmpty() || PortableConfiguration::validate(filtered),
            "a filtered file stays acceptable", bytes);

    if (const auto changes = talvorn::ConfigurationMutation::importChanges(*record, talvorn::ConfigurationMappings{}))
        require(bool(talvorn::ConfigurationMutation::validateChanges(*changes)), "an import's changes pass the check",
                bytes);
    return 0;
}
