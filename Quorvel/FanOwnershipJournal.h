#pragma once

#include "Quorvel/StateFolder.h"

#include <QByteArray>
#include <expected>
#include <optional>

namespace quorvel {

// The record that the helper has taken fans out of automatic control. The controller-key hardware writes
// the single byte 0x01 (an empty file also counts); the hwmon hardware writes each fan's original
// pwmN_enable value as text lines, up to `maxBytes`. Every failure is the journal failure (false).
class FanOwnershipJournal final {
public:
    FanOwnershipJournal(StateFolder folder, QString name = QStringLiteral("fan-owned"), qint64 maxBytes = 1);

    std::expected<bool, bool> exists() const;
    // The record's bytes, or nothing when there is none.
    std::expected<std::optional<QByteArray>, bool> contents() const;
    bool create(const QByteArray& bytes = QByteArray(1, '\x01')) const;
    bool remove() const;

private:
    StateFolder m_folder;
    QString m_name;
    qint64 m_maxBytes;
};

} // namespace quorvel
