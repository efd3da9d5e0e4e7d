#include "platform/windows/WindowManagerTiling.h"

#include "platform/files/SmallFileReading.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr qsizetype maxSettingsBytes = 8 * 1024 * 1024;
// Deeper parent chains than any dconf key path are a damaged file, or a loop.
constexpr int maxKeyDepth = 64;

// The header and hash items of a GVDB file, the format of dconf's databases, in little-endian order.
constexpr qsizetype headerBytes = 24;
constexpr qsizetype hashHeaderBytes = 8;
constexpr qsizetype itemBytes = 24;
constexpr quint32 noParent = 0xffffffff;

// Byte by byte, which callers keep inside the file.
quint32 word(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

quint16 half(const QByteArray& bytes, qsizetype at) {
    return quint16(uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8));
}

// Whether [start, end) lies inside `bytes`.
bool inside(const QByteArray& bytes, quint64 start, quint64 end) {
    return start <= end && end <= quint64(bytes.size());
}

std::optional<QByteArray> readSettings(const QString& path) {
    return readSmallFile(path, maxSettingsBytes);
}

// The files named `relative` under the user's configuration folder, then the system's.
QStringList configFiles(const WindowManagerTiling::Folders& folders, const QString& relative) {
    QStringList files;
    if (!folders.configHome.isEmpty())
        files.append(folders.configHome + QLatin1Char('/') + relative);
    for (const QString& folder : folders.configDirs)
        if (!folder.isEmpty())
            files.append(folder + QLatin1Char('/') + relative);
    return files;
}

// A KConfig Boolean: "true", "on", "yes" or a non-zero number; nothing for any other text.
std::optional<bool> kconfigBoolean(const QByteArray& value) {
    const QByteArray text = value.trimmed().toLower();
    if (text == "true" || text == "on" || text == "yes" || text == "1")
        return true;
    if (text == "false" || text == "off" || text == "no" || text == "0")
        return false;
    return std::nullopt;
}

// The value of `key` in `group` of a KConfig file, with KConfig's "[$i]"-style markers after a group
// or key name ignored.
std::optional<bool> kconfigValue(const QByteArray& file, const QByteArray& group, const QByteArray& key) {
    const auto withoutMarkers = [](QByteArray name) {
        const qsizetype marker = name.indexOf("[$");
        if (marker >= 0)
            name.truncate(marker);
        return name.trimmed();
    };
    bool inGroup = false;
    std::optional<bool> found;
    for (const QByteArray& raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArray rest = line.mid(close + 1);
            inGroup = close > 0 && line.mid(1, close - 1) == group && (rest.isEmpty() || rest.startsWith("[$"));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0)
            continue;
        if (withoutMarkers(line.left(equals)) == key) {
            // A later line of the same key replaces an earlier one, as KConfig reads it.
            if (const std::optional<bool> value = kconfigBoolean(line.mid(equals + 1)))
                found = value;
        }
    }
    return found;
}

// The first file of the cascade that sets the key decides; the user's comes first.
std::optional<bool> kconfigCascade(const QStringList& files, const QByteArray& group, const QByteArray& key) {
    for (const QString& path : files) {
        const std::optional<QByteArray> file = readSettings(path);
        if (!file)
            continue;
        if (const std::optional<bool> value = kconfigValue(*file, group, key))
            return value;
    }
    return std::nullopt;
}

// The "value" of the property at general/tile_on_move of an xfconf channel file.
std::optional<bool> xfconfTileOnMove(const QByteArray& file) {
    QXmlStreamReader xml(file);
    QStringList path;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("property")) {
                path.append(xml.attributes().value(QLatin1String("name")).toString());
                if (path == QStringList{QStringLiteral("general"), QStringLiteral("tile_on_move")}) {
                    const QStringView value = xml.attributes().value(QLatin1String("value"));
                    if (value == QLatin1String("true"))
                        return true;
                    if (value == QLatin1String("false"))
                        return false;
                    return std::nullopt;
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("property") && !path.isEmpty())
                path.removeLast();
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

enum class Manager { gnomeShell, mutter, kwin, xfwm4 };

// Each manager's name for itself on the display, as it sets it on its check window.
std::optional<Manager> managerOf(const QString& name) {
    const QString lower = name.trimmed().toLower();
    if (lower == QLatin1String("gnome shell"))
        return Manager::gnomeShell;
    if (lower.startsWith(QLatin1String("mutter")))
        return Manager::mutter;
    if (lower == QLatin1String("kwin"))
        return Manager::kwin;
    if (lower == QLatin1String("xfwm4"))
        return Manager::xfwm4;
    return std::nullopt;
}

} // namespace

const QString WindowManagerTiling::gnomeShellName = QStringLiteral("GNOME Shell edge tiling");
const QString WindowManagerTiling::mutterName = QStringLiteral("Mutter edge tiling");
const QString WindowManagerTiling::kwinName = QStringLiteral("KWin quick tiling");
const QString WindowManagerTiling::xfwm4Name = QStringLiteral("Xfwm4 tiling");

bool WindowManagerTiling::isWindowManagerTiling(const QString& name) {
    return name == gnomeShellName || name == mutterName || name == kwinName || name == xfwm4Name;
}

