#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {
class RunningApplications;
class WindowSystem;
} // namespace talvorn::platform

namespace talvorn {

// One running application as the window switcher lists it.
struct SwitcherApplication {
    qint32 processID = 0;
    QString name;
    // The desktop-file id; empty when the application has none.
    QString bundleID;
    bool isHidden = false;
    std::optional<QDateTime> launchDate;

    // The live applications of the session, in the order the facility lists them, each named
    // ("Application" when it has no name).
    static QList<SwitcherApplication> running(const platform::RunningApplications& applications);
    // The applications that own a normal window or dialog now (the Linux counterpart of a regular
    // application), each process once, front window's application first.
    static QList<SwitcherApplication> running(const platform::WindowSystem& windows);
    // By name as file browsers order names (digit runs by value, letter case last), ascending; equal
    // names keep their order.
    static void sortByName(QList<SwitcherApplication>& applications);

    friend bool operator==(const SwitcherApplication&, const SwitcherApplication&) = default;
};

} // namespace talvorn
