// The program read and pressed over AT-SPI: its windows and controls, each press and key, each one a step.

#include "tests/crawler/ProgramCrawl.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
    if (blocked > blockedMilliseconds && !blockedFor && programRuns())
        blockedFor = QStringLiteral("%1 ms answering %2.%3").arg(blocked).arg(interface.section(QLatin1Char('.'), -1), method);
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
    QList<QString> queue = children(path);
    QElapsedTimer reading;
    reading.start();
    for (qsizetype index = 0; index < queue.size() && index < 4'000 && programRuns() && !blockedFor &&
                              reading.elapsed() < mostMillisecondsReadingAWindow;
         ++index) {
        const QString node = queue[index];
        if (!enabledAndShowing(node))
            continue;
        const QString kind = role(node);
        if (pressable(kind) && (includeTabs || kind != QStringLiteral("page tab"))) {
            const QString label = name(node);
            if (!leavesTheWalk(label))
                found.append({node, label, kind});
        }
        queue.append(children(node).mid(0, mostRowsOfAList));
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
    // the accessibility call and leave the window behind it unpainted.
    if (opensMenu(control)) {
        if (const QRect box = extents(control.path); !box.isEmpty()) {
            raise(window);
            if (qEnvironmentVariableIsSet("TALVORN_CRAWL_VERBOSE"))
                std::cout << "crawl:   clicked at " << box.center().x() << "," << box.center().y() << std::endl;
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(box.center().x()),
                                                          QString::number(box.center().y()), QStringLiteral("click"),
                                                          QStringLiteral("1")});
            QThread::msleep(250);
            settle();
            return;
        }
    }
    bus.send(message);
    settle();
    if (control.role == QStringLiteral("menu item"))
        key(QStringLiteral("Escape"));
}

void ProgramCrawlX11::raise(const QString& title) {
    if (activeWindowTitle() == title)
        return;
    runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
                                        QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                        QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$'),
                                        QStringLiteral("windowactivate")});
    QThread::msleep(50);
}

QRect ProgramCrawlX11::extents(const QString& path) {
    const QDBusMessage reply = call(path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument box = reply.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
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
    steps.append({window, name, QStringLiteral("key")});
    ++stepsTaken;
    std::cout << "crawl: " << steps.size() << ". " << describe(steps.last()).toStdString() << std::endl;
    key(name);
}

bool ProgramCrawlX11::opensMenu(const Control& control) {
    return control.role == QStringLiteral("button menu") || control.role == QStringLiteral("combo box");
}

QString ProgramCrawlX11::activeWindowTitle() {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    if (!xdotool.waitForFinished(5'000)) {
        xdotool.kill();
        xdotool.waitForFinished(1'000);
        return {};
    }
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

QSet<QString> ProgramCrawlX11::windowPaths() {
    QSet<QString> paths;
    for (const Control& window : windows())
        paths.insert(window.path);
    return paths;
}

void ProgramCrawlX11::unfoldSidebar() {
    for (const Control& c : controls(mainWindow.path, false))
        if (c.role == QStringLiteral("push button") && description(c.path).startsWith(QStringLiteral("Folded")))
            press(c, mainWindow.name);
}

QString ProgramCrawlX11::description(const QString& path) {
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {accessibleInterface, QStringLiteral("Description")});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

} // namespace talvorn::crawl
