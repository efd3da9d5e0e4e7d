// A Rectangle export as the user might choose one: read into rows, each row supported exactly when it
// has an arrangement and a valid shortcut, and a plan over the built-in shortcuts whose changes, when
// it makes any, the settings' own checks accept.
#include "TALVORN/maintenance/importers/RectangleMigration.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/RegisteredSections.h"

#include <cstddef>
#include <cstdint>

using talvorn::RectangleMigration;
using talvorn::RectangleMigrationPlan;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto document = RectangleMigration::parse(bytes);
    if (!document) {
        require(!document.error().message.isEmpty(), "every failure has a sentence for the user");
        return 0;
    }
    require(document->rows.size() <= RectangleMigration::mostActions, "at most 256 rows", bytes);
    QSet<QString> supported;
    for (const RectangleMigration::Row& row : document->rows) {
        require(row.isSupported() == !row.issue.has_value(), "a row without a reason is supported", bytes);
        if (row.isSupported()) {
            require(row.shortcut->isValid(), "a supported row's shortcut is valid", bytes);
            supported.insert(row.id);
        }
    }
    const talvorn::ConfigurationMutation::List baseline{
        {QStringLiteral("talvorn.windowBehavior"), std::nullopt},
        {QStringLiteral("talvorn.windowShortcuts"), std::nullopt},
    };
    const auto plan = RectangleMigrationPlan::build(*document, baseline);
    require(plan.has_value(), "an empty baseline always makes a plan", bytes);
    if (const auto changes = plan->mutations(supported, {}))
        require(talvorn::ConfigurationMutation::validateChanges(*changes).has_value(), "the changes pass their checks",
                bytes);
    return 0;
}
