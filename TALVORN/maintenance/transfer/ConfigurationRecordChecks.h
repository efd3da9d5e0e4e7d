#pragma once

#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn {

// Decodes the data value of a transferable key as the feature's own record and applies the rule that
// feature accepts it by: `invalid` for a record that breaks its rule, the reader's own description
// for bytes that do not decode as it. A key whose value is not a record is accepted here; its kind
// and size are checked by the caller before.
std::expected<void, ConfigurationTransferError> checkStoredRecord(const QString& key, const QByteArray& data);

} // namespace talvorn
