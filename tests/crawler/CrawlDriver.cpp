// The program read and pressed over AT-SPI: its windows and controls, each press and key, each one a step.

#include "tests/crawler/ProgramCrawl.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <iostream>

namespace talvorn::crawl {

using namespace talvorn::testing;

QDBusMessage ProgramCrawlX11::call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const qint64 waitedBefore = runQueueNanoseconds(pid);
    QElapsedTimer timer;
    timer.start();
    const QDBusMessage reply = bus.call(message, QDBus::Block, callMilliseconds);
    ++calls;
    callTime += timer.elapsed();
    const qint64 blocked = timer.elapsed() - (runQueueNanoseconds(pid) - waitedBefore) / 1'000'000;
    if (blocked > blockedMilliseconds && !blockedFor && programRuns()) {
        blockedFor = QStringLiteral("%1 ms answering %2.%3").arg(blocked).arg(interface.section(QLatin1Char('.'), -1), method);
        // A program that is crashing stops answering before it ends (its report is being written): given
        // a moment to end, its crash is what is told, not the silence before it.
        (void)program.waitForFinished(3'000);
    }
    return reply;
}

QList<QString> ProgramCrawlX11::children(const QString& path) {
    QList<QString> result;
    for (const Node& child : AccessibilityBus::childrenIn(call(path, accessibleInterface, QStringLiteral("GetChildren"))))
        if (child.service == service)
            result.append(child.path);
    return result;
}

QString ProgramCrawlX11::role(const QString& path) {
    const QDBusMessage reply = call(path, accessibleInterface, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

QString ProgramCrawlX11::name(const QString& path) {
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {accessibleInterface, QStringLiteral("Name")});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

bool ProgramCrawlX11::enabledAndShowing(const QString& path) {
    const QList<int> states = AccessibilityBus::statesIn(call(path, accessibleInterface, QStringLiteral("GetState")));
    return states.contains(8) && states.contains(25);
}

QList<Control> ProgramCrawlX11::controls(const QString& path, bool includeTabs) {
    QList<Control> found;
    // Each node with the list, table or tree it is in.
    QList<std::pair<QString, QString>> queue;
    for (const QString& child : children(path))
        queue.append({child, path});
    // Of each list, the first column's left edge and the rows taken so far: a table's row is chosen
    // through its first cell.
    QHash<QString, std::pair<int, int>> rowsTaken;
    QElapsedTimer reading;
    reading.start();
    for (qsizetype index = 0; index < queue.size() && index < 4'000 && programRuns() && !blockedFor &&
                              reading.elapsed() < mostMillisecondsReadingAWindow;
         ++index) {
        const auto [node, parent] = queue[index];
        if (!enabledAndShowing(node))
            continue;
        const QString kind = role(node);
        if (isRow(kind)) {
            const int left = extents(node).x();
            auto& [column, taken] = rowsTaken[parent];
            if (taken == 0)
                column = left;
            if (left != column || taken >= mostRowsChosen)
                continue;
            ++taken;
        }
        if (pressable(kind) && (includeTabs || kind != QStringLiteral("page tab"))) {
            const QString label = name(node);
            if (!leavesTheWalk(label))
                found.append({node, label, kind});
        }
        for (const QString& child : children(node).mid(0, mostRowsOfAList))
            queue.append({child, node});
    }
    return found;
}

QList<Control> ProgramCrawlX11::windows() {
    QList<Control> result;
    for (const QString& window : children(rootPath))
        if (enabledAndShowing(window))
            result.append({window, name(window), role(window)});
    return result;
}

void ProgramCrawlX11::typeInto(const Control& control, const QString& window, std::optional<qsizetype> entry) {
    // Nothing is pressed, nor written down as a step, once the program has ended.
    if (!programRuns())
        return;
    const qsizetype chosen = entry.value_or(typed++ % typedTexts().size());
    steps.append({window, control.name, typingRole(chosen)});
    ++stepsTaken;
    std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
    (void)call(control.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
    settle();
    key(QStringLiteral("ctrl+a"));
    const QString text = typedTexts().value(chosen);
    if (text.isEmpty())
        key(QStringLiteral("BackSpace"));
    else
        runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), text});
    settle();
}

void ProgramCrawlX11::press(const Control& control, const QString& window) {
    if (!programRuns())
        return;
    if (control.role == QStringLiteral("text")) {
        typeInto(control, window);
        return;
    }
    steps.append({window, control.name, control.role});
    ++stepsTaken;
    // Each step as it is taken, so a run stopped from outside still shows where it was.
    std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << " at "
              << sinceStart.elapsed() << " ms, " << calls << " calls taking " << callTime << " ms" << std::endl;
    QDBusMessage message = QDBusMessage::createMethodCall(service, control.path, QStringLiteral("org.a11y.atspi.Action"),
                                                          QStringLiteral("DoAction"));
    message.setArguments({0});
    // A popup opens from a real press of the pointer, as Qt's own press action would open it inside
    // the accessibility call and leave the window behind it unpainted; a row is chosen as a user
    // chooses it, which also makes it the current one.
    if ((opensMenu(control) || isRow(control.role)) && click(control, window, 1)) {
        QThread::msleep(opensMenu(control) ? 250 : 50);
        settle();
        return;
    }
    bus.send(message);
    settle();
    if (control.role == QStringLiteral("menu item"))
        key(QStringLiteral("Escape"));
}

bool ProgramCrawlX11::click(const Control& control, const QString& window, int button) {
    QRect box = extents(control.path);
    // A row is as wide as its text, also where its list cuts it off (a long note's first line runs on
    // under the editor beside the list): its middle is taken within the list, or the click (and a row
    // menu's items) would go to what is drawn there instead.
    if (isRow(control.role)) {
        const QDBusMessage reply = call(control.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {accessibleInterface, QStringLiteral("Parent")});
        if (!reply.arguments().isEmpty()) {
            const QDBusArgument parent = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
            QString owner;
            QDBusObjectPath path;
            parent.beginStructure();
            parent >> owner >> path;
            parent.endStructure();
            if (const QRect list = extents(path.path()); owner == service && !list.isEmpty())
                box = box.intersected(list);
        }
    }
    if (box.isEmpty())
        return false;
    raise(window);
    if (qEnvironmentVariableIsSet("TALVORN_CRAWL_VERBOSE"))
        std::cout << "crawl:   clicked at " << box.center().x() << "," << box.center().y() << std::endl;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(box.center().x()), QString::number(box.center().y()),
                                        QStringLiteral("click"), QString::number(button)});
    return true;
}

