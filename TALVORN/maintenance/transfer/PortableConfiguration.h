#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The portable settings file: a format name, a version, when it was made, and up to twelve sections
// in the fixed order of the sections. It carries no name a user gave, no path, history or device: the
// writer replaces or drops them, and the acceptance test refuses a file that still carries them.
//
// JSON: one object, keys sorted, pretty-printed, at most 1,048,576 bytes written or read; absent
// sections are left out and a null section reads as absent; unknown top-level keys are ignored;
// `createdAt` counts seconds from 2001-01-01 00:00:00 UTC.
struct PortableConfiguration {
    static inline const QString formatName = QStringLiteral("app.talvorn.shared-configuration");
    static constexpr qsizetype byteLimit = 1'048'576;

    QString format = formatName;
    qint64 version = 1;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    // The present sections a tool lends the transfer, each as the file holds it (see isLentSection).
    QMap<ConfigurationSection, QJsonValue> lent;

    // The acceptance test: format, version, date and at least one section (`unsupported`), then each
    // section's own rules (`invalid`; a tool's own refusal is passed on). A lent section that no tool
    // registered is `unsupported`.
    static std::expected<void, ConfigurationTransferError> validate(const PortableConfiguration& record);
    // More than 1,048,576 bytes are `tooLarge` unread; JSON that is not this record is the reader's
    // failure; then the acceptance test.
    static std::expected<PortableConfiguration, ConfigurationTransferError> decode(const QByteArray& bytes);
    // The acceptance test, then the file's bytes; `tooLarge` above 1,048,576 (also known as encodedData).
    static std::expected<QByteArray, ConfigurationTransferError> encoded(const PortableConfiguration& record);

    bool hasSection(ConfigurationSection section) const;
    // The present sections in the fixed order.
    QList<ConfigurationSection> sections() const;
    // A copy without the sections outside `chosen`.
    PortableConfiguration filtered(const QSet<ConfigurationSection>& chosen) const;

    QJsonObject toJson() const;

    friend bool operator==(const PortableConfiguration&, const PortableConfiguration&) = default;
};

} // namespace talvorn
