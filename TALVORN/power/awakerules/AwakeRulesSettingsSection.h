#pragma once

#include "TALVORN/power/awakerules/KeepAwakeRule.h"
#include "TALVORN/power/awakerules/PortableAwakeRule.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QUrl>
#include <expected>
#include <memory>
#include <optional>

namespace talvorn {

// The keep-awake rules ("rules") as the settings transfer moves them: each rule's trigger and limits,
// without its name, its state or where its application is. An import asks for this computer's
// application of each application rule and for the local value of each condition that names something
// of this computer, and stores the rules off, named "Rule " and their place, in a paused rule set; a
// restored rule set is paused as well, so no rule starts on its own.
std::shared_ptr<const SettingsSection> awakeRulesSettingsSection();

// One keep-awake rule as the file carries it: `invalid` for an application rule without a
// reverse-DNS application, or a record that fails its own check.
std::expected<PortableAwakeRule, ConfigurationTransferError> portableRule(const KeepAwakeRule& rule);

// The application a desktop entry the user picked names, as a rule may wait for it; none for an entry
// hidden from menus or TALVORN's own.
std::optional<SettingsApplicationChoice> awakeRuleApplicationChoice(const QUrl& entry);

} // namespace talvorn
