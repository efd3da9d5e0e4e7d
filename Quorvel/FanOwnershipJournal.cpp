/*
 * Keeps one small record in the state folder, where its presence alone tells that fans are held;
 * every call goes to the folder, so nothing is cached between them.
 */
#include "Quorvel/FanOwnershipJournal.h"

namespace quorvel {

FanOwnershipJournal::FanOwnershipJournal(StateFolder folder, QString name, qint64 maxBytes)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_maxBytes(maxBytes) {}

std::expected<std::optional<QByteArray>, bool> FanOwnershipJournal::contents() const {
    const auto bytes = m_folder.read(m_name, m_maxBytes);
    if (!bytes)
        return std::unexpected(false);
    // With a one-byte limit, a lone byte other than 0x01 is a failure and not a record, while an
    // empty file still passes as present.
    if (*bytes && m_maxBytes == 1 && (*bytes)->size() == 1 && (*bytes)->at(0) != '\x01')
        return std::unexpected(false);
    return *bytes;
}

std::expected<bool, bool> FanOwnershipJournal::exists() const {
    const auto bytes = contents();
    if (!bytes)
        return std::unexpected(false);
    return bytes->has_value();
}

bool FanOwnershipJournal::create(const QByteArray& bytes) const {
    if (bytes.size() > m_maxBytes)
        return false;
    return m_folder.create(m_name, bytes);
}

// Removing an absent record succeeds, so a repeated call does no harm, but one that cannot be read
// is left in place.
bool FanOwnershipJournal::remove() const {
    const auto present = exists();
    if (!present)
        return false;
    if (!*present)
        return true;
    return m_folder.remove(m_name);
}

} // namespace quorvel
