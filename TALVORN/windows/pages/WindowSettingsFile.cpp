/*
 * Converts window settings to JSON bytes and back, and moves them to and from disk. Exporting
 * takes two calls, encode() for the bytes and write() for the file, while read() does the whole
 * import and hands out a configuration only after the size, parsing and validity checks have
 * passed.
 */
#include "TALVORN/windows/pages/WindowSettingsFile.h"

#include "TALVORN/kit/RegularFileReader.h"

#include <QJsonDocument>
#include <QSaveFile>

namespace talvorn {

namespace {

const QString unsupported =
    QStringLiteral("This is not a supported TALVORN window configuration. Nothing was changed.");

} // namespace

std::expected<QByteArray, QString> WindowSettingsFile::encode(const WindowManagementPreferences& behavior,
                                                              const QMap<WindowArrangement, KeyboardShortcut>& shortcuts) {
    WindowConfiguration configuration;
    configuration.version = WindowConfiguration::currentVersion;
    configuration.behavior = behavior;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        configuration.shortcuts.insert(rawValue(it.key()), it.value());
    // QJsonObject keeps its keys sorted, so the indented form is the sorted, readable one.
    const QByteArray data = QJsonDocument(configuration.toJson()).toJson(QJsonDocument::Indented);
    if (data.isEmpty())
        return std::unexpected(QStringLiteral("Settings could not be encoded."));
    return data;
}

std::expected<WindowConfiguration, QString> WindowSettingsFile::read(const QString& path) {
    // Asks for one byte more than the limit, so a file that is too long can show itself by its
    // size instead of looking like one that just fits: 131,072 bytes pass, 131,073 do not.
    const auto data = RegularFileReader::read(path, byteLimit + 1);
    if (!data || data->isEmpty() || data->size() > byteLimit)
        return std::unexpected(unsupported);
    const auto configuration = WindowConfiguration::fromJsonData(*data);
    if (!configuration || !configuration->isValid())
        return std::unexpected(unsupported);
    return *configuration;
}

std::expected<void, QString> WindowSettingsFile::write(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure, and a short write counts as one.
    // The chosen name gets the new content in commit(), so returning before that leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return std::unexpected(QStringLiteral("The export could not be saved."));
    return {};
}

} // namespace talvorn
