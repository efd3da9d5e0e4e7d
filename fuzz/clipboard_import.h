// Shared by the import reader programs: the input is written as a database file, opened read-only the
// way an import opens its private copy, and read by one reader.
#pragma once

#include "TALVORN/clipboard/store/ClipboardImporter.h"
#include "fuzz/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace talvorn::fuzz {

template <typename Read>
int readDatabase(const uint8_t* data, size_t size, Read read)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/input.sqlite");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto reader = SQLiteReader::open(path, QStringLiteral("Fuzz"));
    if (!reader)
        return 0;
    const auto preview = read(**reader, folder.path());
    if (preview) {
        for (const ClipboardImportItem& item : preview->items)
            require(!std::holds_alternative<ClipboardRawPayload::Files>(item.raw.value), "readers never produce files");
        require(preview->unsupported >= 0 && preview->imagesLeftBehind >= 0, "counts are never negative");
        require(preview->items.size() <= ClipboardImporter::copyLimit, "at most 5,000 copies are read");
    } else {
        require(!preview.error().message.isEmpty(), "a failed read says why");
    }
    return 0;
}

} // namespace talvorn::fuzz
