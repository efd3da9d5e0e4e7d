#pragma once

#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/clipboard/store/ClipboardKind.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <expected>

namespace talvorn {

// The user's clipboard history settings, kept as JSON under "talvorn.clipboard.preferences.v1".
struct ClipboardPreferences {
    static inline const QString defaultsKey = QStringLiteral("talvorn.clipboard.preferences.v1");

    qint64 maximumItems = 50;
    qint64 retentionHours = 24;
    bool keepsHistoryAfterRestart = false;
    QSet<QString> excludedBundleIDs = defaultExcludedBundleIDs();
    QSet<ClipboardKind> allowedKinds = {ClipboardKind::text, ClipboardKind::link, ClipboardKind::image,
                                        ClipboardKind::files};

    // The password managers whose copies are never recorded: their macOS identifiers, and the
    // desktop-file ids of the same managers on Linux.
    static QSet<QString> defaultExcludedBundleIDs();

    // The clipboard type by which password managers on Linux (KeePassXC among them) mark a copied
    // secret, and the value that marks it: such a copy is never recorded, whatever application made it.
    static inline const QString passwordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");
    static inline const QByteArray passwordManagerSecretValue = QByteArrayLiteral("secret");

    bool isValid() const;

    QByteArray toJson() const;
    // All five keys are required; a kind name that is not one of the four makes the whole document
    // unreadable (`decoding`). The values are not checked here: see isValid.
    static std::expected<ClipboardPreferences, ClipboardError> fromJson(const QByteArray& json);

    friend bool operator==(const ClipboardPreferences&, const ClipboardPreferences&) = default;
};

} // namespace talvorn