WindowManagerTiling::Folders WindowManagerTiling::Folders::standard() {
    Folders folders;
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory convention takes absolute paths only; a relative one is ignored.
    folders.configHome = !home.isEmpty() && QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.config");
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders.configDirs.append(folder);
    if (folders.configDirs.isEmpty())
        folders.configDirs.append(QStringLiteral("/etc/xdg"));
    return folders;
}

WindowManagerTiling::WindowManagerTiling(Folders folders)
    : m_folders(std::move(folders)) {}

QStringList WindowManagerTiling::enabled(const QString& windowManagerName) const {
    const std::optional<Manager> manager = managerOf(windowManagerName);
    if (!manager)
        return {};
    switch (*manager) {
    case Manager::gnomeShell:
        return mutterEdgeTiling() ? QStringList{gnomeShellName} : QStringList{};
    case Manager::mutter:
        return mutterEdgeTiling() ? QStringList{mutterName} : QStringList{};
    case Manager::kwin:
        return kwinEdgeTiling() ? QStringList{kwinName} : QStringList{};
    case Manager::xfwm4:
        return xfwm4TileOnMove() ? QStringList{xfwm4Name} : QStringList{};
    }
    return {};
}

bool WindowManagerTiling::mutterEdgeTiling() const {
    // Mutter's schema turns it on; only the user's database can turn it off.
    if (m_folders.configHome.isEmpty())
        return true;
    const std::optional<QByteArray> database = readSettings(m_folders.configHome + QStringLiteral("/dconf/user"));
    if (!database)
        return true;
    return dconfBoolean(*database, u"/org/gnome/mutter/edge-tiling").value_or(true);
}

bool WindowManagerTiling::kwinEdgeTiling() const {
    // Both are on unless set off: dragging to the top maximises, to a side or corner tiles.
    const QStringList files = configFiles(m_folders, QStringLiteral("kwinrc"));
    return kconfigCascade(files, "Windows", "ElectricBorderMaximize").value_or(true) ||
           kconfigCascade(files, "Windows", "ElectricBorderTiling").value_or(true);
}

bool WindowManagerTiling::xfwm4TileOnMove() const {
    for (const QString& path :
         configFiles(m_folders, QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml"))) {
        const std::optional<QByteArray> file = readSettings(path);
        if (!file)
            continue;
        if (const std::optional<bool> value = xfconfTileOnMove(*file))
            return *value;
    }
    // Xfwm4's own defaults turn it on.
    return true;
}

std::optional<bool> WindowManagerTiling::dconfBoolean(const QByteArray& database, QStringView key) {
    if (database.size() < headerBytes || !database.startsWith("GVariant"))
        return std::nullopt;
    const quint32 rootStart = word(database, 16);
    const quint32 rootEnd = word(database, 20);
    if (!inside(database, rootStart, rootEnd) || rootEnd - rootStart < hashHeaderBytes)
        return std::nullopt;
    // The low 27 bits count the bloom filter's words; the top five are its shift.
    const quint32 bloomWords = word(database, rootStart) & ((1u << 27) - 1);
    const quint32 buckets = word(database, rootStart + 4);
    const quint64 itemsStart = quint64(rootStart) + hashHeaderBytes + 4 * (quint64(bloomWords) + buckets);
    if (itemsStart > rootEnd)
        return std::nullopt;
    const quint32 items = quint32((rootEnd - itemsStart) / itemBytes);

    // Each item holds its own part of the key; the whole key is its parents' parts before it.
    const auto itemAt = [&](quint32 index) { return qsizetype(itemsStart + quint64(index) * itemBytes); };
    const auto keyOf = [&](quint32 index) -> std::optional<QByteArray> {
        QByteArray whole;
        for (int depth = 0; index != noParent; ++depth) {
            if (index >= items || depth > maxKeyDepth)
                return std::nullopt;
            const qsizetype item = itemAt(index);
            const quint32 start = word(database, item + 8);
            const quint32 size = half(database, item + 12);
            if (!inside(database, start, quint64(start) + size))
                return std::nullopt;
            whole.prepend(database.constData() + start, size);
            index = word(database, item + 4);
        }
        return whole;
    };
    const QByteArray wanted = key.toUtf8();
    for (quint32 index = 0; index < items; ++index) {
        const qsizetype item = itemAt(index);
        if (database.at(item + 14) != 'v')
            continue;
        // Only the last part needs reading in full for the items that cannot match.
        const quint32 partSize = half(database, item + 12);
        if (partSize > quint32(wanted.size()))
            continue;
        const std::optional<QByteArray> whole = keyOf(index);
        if (!whole || *whole != wanted)
            continue;
        // A variant: the value's bytes, a zero byte, then the value's type; a Boolean is one byte.
        const quint32 start = word(database, item + 16);
        const quint32 end = word(database, item + 20);
        if (!inside(database, start, end) || end - start != 3 || database.at(end - 2) != 0 ||
            database.at(end - 1) != 'b')
            return std::nullopt;
        return database.at(start) != 0;
    }
    return std::nullopt;
}

} // namespace talvorn::platform
