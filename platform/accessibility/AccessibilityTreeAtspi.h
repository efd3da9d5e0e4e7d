#pragma once

#include "platform/accessibility/AccessibilityTree.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <mutex>
#include <optional>

namespace talvorn::platform {

// Other programs' windows as the desktop's accessibility bus (AT-SPI) describes them. A program is
// known by its desktop-file id, told from the process behind each application on the bus. Elements
// take the names the readers use: a push or toggle button is "AXButton", a label or static text
// "AXStaticText" (its text in `value`), and "AXPress" is the button's click.
//
// Every call waits at most `callMilliseconds` for the program it asks, so one that does not answer
// gives nothing instead of holding the caller; a window is read only as deep and as wide as a reader
// of calls looks. Blocking: called off the main thread, one call at a time.
class AccessibilityTreeAtspi final : public AccessibilityTree {
public:
    // The desktop-file id of the application a process belongs to; any thread.
    using ProgramOf = std::function<std::optional<QString>(qint64 pid)>;

    static constexpr int callMilliseconds = 100;
    static constexpr int windowsRead = 4;
    static constexpr int elementsPerWindow = 100;
    static constexpr int deepest = 5;
    static constexpr int childrenRead = 25;

    // `sessionBusAddress` empty: the session bus of this process.
    explicit AccessibilityTreeAtspi(ProgramOf programOf, QString sessionBusAddress = {});
    ~AccessibilityTreeAtspi() override;

    // Whether the accessibility bus is there to read; it is looked for again after it was missing.
    bool isTrusted() const override;
    QList<qint64> instances(const QString& program) const override;
    std::vector<AccessibleElement> windows(qint64 pid) const override;
    bool perform(qint64 pid, quint64 element, const QString& action) override;

private:
    struct Reference {
        QString service;
        QString path;
    };
    struct Application {
        Reference root;
        std::optional<qint64> pid;
        std::optional<QString> program;
    };

    std::optional<QDBusConnection> bus() const;
    // The applications on the bus now, each told once per connection.
    QList<Application> applications() const;
    AccessibleElement read(const QDBusConnection& bus, const Reference& object, qint64 pid, int depth, int& budget) const;

    ProgramOf m_programOf;
    QString m_sessionBusAddress;
    QString m_connectionName;
    QString m_sessionConnectionName;

    mutable std::recursive_mutex m_mutex;
    mutable std::optional<QDBusConnection> m_bus;
    mutable QElapsedTimer m_lastSearch;
    // By unique bus name, which names one connection for its whole life.
    mutable QHash<QString, Application> m_known;
    mutable QList<Application> m_listed;
    mutable QElapsedTimer m_listedAt;
    // The elements of each process's last read, by the handles given out for them.
    mutable QHash<qint64, QHash<quint64, Reference>> m_handles;
    mutable quint64 m_nextHandle = 1;
};

} // namespace talvorn::platform
