#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "platform/accessibility/AccessibilityTree.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace talvorn {

enum class IncomingCallAction { answer, decline };
QString incomingCallActionName(IncomingCallAction action);
// A control's title ("Accept", " answer call ") as an action; any other title names none.
std::optional<IncomingCallAction> incomingCallActionFromTitle(const QString& title);
// A banner's custom-action name ("Name:Accept\n…") as an action.
std::optional<IncomingCallAction> incomingCallActionFromActionName(const QString& name);

// Where incoming calls are read from and answered: the watch polls one of these off the main
// thread, one call at a time.
class IncomingCallSource {
public:
    virtual ~IncomingCallSource() = default;
    // The call ringing now.
    virtual std::optional<IncomingCall> read() = 0;
    // Reads again and presses the call's control for `action`; true only when the press succeeded.
    virtual bool press(IncomingCallAction action, const QString& id) = 0;
    // Forgets the controls of the last read.
    virtual void reset() = 0;
};

// Recognises a ringing call in the windows and notification banners of the watched programs by its
// two controls (one answer, one decline), names its caller from the texts beside them, and presses a
// control on request. Each read looks at a bounded part of each tree. Off the main thread.
class IncomingCallReader final : public IncomingCallSource {
public:
    // A program whose windows are read for a ringing call: its identity, the name its calls are
    // told under and the application opened for them.
    struct WatchedProgram {
        QString program;
        QString app;
        QString bundleID;
    };
    // In the order they are read: the desktop's call applications, each known by its desktop-file id,
    // then the programs of the other desktop the reader was first written for.
    static const QList<WatchedProgram>& watchedPrograms();
    static constexpr int instancesRead = 2;
    static constexpr int windowsRead = 4;
    static constexpr int windowBudget = 100;
    static constexpr int bannerBudget = 40;
    static constexpr int deepest = 5;
    static constexpr int childrenRead = 25;
    static constexpr int callerTextLength = 200;

    explicit IncomingCallReader(platform::AccessibilityTree& tree);

    std::optional<IncomingCall> read() override;
    bool press(IncomingCallAction action, const QString& id) override;
    void reset() override;

    // The element and its descendants, depth first, at most `budget` of them (shared across
    // branches) and six levels deep, 25 children of each.
    static std::vector<const platform::AccessibleElement*> elements(const platform::AccessibleElement& under, int depth,
                                                                     int& budget);
    // The call application a banner's description names ("FaceTime, Anna"); none for another.
    static std::optional<QString> appName(const std::optional<QString>& description);
    // Stays the same while the banner's process, identifier and caller text do.
    static QString identity(qint64 pid, const QString& app, const QString& identifier, const QString& caller);

private:
    struct Control {
        quint64 element = 0;
        QString action;
    };
    struct Target {
        IncomingCall call;
        qint64 pid = 0;
        QHash<IncomingCallAction, Control> buttons;
    };
    std::optional<Target> readWindow(const WatchedProgram& watched, qint64 pid, const platform::AccessibleElement& window) const;

    platform::AccessibilityTree& m_tree;
    QHash<QString, Target> m_targets;
};

} // namespace talvorn
