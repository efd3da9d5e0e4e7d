/*
 * Loads, saves and resets the rule set as one JSON value in the user defaults. Loading narrows the
 * value step by step, from presence through type, size, JSON syntax and record structure to
 * isValid, and reports the first step that fails. Saving applies the same validity and size limits
 * before it writes, so what it stores passes those checks on the next load. Resetting builds on
 * both: it loads to decide whether a recovery copy is needed, then saves the default set.
 */
#include "TALVORN/power/awakerules/KeepAwakeRuleStore.h"

#include "platform/defaults/Defaults.h"

#include <QJsonDocument>

namespace talvorn {

// The defaults object is shared with the caller and must not be null, because the methods use it
// without a check.
KeepAwakeRuleStore::KeepAwakeRuleStore(std::shared_ptr<platform::Defaults> defaults)
    : m_defaults(std::move(defaults)) {}

std::expected<KeepAwakeRuleConfiguration, KeepAwakeRuleStoreError> KeepAwakeRuleStore::loadKeepAwakeRules() const {
    const QString key(rulesKey);
    // Presence is tested apart from the type: a missing value means a first start and gives the
    // default set, while a present value of another type is an error.
    if (!m_defaults->value(key))
        return KeepAwakeRuleConfiguration{};
    const auto data = m_defaults->data(key);
    if (!data)
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::invalidConfiguration,
                                                       QStringLiteral("The stored rules are not a data value.")});
    // The size is checked before parsing, so an oversized value costs no parsing work. Exactly
    // 131,072 bytes still pass.
    if (data->size() > byteLimit)
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::invalidConfiguration,
                                                       QStringLiteral("The stored rules are too large.")});
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::decodingFailed,
                                                       QStringLiteral("The stored rules are not a JSON object.")});
    auto configuration = KeepAwakeRuleConfiguration::fromJson(document.object());
    if (!configuration)
        return std::unexpected(
            KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::decodingFailed, configuration.error().message});
    if (!configuration->isValid())
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::invalidConfiguration,
                                                       QStringLiteral("The stored rules are not a valid rule set.")});
    return *configuration;
}

std::expected<void, KeepAwakeRuleStoreError>
KeepAwakeRuleStore::saveKeepAwakeRules(const KeepAwakeRuleConfiguration& configuration) {
    if (!configuration.isValid())
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::invalidConfiguration,
                                                       QStringLiteral("The rules to save are not a valid rule set.")});
    // The limit applies to this compact form, not to the longer indented text that exportJSON
    // produces.
    const QByteArray json = QJsonDocument(configuration.toJson()).toJson(QJsonDocument::Compact);
    if (json.size() > byteLimit)
        return std::unexpected(KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::invalidConfiguration,
                                                       QStringLiteral("The rules to save are too large.")});
    if (auto written = m_defaults->setValue(QString(rulesKey), json); !written)
        return std::unexpected(
            KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::writeFailed, written.error().message});
    return {};
}

std::expected<void, KeepAwakeRuleStoreError> KeepAwakeRuleStore::resetKeepAwakeRules() {
    // A stored set that reads as one without rules holds nothing to recover: copying it would replace
    // the copy of the user's rules that an earlier reset kept, so a second reset leaves that copy alone.
    const auto stored = m_defaults->value(QString(rulesKey));
    const auto current = loadKeepAwakeRules();
    // A failed load counts as something worth keeping, so unreadable data is copied too. The copy
    // is skipped when nothing is stored or when the stored set loads with no rules.
    if (stored && !(current && current->rules.isEmpty())) {
        // Without the copy the reset would lose the user's rules: nothing is replaced then.
        if (auto kept = m_defaults->setValue(QString(recoveryKey), *stored); !kept)
            return std::unexpected(
                KeepAwakeRuleStoreError{KeepAwakeRuleStoreError::Kind::writeFailed, kept.error().message});
    }
    // This runs after the copy, so if the write fails the earlier value is already under the
    // recovery key. The default set also clears isPaused.
    return saveKeepAwakeRules(KeepAwakeRuleConfiguration{});
}

} // namespace talvorn
