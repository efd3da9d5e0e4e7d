/*
 * Installs and removes a Notification hook in Claude Code's settings file, and collects the small
 * files that hook drops. Connecting backs up the settings, prepares a private signal folder and
 * only then writes the hook; the hook's shell command saves its input there, and collectSignals
 * reads, deletes and sorts the results. A marker text inside the command is how later calls
 * recognise the hook. Edits work on the parsed JSON, but the raw bytes first read are kept and
 * compared just before saving, so a file that changed meanwhile is left alone.
 */
#include "TALVORN/automation/agents/ClaudeHookBridge.h"

#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::claudehook {

namespace {

// Keeps the user's key order and every number as written (1.0 stays 1.0, 2^64 − 1 stays whole).
using Json = nlohmann::ordered_json;

// Applies to both reads around an edit, the first one and the comparison before saving; a larger
// file is reported as unreadable and not edited.
constexpr qint64 largestSettings = 4194304;
// Status reads a file connect would refuse, but not without bound.
constexpr qint64 largestStatus = 64LL * 1024 * 1024;
// Deeper than any settings file; nesting beyond it is refused before the parser recurses.
constexpr int deepestNesting = 256;
constexpr qint64 largestSignal = 65536;
// Bounds the work of one collectSignals call. Names starting with a dot are not counted.
constexpr int entriesPerCall = 200;
// A signal file this old or older is deleted without being read: 119 whole seconds still counts,
// 120 does not.
constexpr qint64 freshSeconds = 120;

const QLatin1String notificationKey("Notification");

// Counts open brackets without checking that they match, which is left to the parser. With limit
// 1, "[[" is refused at the second bracket, while the same characters inside a JSON string count
// for nothing.
bool nestingWithin(const QByteArray& bytes, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and a doubled backslash does not escape the quote behind it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Despite the name, any JSON value is returned, arrays and numbers included; callers test for an
// object themselves.
std::optional<Json> parseObject(const QByteArray& bytes) {
    if (!nestingWithin(bytes, deepestNesting))
        return std::nullopt;
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    Json value = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The parsed object is what gets edited; the bytes are the file exactly as read, used for the
// backup and for noticing a change before saving. No bytes means there was no file, which differs
// from an empty file.
struct Settings {
    Json object = Json::object();
    std::optional<QByteArray> bytes; // none: no file
};

// Reads through a link, never blocking on something that is not a regular file.
std::expected<std::optional<QByteArray>, Failure> readBytes(const QString& path, qint64 limit) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a successful result without bytes. A link whose target is gone ends
        // here too.
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(Failure{Failure::Kind::unreadable, {}});
    }
    struct stat info{};
    QByteArray bytes;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (ok) {
        // The spare byte exposes growth during the read: a file exactly at the limit that gains
        // data comes out as limit + 1 bytes and is refused below.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            // Zero marks the end of the file, which may come early if the file shrank after fstat;
            // truncate then drops the unused part of the buffer.
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        ok = ok && got <= limit;
    }
    ::close(fd);
    if (!ok)
        return std::unexpected(Failure{Failure::Kind::unreadable, {}});
    return bytes;
}

std::expected<Settings, Failure> readSettings(const QString& path) {
    auto bytes = readBytes(path, largestSettings);
    if (!bytes)
        return std::unexpected(bytes.error());
    Settings settings;
    settings.bytes = *bytes;
    if (!*bytes)
        return settings;
    // A blank or zero-length file counts as an empty object. Its bytes stay set, so connect still
    // backs it up and compares against it.
    if (std::all_of((*bytes)->cbegin(), (*bytes)->cend(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
        return settings;
    auto parsed = parseObject(**bytes);
    if (!parsed)
        return std::unexpected(Failure{Failure::Kind::unreadable, {}});
    if (!parsed->is_object())
        return std::unexpected(Failure{Failure::Kind::notAnObject, {}});
    settings.object = std::move(*parsed);
    return settings;
}

// An empty array passes, since there is no element to object to.
bool arrayOfObjects(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_object(); });
}

// One command containing the marker makes the whole group ours, and removingHook drops groups as a
// unit. The marker may stand anywhere in the command text.
bool groupIsOurs(const Json& group) {
    const auto hooks = group.find("hooks");
    if (hooks == group.end() || !arrayOfObjects(*hooks))
        return false;
    return std::any_of(hooks->begin(), hooks->end(), [](const Json& hook) {
        const auto command = hook.find("command");
        return command != hook.end() && command->is_string()
               && command->get_ref<const std::string&>().find(marker) != std::string::npos;
    });
}

// A shape that is not understood counts as no hook, so hookStatus reports not connected and
// disconnect leaves the file unwritten.
bool containsHook(const Json& root) {
    const auto hooks = root.find("hooks");
    if (hooks == root.end() || !hooks->is_object())
        return false;
    const auto groups = hooks->find(notificationKey.latin1());
    if (groups == hooks->end() || !arrayOfObjects(*groups))
        return false;
    return std::any_of(groups->begin(), groups->end(), groupIsOurs);
}

// A "hooks" or "Notification" value of a shape Claude Code would not take is the user's to mend:
// replacing it would throw away what they wrote.
bool hooksWellFormed(const Json& root) {
    const auto hooks = root.find("hooks");
    if (hooks == root.end())
        return true;
    if (!hooks->is_object())
        return false;
    const auto groups = hooks->find(notificationKey.latin1());
    return groups == hooks->end() || arrayOfObjects(*groups);
}

// Works on its own copy and hands it back unchanged when the shapes do not fit. Groups of the user
// keep their order.
Json removingHook(Json root) {
    const auto hooks = root.find("hooks");
    if (hooks == root.end() || !hooks->is_object())
        return root;
    const auto groups = hooks->find(notificationKey.latin1());
    if (groups == hooks->end() || !arrayOfObjects(*groups))
        return root;
    Json kept = Json::array();
    for (const Json& group : *groups) {
        if (!groupIsOurs(group))
            kept.push_back(group);
    }
    // Containers left empty are removed as well, so settings that held nothing but our group end
    // up as an empty object, without a hollow "hooks" key.
    if (kept.empty())
        hooks->erase(notificationKey.latin1());
    else
        *groups = kept;
    if (hooks->empty())
        root.erase("hooks");
    return root;
}

Json addingHook(Json root) {
    // Removing first makes connecting repeatable: a second connect replaces the earlier group,
    // even one with a different command, instead of adding another.
    root = removingHook(std::move(root));
    Json hooks = root.contains("hooks") && root["hooks"].is_object() ? root["hooks"] : Json::object();
    Json groups = hooks.contains(notificationKey.latin1()) && arrayOfObjects(hooks[notificationKey.latin1()])
                      ? hooks[notificationKey.latin1()]
                      : Json::array();
    Json command = Json::object();
    command["type"] = "command";
    command["command"] = hookCommand().toStdString();
    command["timeout"] = 5;
    Json group = Json::object();
    group["matcher"] = "";
    group["hooks"] = Json::array({command});
    groups.push_back(group);
    hooks[notificationKey.latin1()] = groups;
    root["hooks"] = hooks;
    return root;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Saves in one step; a link is written through (the user's dotfiles stay linked) and an existing
// file keeps its mode.
bool saveAtomically(const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> mode) {
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // Resolving the link first makes the replacement land on the file behind it. The result is
        // empty for a link whose target does not exist, and saving then fails.
        target = info.canonicalFilePath();
        if (target.isEmpty())
            return false;
    }
    if (!mode && QFileInfo::exists(target))
        mode = QFile::permissions(target);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Rights go onto the temporary file before any content does, so the file that commit moves
    // into place already has them. A mode given by the caller wins over that of the existing file.
    if (mode)
        file.setPermissions(*mode);
    // After a short write commit is not reached, and QSaveFile discards its temporary file,
    // leaving the old one in place.
    return file.write(bytes) == bytes.size() && file.commit();
}

std::expected<void, Failure> writeSettings(const Json& object, const QString& path,
                                           const std::optional<QByteArray>& readBefore,
                                           const std::function<void()>& beforeReplacing) {
    std::string text;
    // dump throws when a string is not valid UTF-8; that becomes an ordinary failure before
    // anything on disk is touched.
    try {
        text = object.dump(2) + "\n";
    } catch (const Json::exception&) {
        return std::unexpected(Failure{Failure::Kind::writeFailed, {}});
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(Failure{Failure::Kind::writeFailed, {}});
    // Runs before the second read, so a change made to the file by this callback is caught by the
    // comparison below.
    if (beforeReplacing)
        beforeReplacing();
    // Claude Code may have saved the file since it was read: its change is not overwritten.
    const auto now = readBytes(path, largestSettings);
    // The comparison includes whether the file exists: one that appeared or vanished since the
    // first read also stops the save.
    if (!now || *now != readBefore)
        return std::unexpected(Failure{Failure::Kind::writeFailed, {}});
    if (!saveAtomically(path, QByteArray::fromStdString(text), std::nullopt))
        return std::unexpected(Failure{Failure::Kind::writeFailed, {}});
    return {};
}

std::expected<void, Failure> makeFolder(const QString& path) {
    // Cleared so that an error left by an earlier call is not reported as the reason; if it is
    // still zero, the message gives the path alone.
    errno = 0;
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return {};
    const int error = errno;
    return std::unexpected(Failure{Failure::Kind::folderFailed,
                                   error ? path + QStringLiteral(" (") + systemReason(error) + QLatin1Char(')') : path});
}

// The signal files carry session ids, working folders and the agent's own words: the folder is the
// user's alone. An existing folder with wider rights is narrowed; a link in its place is refused, so
// nothing is ever written through it.
std::expected<void, Failure> makePrivateFolder(const QString& path) {
    if (auto made = platform::PrivateFolder::make(path); !made) {
        const int error = made.error().error;
        return std::unexpected(Failure{Failure::Kind::folderFailed,
                                       error ? path + QStringLiteral(" (") + systemReason(error) + QLatin1Char(')') : path});
    }
    return {};
}

// Removes `name` below `dirfd` and, for a folder, everything in it, never through a link.
void removeTree(int dirfd, const QByteArray& name, int depth) {
    struct stat info{};
    // The entry itself is examined, so a link is unlinked below and its target stays untouched.
    if (fstatat(dirfd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        unlinkat(dirfd, name.constData(), 0);
        return;
    }
    // Caps the recursion. A folder nested deeper stays, and the folders above it then stay too,
    // because only empty ones can be removed.
    if (depth > 16)
        return;
    // O_NOFOLLOW matters even after the check above: if a link took the folder's place in between,
    // the open fails instead of leading elsewhere.
    const int child = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        return;
    if (DIR* dir = fdopendir(child)) {
        // Names are gathered before anything is deleted, since changing a folder while readdir
        // walks it may or may not affect what is still returned.
        QList<QByteArray> names;
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        for (const QByteArray& inner : names)
            removeTree(::dirfd(dir), inner, depth + 1);
        // fdopendir took over the descriptor, so closedir closes it as well; only when fdopendir
        // failed is it closed by hand.
        closedir(dir);
    } else {
        ::close(child);
    }
    unlinkat(dirfd, name.constData(), AT_REMOVEDIR);
}

// Opens the parent folder so that removal works relative to a descriptor. Links in the parent's
// path are followed, a link at the last name is not.
void removePath(const QString& path) {
    const QFileInfo info(path);
    const int parent = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    removeTree(parent, QFile::encodeName(info.fileName()), 0);
    ::close(parent);
}

const QSet<QString>& needsYouTypes() {
    static const QSet<QString> types{QStringLiteral("permission_prompt"), QStringLiteral("elicitation_dialog"),
                                     QStringLiteral("elicitation_url_dialog"), QStringLiteral("agent_needs_input")};
    return types;
}

} // namespace

// Ends the installed command as a shell comment and is what groupIsOurs searches for. With a
// different text, hooks already in users' settings would no longer be found: connect would add a
// second one and disconnect would leave the first.
const char* const marker = "TALVORN agent signal v1";

// hookCommand spells out the same folder with $HOME, so the two have to change together.
QString signalFolder(const QString& home) {
    return home + QStringLiteral("/.local/share/TALVORN/AgentSignals");
}

QString backupFolder(const QString& home) {
    return home + QStringLiteral("/.local/share/TALVORN/Backups");
}

QString settingsPath(const QString& home) {
    return home + QStringLiteral("/.claude/settings.json");
}

// Writes standard input to a dot file and then renames it, so a reader that skips dot names does
// not see a half-written signal. With parent process 4321 and shell 4400 the result is
// "4321-4400.json", from which Signal::parse takes 4321. Without the folder nothing is written,
// and "exit 0" keeps that from looking like a failed hook.
QString hookCommand() {
    // umask 077: the file is 0600 from the moment it exists, whatever Claude Code's own umask is.
    return QStringLiteral("umask 077; d=\"$HOME/.local/share/TALVORN/AgentSignals\"; [ -d \"$d\" ] && /bin/cat > \"$d/.$$.tmp\" && "
                          "/bin/mv -f \"$d/.$$.tmp\" \"$d/$PPID-$$.json\"; exit 0 # ")
           + QLatin1String(marker);
}

QString Failure::message() const {
    switch (kind) {
    case Kind::unreadable:
        return QStringLiteral("Claude Code's settings file couldn't be read as JSON, so TALVORN didn't change it.");
    case Kind::notAnObject:
        return QStringLiteral("Claude Code's settings file has an unexpected format, so TALVORN didn't change it.");
    case Kind::writeFailed:
        return QStringLiteral("TALVORN couldn't save Claude Code's settings. Nothing was changed.");
    case Kind::folderFailed:
        return QStringLiteral("TALVORN couldn't create the folder %1.").arg(detail);
    }
    return {};
}

Status hookStatus(const QString& home) {
    const auto bytes = readBytes(settingsPath(home), largestStatus);
    // A file that cannot be read counts as not connected, just like a missing one;
    // Status::unreadable is for content that was read but is no JSON object.
    if (!bytes || !*bytes)
        return Status::notConnected;
    const auto root = parseObject(**bytes);
    if (!root || !root->is_object())
        return Status::unreadable;
    if (!containsHook(*root))
        return Status::notConnected;
    const auto disabled = root->find("disableAllHooks");
    // Only a JSON true disables; the string "true" or a number does not.
    return disabled != root->end() && disabled->is_boolean() && disabled->get<bool>() ? Status::hooksDisabled
                                                                                      : Status::connected;
}

// On success the value is the path of the backup, or none when there was no settings file to copy.
std::expected<std::optional<QString>, Failure> connect(const QString& home, const QDateTime& now) {
    return detail::connect(home, now, {});
}

std::expected<void, Failure> disconnect(const QString& home) {
    return detail::disconnect(home, {});
}

// The settings are written last, so a failure in an earlier step leaves them as they were. The
// signal folder has to come before the hook, which writes nothing while the folder is absent.
std::expected<std::optional<QString>, Failure> detail::connect(const QString& home, const QDateTime& now,
                                                               const std::function<void()>& beforeReplacing) {
    const QString path = settingsPath(home);
    auto settings = readSettings(path);
    if (!settings)
        return std::unexpected(settings.error());
    if (!hooksWellFormed(settings->object))
        return std::unexpected(Failure{Failure::Kind::notAnObject, {}});
    std::optional<QString> backup;
    if (settings->bytes) {
        const QString folder = backupFolder(home);
        if (auto made = makeFolder(folder); !made)
            return std::unexpected(made.error());
        // The time is taken in UTC, and its colons become hyphens for the file name: 09:05:07 is
        // written 09-05-07.
        QString stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
        backup = folder + QStringLiteral("/claude-settings-") + stamp + QStringLiteral(".json");
        // Settings may hold tokens of the user's other tools: the copy is theirs alone.
        if (!saveAtomically(*backup, *settings->bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return std::unexpected(Failure{Failure::Kind::writeFailed, {}});
    }
    if (auto made = makePrivateFolder(signalFolder(home)); !made)
        return std::unexpected(made.error());
    if (auto written = writeSettings(addingHook(settings->object), path, settings->bytes, beforeReplacing); !written)
        return std::unexpected(written.error());
    return backup;
}

std::expected<void, Failure> detail::disconnect(const QString& home, const std::function<void()>& beforeReplacing) {
    const QString path = settingsPath(home);
    // exists() follows links and is false for one whose target is gone, hence the second test.
    // Such a link reads as empty settings, and the folder is still removed.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        auto settings = readSettings(path);
        if (!settings)
            return std::unexpected(settings.error());
        // Without our hook the file is not rewritten, so its formatting stays exactly as the user
        // left it.
        if (containsHook(settings->object)) {
            if (auto written = writeSettings(removingHook(settings->object), path, settings->bytes, beforeReplacing);
                !written)
                return std::unexpected(written.error());
        }
    }
    // Reached only once the hook is out of the settings or was not there; after a failed write the
    // folder stays for the hook that is still installed. Backups are kept.
    removePath(signalFolder(home));
    return {};
}

std::optional<Signal> Signal::parse(const QByteArray& bytes, const QString& baseName) {
    if (bytes.size() > largestSignal)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue session = object.value(QLatin1String("session_id"));
    // The session id is the one required field; problems with the folder or process number below
    // only leave those fields unset.
    if (!session.isString() || session.toString().isEmpty() || session.toString().size() > 200)
        return std::nullopt;
    Signal signal;
    signal.sessionID = session.toString();
    const QJsonValue type = object.value(QLatin1String("notification_type"));
    // A type given as a string decides alone, even if it is unknown. Only without one is the
    // message searched for "permission", ignoring case, and a missing message counts as no match.
    const bool needsYou = type.isString()
                              ? needsYouTypes().contains(type.toString())
                              : object.value(QLatin1String("message")).toString().toLower().contains(QLatin1String("permission"));
    const QJsonValue event = object.value(QLatin1String("hook_event_name"));
    // A missing event name is taken as a notification; a different name makes the signal
    // Kind::other whatever its type says.
    const bool notification = !event.isString() || event.toString() == QLatin1String("Notification");
    signal.kind = notification && needsYou ? Kind::needsYou : Kind::other;
    const QJsonValue cwd = object.value(QLatin1String("cwd"));
    if (cwd.isString() && cwd.toString().startsWith(QLatin1Char('/')) && cwd.toString().size() <= 4096)
        signal.workingPath = cwd.toString();
    const QStringList pieces = baseName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && !pieces.first().isEmpty()
        && std::all_of(pieces.first().cbegin(), pieces.first().cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        bool ok = false;
        // The digit test above rules out signs and letters, and ok rules out overflow: "4321-4400"
        // gives 4321, while "99999999999-1" keeps the signal but sets no process number.
        const qint32 pid = pieces.first().toInt(&ok, 10);
        if (ok && pid >= 2)
            signal.processID = pid;
    }
    return signal;
}

QList<Signal> collectSignals(const QString& home, const QDateTime& now) {
    // O_NOFOLLOW refuses a link in the folder's place. That gives an empty list, the same as a
    // folder that does not exist.
    const int folder = ::open(QFile::encodeName(signalFolder(home)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return {};
    DIR* dir = fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return {};
    }
    QList<QByteArray> names;
    while (dirent* entry = readdir(dir)) {
        // Besides the folder's own two entries, this skips the temporary files that hookCommand
        // has not yet renamed.
        if (entry->d_name[0] == '.')
            continue;
        names.append(QByteArray(entry->d_name));
        if (names.size() == entriesPerCall)
            break;
    }
    const int fd = ::dirfd(dir);
    QList<std::pair<QDateTime, Signal>> kept;
    for (const QByteArray& name : std::as_const(names)) {
        const QString fileName = QFile::decodeName(name);
        if (QFileInfo(fileName).suffix() != QLatin1String("json"))
            continue;
        struct stat info{};
        // A link or folder with a ".json" name is removed without being opened for its content.
        if (fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            removeTree(fd, name, 0);
            continue;
        }
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, QTimeZone::utc());
        // A modification time in the future gives a negative age and therefore counts as fresh.
        if (modified.secsTo(now) >= freshSeconds) {
            unlinkat(fd, name.constData(), 0);
            continue;
        }
        QByteArray bytes;
        const int file = ::openat(fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file >= 0) {
            // One byte over the limit is enough for Signal::parse to see that the file is too
            // large and refuse it.
            bytes.resize(largestSignal + 1);
            const ssize_t got = ::read(file, bytes.data(), size_t(bytes.size()));
            bytes.truncate(got > 0 ? got : 0);
            ::close(file);
            if (auto signal = Signal::parse(bytes, QFileInfo(fileName).completeBaseName()))
                kept.append({modified, *signal});
        }
        // Deleted whether or not it could be opened or parsed, so a later call does not report the
        // same signal again or retry a bad file.
        unlinkat(fd, name.constData(), 0);
    }
    closedir(dir);
    // Oldest first; signals with equal times keep the order in which the folder listed them.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Signal> result;
    for (const auto& [when, signal] : kept)
        result.append(signal);
    return result;
}

} // namespace talvorn::claudehook
