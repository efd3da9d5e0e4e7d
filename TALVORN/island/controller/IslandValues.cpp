/*
 * Turns the island's enum values into text and back, and cuts a text down to a short label. Each
 * table is indexed by the enum's number, so its rows must keep the order of the enum in the
 * header; a row moved or inserted in one place alone gives values the wrong names. Reading a name
 * searches the same table, case-sensitively, and an unknown name gives nullopt. Writing one goes
 * through at(), which throws on an index outside the table.
 */
#include "TALVORN/island/controller/IslandValues.h"

#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// The table's size is deduced, but Enum must be named by the caller because it appears only in the
// result. The index is cast straight to the enum, which needs values counting from zero without
// gaps: "calendar" is found at 3, and IslandTab::calendar is 3.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t index = 0; index < N; ++index) {
        if (name == QLatin1String(names[index]))
            return static_cast<Enum>(index);
    }
    return std::nullopt;
}

// These names are what the settings store, so changing one makes values saved under the old
// spelling unreadable.
constexpr std::array<const char*, 5> tabNames{"now", "shelf", "clipboard", "calendar", "mirror"};

// One row per kind keeps its three texts together. The name is also the identity that
// IslandActivity::id() returns, while symbol and title can change without affecting lookups.
struct KindLabels {
    const char* name;
    const char* symbol;
    const char* title;
};

// The size comes from islandActivityKindCount, which must grow with the enum. Too many rows fail
// to compile, but too few compile and leave null pointers in the last ones.
constexpr std::array<KindLabels, islandActivityKindCount> kindLabels{{
    {"recording", "record.circle.fill", "Screen recording"},
    {"agent", "exclamationmark.bubble.fill", "Agent needs you"},
    {"call", "phone.fill", "Calls"},
    {"meeting", "calendar", "Meeting soon"},
    {"timer", "timer", "Timer"},
    {"download", "arrow.down.circle.fill", "Downloads"},
    {"microphone", "mic.slash.fill", "Microphone muted"},
    {"sequence", "doc.on.clipboard.fill", "Paste Sequence"},
    {"camera", "video.fill", "Camera preview"},
    {"awake", "moon.fill", "Keep Awake"},
    {"nowPlaying", "music.note", "Music"},
    {"profile", "rectangle.stack.fill", "Running profile"},
    {"dimming", "sun.min.fill", "Software dimming"},
}};

// In the order of IslandNoticeKind: "problem" stands at 5, as IslandNoticeKind::problem does.
constexpr std::array<const char*, 15> noticeKindNames{"charging", "battery", "capture", "shelf",  "file",
                                                      "problem",  "track",   "activity", "agent", "sound",
                                                      "level",    "focus",   "network", "disk",  "message"};

constexpr std::array<const char*, 11> earControlNames{
    "playPause", "next",        "stopRecording", "openSession", "pauseTimer", "stopTimer",
    "joinMeeting", "dismissMeeting", "callMute",  "callCamera",  "callLeave"};

// Runs parallel to earControlNames: index 4 is "pauseTimer" there and its tooltip here, so a
// control is added to both at the same place.
constexpr std::array<const char*, 11> earControlHelp{"Play or Pause",
                                                     "Next Track",
                                                     "Stop Recording",
                                                     "Go to the Agent's Terminal",
                                                     "Pause or Resume the Timer",
                                                     "Stop the Timer",
                                                     "Join the Meeting",
                                                     "Dismiss",
                                                     "Mute or Unmute the Microphone",
                                                     "Turn the Camera On or Off",
                                                     "Leave the Call"};

// Follows NotchDropTile, not IslandDropTarget, whose order differs: index 3 is fitting here but
// mail there, so the two enums cannot be cast into each other.
constexpr std::array<const char*, 8> dropTileNames{"shelf", "kdeConnect", "copy", "fitting",
                                                   "zip",   "cutOut",     "mail", "messages"};

// The sharing tile was stored under this name before it took the desktop's own sharing service's name;
// lists saved then must keep their tile where the user put it.
constexpr auto formerSharingTileName = "airDrop";

// The user-perceived characters of a text, as the island counts them.
QStringList graphemes(const QString& text) {
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary found is the end of one character and the start of the next, so an emoji made
    // of several code units stays one piece. An empty text gives an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        pieces.push_back(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

} // namespace

QString islandTabName(IslandTab tab) { return QLatin1String(tabNames.at(std::size_t(tab))); }
std::optional<IslandTab> islandTabFromName(const QString& name) { return fromName<IslandTab>(tabNames, name); }

QString islandActivityKindName(IslandActivityKind kind) {
    return QLatin1String(kindLabels.at(std::size_t(kind)).name);
}
// Has its own loop because fromName takes a table of plain names, and this one holds rows.
std::optional<IslandActivityKind> islandActivityKindFromName(const QString& name) {
    for (std::size_t index = 0; index < kindLabels.size(); ++index) {
        if (name == QLatin1String(kindLabels[index].name))
            return static_cast<IslandActivityKind>(index);
    }
    return std::nullopt;
}
QString islandActivityKindSymbol(IslandActivityKind kind) {
    return QLatin1String(kindLabels.at(std::size_t(kind)).symbol);
}
QString islandActivityKindTitle(IslandActivityKind kind) {
    return QLatin1String(kindLabels.at(std::size_t(kind)).title);
}

QString islandNoticeKindName(IslandNoticeKind kind) { return QLatin1String(noticeKindNames.at(std::size_t(kind))); }
std::optional<IslandNoticeKind> islandNoticeKindFromName(const QString& name) {
    return fromName<IslandNoticeKind>(noticeKindNames, name);
}

QString islandEarControlName(IslandEarControl control) {
    return QLatin1String(earControlNames.at(std::size_t(control)));
}
std::optional<IslandEarControl> islandEarControlFromName(const QString& name) {
    return fromName<IslandEarControl>(earControlNames, name);
}
QString islandEarControlHelp(IslandEarControl control) {
    return QString::fromUtf8(earControlHelp.at(std::size_t(control)));
}

QString notchDropTileName(NotchDropTile tile) { return QLatin1String(dropTileNames.at(std::size_t(tile))); }
std::optional<NotchDropTile> notchDropTileFromName(const QString& name) {
    // Checked first because the table does not hold the former name. notchDropTileName gives only
    // the present one, so a list written back no longer carries the old.
    if (name == QLatin1String(formerSharingTileName))
        return NotchDropTile::kdeConnect;
    return fromName<NotchDropTile>(dropTileNames, name);
}

// Splits at spaces only, so a tab or line break stays inside the word. A text with no words is
// used as it is. Ten characters pass whole; the eleven of "Screenshots" become "Screensho…".
// Counting by graphemes keeps the cut from splitting an accented letter or emoji.
QString firstWordLabel(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.isEmpty() ? text : words.first();
    const QStringList characters = graphemes(first);
    if (characters.size() <= 10)
        return first;
    return characters.mid(0, 9).join(QString()) + QStringLiteral("…");
}

} // namespace talvorn
