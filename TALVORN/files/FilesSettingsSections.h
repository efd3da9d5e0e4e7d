#pragma once

#include "TALVORN/files/rename/RenamePlanning.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QJsonObject>
#include <QString>
#include <expected>
#include <memory>

namespace talvorn {

// The exported settings of three small tools: the batch renamer's numbering (never its texts or date),
// the text actions' transform and the disk-space tool's measure. The two names are plain texts that
// decode whatever they say; only the check refuses one outside its list.
struct PortableUtilityPreferences {
    bool preservesExtension = true;
    files::RenameNumbering numbering = files::RenameNumbering::none;
    qint64 numberStart = 1;
    qint64 numberDigits = 3;
    QString textTransform = QStringLiteral("plain");
    QString diskMetric = QStringLiteral("Logical Size");

    // A start of 0 to 999999, 1 to 6 digits, and names exactly as listed, letter case included.
    bool isValid() const;

    QJsonObject toJson() const;
    static std::expected<PortableUtilityPreferences, ConfigurationTransferError> fromJson(const QJsonValue& value);

    friend bool operator==(const PortableUtilityPreferences&, const PortableUtilityPreferences&) = default;
};

// The renamer's, text actions' and disk-space tool's settings ("utilities") as the settings transfer
// moves them, in the record above.
std::shared_ptr<const SettingsSection> utilitiesSettingsSection();

} // namespace talvorn
