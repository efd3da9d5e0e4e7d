#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QUrl>
#include <array>
#include <optional>
#include <set>

namespace talvorn {

// The island's plain values: what it shows, where, and what the user chose for it. Every type compares
// memberwise, so the controller publishes a value only when it differs from the published one.

enum class IslandPhase { closed, compact, notice, open, drop };

// Named by their raw values, which the notch settings store.
enum class IslandTab { now, shelf, clipboard, calendar, mirror };
inline constexpr std::array allIslandTabs{IslandTab::now, IslandTab::shelf, IslandTab::clipboard,
                                          IslandTab::calendar, IslandTab::mirror};
QString islandTabName(IslandTab tab);
std::optional<IslandTab> islandTabFromName(const QString& name);

enum class IslandActivityKind {
    recording,
    agent,
    call,
    meeting,
    timer,
    download,
    microphone,
    sequence,
    camera,
    awake,
    nowPlaying,
    profile,
    dimming,
};
inline constexpr int islandActivityKindCount = 13;
QString islandActivityKindName(IslandActivityKind kind);
std::optional<IslandActivityKind> islandActivityKindFromName(const QString& name);
// The labels used where kinds are listed by themselves (the notch settings, the island's editor).
QString islandActivityKindSymbol(IslandActivityKind kind);
QString islandActivityKindTitle(IslandActivityKind kind);

struct IslandActivity {
    IslandActivityKind kind = IslandActivityKind::recording;
    QString symbol;
    QString title;
    QString shortText;
    // Paused, or for a call: the microphone is muted.
    bool paused = false;

    // One activity of a kind at most: the kind's name is the identity.
    QString id() const { return islandActivityKindName(kind); }
    friend bool operator==(const IslandActivity&, const IslandActivity&) = default;
};

enum class IslandNoticeKind {
    charging,
    battery,
    capture,
    shelf,
    file,
    problem,
    track,
    activity,
    agent,
    sound,
    level,
    focus,
    network,
    disk,
    message,
};
QString islandNoticeKindName(IslandNoticeKind kind);
std::optional<IslandNoticeKind> islandNoticeKindFromName(const QString& name);

struct IncomingCall {
    QString id;
    QString bundleID;
    QString name;
    QString app;
    friend bool operator==(const IncomingCall&, const IncomingCall&) = default;
};

// A transient message; a new one has a new id, so equal texts still make a different notice.
struct IslandNotice {
    QUuid id = QUuid::createUuid();
    IslandNoticeKind kind = IslandNoticeKind::activity;
    QString symbol;
    QString title;
    std::optional<QString> detail;
    std::optional<QUrl> imageURL;
    std::optional<QString> shortText;
    double seconds = 2.2;
    // 0 to 1, drawn as a meter.
    std::optional<double> level;
    // The desktop-file id of the application the notice belongs to.
    std::optional<QString> appBundleID;
    std::optional<IncomingCall> incomingCall;
    // Stands for text recognition in progress: no timer takes it down.
    bool readingText = false;
    friend bool operator==(const IslandNotice&, const IslandNotice&) = default;
};

// The buttons in the island's ears, beside the notch.
enum class IslandEarControl {
    playPause,
    next,
    stopRecording,
    openSession,
    pauseTimer,
    stopTimer,
    joinMeeting,
    dismissMeeting,
    callMute,
    callCamera,
    callLeave,
};
QString islandEarControlName(IslandEarControl control);
std::optional<IslandEarControl> islandEarControlFromName(const QString& name);
// The tooltip.
QString islandEarControlHelp(IslandEarControl control);

// What is dragged over the island.
struct IslandDragged {
    int count = 0;
    std::optional<QString> name;
    bool hasFiles = false;
    bool allImages = false;
    friend bool operator==(const IslandDragged&, const IslandDragged&) = default;
};

// Where a drop on the island goes. `fitting` runs the recipe that suits what was dropped (making
// pictures, films or PDFs smaller, else zipping them), `zip` zips the files, `cutOut` removes the
// pictures' backgrounds; each saves its output beside the files.
enum class IslandDropTarget { shelf, kdeConnect, copy, mail, messages, fitting, zip, cutOut };

// The one-drop file recipes the island's drop tiles run, by the file tools.
enum class IslandRecipe { smallerImages, smallerVideo, smallerPDF, zip, cutOut };

// The drop tiles the user arranges in the notch settings, stored by name.
enum class NotchDropTile { shelf, kdeConnect, copy, fitting, zip, cutOut, mail, messages };
QString notchDropTileName(NotchDropTile tile);
std::optional<NotchDropTile> notchDropTileFromName(const QString& name);

// First-word label of a notification's text for the compact island: at most ten characters, a longer
// word cut to nine and an ellipsis.
QString firstWordLabel(const QString& text);

} // namespace talvorn
