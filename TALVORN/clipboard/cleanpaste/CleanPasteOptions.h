#pragma once

#include "TALVORN/clipboard/cleanpaste/CleanPasteReplacement.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace talvorn {

// The user's clean-paste settings, stored as one JSON record under "talvorn.cleanPaste.options.v1".
struct CleanPasteOptions {
    static constexpr const char* key = "talvorn.cleanPaste.options.v1";
    static constexpr qsizetype maximumExcludedApps = 100;
    static constexpr qsizetype maximumReplacements = 50;
    static const QStringList& defaultExcludedApps();

    bool automatic = false;
    bool removesTracking = true;
    bool removesInvisible = true;
    bool plainSpaces = true;
    bool tidiesLines = true;
    bool tidiesLists = true;
    bool straightQuotes = false;
    bool joinsLines = false;
    bool keepsLinks = false;
    // Desktop-file ids of applications whose copies are left untouched.
    QStringList excludedApps = defaultExcludedApps();
    QList<CleanPasteReplacement> replacements;

    bool operator==(const CleanPasteOptions&) const = default;

    // All eleven keys, always, in field order.
    QByteArray toJson() const;
    // Tolerant key by key; nothing only when the top level is not an object.
    static std::optional<CleanPasteOptions> fromJson(const QByteArray& bytes);
};

} // namespace talvorn