bool ProgramCrawlX11::openRowMenu(const Control& row, const QString& window) {
    if (!programRuns())
        return false;
    const int before = shownXWindows();
    steps.append({window, row.name, rowMenuRole(row.role)});
    ++stepsTaken;
    std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
    if (!click(row, window, 3))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < popupWaitMilliseconds && programRuns()) {
        if (shownXWindows() > before)
            return true;
        QThread::msleep(100);
    }
    return false;
}

int ProgramCrawlX11::shownXWindows() {
    return int(toolOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                      QString::number(pid), QStringLiteral("--name"), QStringLiteral(".*")})
                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   .size());
}

bool ProgramCrawlX11::raise(const QString& title, qint64 waitMilliseconds) {
    if (activeWindowTitle() == title)
        return true;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
                                        QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                        QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$'),
                                        QStringLiteral("windowactivate")});
    QThread::msleep(50);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < waitMilliseconds) {
        if (activeWindowTitle() == title)
            return true;
        QThread::msleep(100);
    }
    return waitMilliseconds == 0 || activeWindowTitle() == title;
}

QRect ProgramCrawlX11::extents(const QString& path) {
    return AccessibilityBus::extentsIn(call(path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u}));
}

void ProgramCrawlX11::settle() {
    QThread::msleep(50);
    (void)role(rootPath);
}

void ProgramCrawlX11::key(const QString& name) {
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    settle();
}

void ProgramCrawlX11::pressKey(const QString& name, const QString& window) {
    // Nothing is pressed, nor written down as a step, once the program has ended.
    if (!programRuns())
        return;
    steps.append({window, name, QStringLiteral("key")});
    ++stepsTaken;
    std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
    key(name);
}

bool ProgramCrawlX11::opensMenu(const Control& control) {
    return control.role == QStringLiteral("button menu") || control.role == QStringLiteral("combo box");
}

QString ProgramCrawlX11::activeWindowTitle() {
    return toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).trimmed();
}

QSet<QString> ProgramCrawlX11::windowPaths() {
    QSet<QString> paths;
    for (const Control& window : windows())
        paths.insert(window.path);
    return paths;
}

void ProgramCrawlX11::unfoldSidebar() {
    // A heading's press rebuilds the sidebar, so the headings read before it are gone: they are read
    // again after each press. Each group is pressed once at most, so a heading that still reads folded
    // while the rebuild is on its way is not pressed twice (which would fold it again).
    QSet<QString> pressed;
    const auto folded = [&](const QString& only) -> std::optional<Control> {
        for (const Control& c : controls(mainWindow.path, false))
            if (c.role == QStringLiteral("push button") && (only.isEmpty() ? !pressed.contains(c.name) : c.name == only) &&
                description(c.path).startsWith(QStringLiteral("Folded")))
                return c;
        return std::nullopt;
    };
    while (programRuns()) {
        const std::optional<Control> heading = folded(QString());
        if (!heading)
            return;
        pressed.insert(heading->name);
        press(*heading, mainTitle());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2'000 && programRuns() && folded(heading->name))
            QThread::msleep(100);
    }
}

QString ProgramCrawlX11::description(const QString& path) {
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {accessibleInterface, QStringLiteral("Description")});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

} // namespace talvorn::crawl
