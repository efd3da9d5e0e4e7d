// The real program read as a screen reader reads it: over AT-SPI, on an accessibility bus of the test's
// own, from outside the program. Every sidebar page, the tray's panel, the launcher, the Quick Actions
// palette, the island and the Settings window are walked for controls a reader could land on without
// hearing a name and for windows without a name or read as a mere filler; a highlight moved with the
// keys must be told as a focus or selection change.

#include "tests/support/AccessibilityDriver.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <iostream>

namespace talvorn {
namespace {

// AT-SPI's state numbers.
constexpr int stateChecked = 4;
constexpr int stateFocusable = 11;
constexpr int stateShowing = 25;

// Runs the test's own event loop (which delivers the bus's signals) until `done` or the time is up.
bool pumpUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// What a screen reader hears: the object events and focus events the program sends on the bus, once
// the registry has told it that somebody listens.
class HeardEvents final : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString member;
        QString detail;
        int value;
        QString service;
        QString path;
        // What a property change carries when it is a text: the new name of an accessible-name change.
        std::optional<QString> text;
    };

    explicit HeardEvents(const QString& address)
        : m_name(QStringLiteral("heard-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_bus(QDBusConnection::connectToBus(address, m_name)) {
        const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
        for (const auto& [interface, member] :
             {std::pair{object, QStringLiteral("StateChanged")}, std::pair{object, QStringLiteral("SelectionChanged")},
              std::pair{object, QStringLiteral("ActiveDescendantChanged")},
              std::pair{object, QStringLiteral("PropertyChange")},
              std::pair{QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus")}})
            m_bus.connect(QString(), QString(), interface, member, this, SLOT(record(QDBusMessage)));
        // The program sends events only for the kinds a listener registered.
        for (const QString& kind : {QStringLiteral("object:"), QStringLiteral("focus:")}) {
            QDBusMessage registration = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            registration.setArguments({kind, QStringList(), QString()});
            registered = m_bus.call(registration, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage && registered;
        }
    }
    ~HeardEvents() override { QDBusConnection::disconnectFromBus(m_name); }

    bool registered = true;
    QList<Heard> heard;

private:
    // A property change's value, when it is a text: it arrives as a variant, which the bus may hand
    // over still marshalled. Qt sends the object's reference instead of the new name, which a reader's
    // cache takes as "read the name again".
    static std::optional<QString> carriedText(const QVariant& value) {
        QVariant inner = value;
        for (int depth = 0; depth < 4; ++depth) {
            if (inner.userType() == qMetaTypeId<QDBusVariant>())
                inner = inner.value<QDBusVariant>().variant();
            else if (inner.userType() == qMetaTypeId<QDBusArgument>() &&
                     inner.value<QDBusArgument>().currentType() == QDBusArgument::BasicType)
                inner = inner.value<QDBusArgument>().asVariant();
            else
                break;
        }
        if (inner.userType() != QMetaType::QString)
            return std::nullopt;
        return inner.toString();
    }

private Q_SLOTS:
    void record(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        heard.append({message.member(), arguments.value(0).toString(), arguments.value(1).toInt(), message.service(),
                      message.path(), carriedText(arguments.value(3))});
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// One object as a reader finds it.
struct Seen {
    testing::Node node;
    QString name;
    QString role;
    bool focusable;
};

class Reader final {
public:
    explicit Reader(const QString& address)
        : accessibility(address)
        , m_name(QStringLiteral("reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        , m_bus(QDBusConnection::connectToBus(address, m_name)) {}
    ~Reader() { QDBusConnection::disconnectFromBus(m_name); }

    QList<int> states(const testing::Node& node) const { return accessibility.states(node); }

    // Everything shown under `root` (itself included); what is not showing is not read.
    QList<Seen> shown(const testing::Node& root) const {
        QList<Seen> seen;
        QList<testing::Node> queue{root};
        for (qsizetype index = 0; index < queue.size() && index < 20'000; ++index) {
            const testing::Node node = queue[index];
            const QList<int> set = states(node);
            if (!set.contains(stateShowing))
                continue;
            seen.append({node, accessibility.name(node), accessibility.role(node), set.contains(stateFocusable)});
            queue.append(accessibility.children(node));
        }
        return seen;
    }

    // The rows of a list shown under `root`.
    QList<Seen> listItems(const testing::Node& root) const {
        QList<Seen> items;
        for (const Seen& seen : shown(root))
            if (seen.role == QStringLiteral("list item"))
                items.append(seen);
        return items;
    }

    // The windows a program shows, as the children of its application object.
    QList<Seen> windows(const QString& service) const {
        QList<Seen> seen;
        for (const testing::Node& window : accessibility.children({service, testing::rootPath})) {
            const QList<int> set = states(window);
            if (set.contains(stateShowing))
                seen.append({window, accessibility.name(window), accessibility.role(window), set.contains(stateFocusable)});
        }
        return seen;
    }

    bool grabFocus(const testing::Node& node) const {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    testing::AccessibilityBus accessibility;

private:
    QDBusMessage call(const testing::Node& node, const QString& interface, const QString& method) const {
        return m_bus.call(QDBusMessage::createMethodCall(node.service, node.path, interface, method), QDBus::Block, 5000);
    }

    QString m_name;
    QDBusConnection m_bus;
};

// The controls a reader could land on and hear nothing, and the windows it could not tell apart.
QStringList unnamed(const QList<Seen>& seen, const QString& where) {
    // Containers Qt makes focusable for scrolling read as their contents; a reader does not stop there.
    const QStringList containers{QStringLiteral("scroll pane"), QStringLiteral("viewport"), QStringLiteral("filler"),
                                 QStringLiteral("panel"), QStringLiteral("scroll bar")};
    QStringList faults;
    for (const Seen& object : seen)
        if (object.focusable && object.name.trimmed().isEmpty() && !containers.contains(object.role))
            faults.append(where + QStringLiteral(": a focusable ") + object.role + QStringLiteral(" without a name"));
    return faults;
}

QStringList unreadableWindows(const QList<Seen>& windows) {
    QStringList faults;
    for (const Seen& window : windows) {
        if (window.name.trimmed().isEmpty())
            faults.append(QStringLiteral("a ") + window.role + QStringLiteral(" window without a name"));
        if (window.role == QStringLiteral("filler"))
            faults.append(QStringLiteral("the window '") + window.name + QStringLiteral("' reads as a filler"));
    }
    return faults;
}

TEST(ScreenReaderX11EndToEnd,
     everyPageThePanelLauncherPaletteIslandAndSettingsNameTheirControlsAndTheirListsTellWhereTheKeysMoved) {
    TALVORN_REQUIRE_X_SERVER();
    // No accessibility bus is no fault of the program's: the test has nothing to read then.
    if (!QFileInfo(testing::launcherPath).isExecutable())
        GTEST_SKIP() << "at-spi-bus-launcher is not installed, so no accessibility bus can be started; "
                        "scripts/install-deps installs at-spi2-core.";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed; scripts/install-deps installs it.";
    testing::PrivateSessionBus session;
    if (session.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon did not start a session bus for the accessibility bus to be found on.";
    testing::AccessibilityLauncher launcher(session.address);
    if (launcher.accessibilityAddress.isEmpty())
        GTEST_SKIP() << "at-spi-bus-launcher started no accessibility bus here.";

    HeardEvents events(launcher.accessibilityAddress);
    if (!events.registered)
        GTEST_SKIP() << "the accessibility registry did not take the listener; at-spi2-registryd did not start.";
    Reader reader(launcher.accessibilityAddress);
    ASSERT_TRUE(reader.accessibility.isConnected());

    QProcessEnvironment environment = testing::programEnvironment(session.address);
    ASSERT_FALSE(environment.isEmpty());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(TALVORN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10'000));
    const std::shared_ptr<void> stopProgram(nullptr, [&program](void*) { testing::stop(program); });
    // Copies made for the clipboard picker, served until the test ends.
    std::vector<std::unique_ptr<QProcess>> copiers;
    const std::shared_ptr<void> stopCopiers(nullptr, [&copiers](void*) {
        for (const std::unique_ptr<QProcess>& copier : copiers)
            testing::stop(*copier);
    });

    const auto sidebarOf = [&reader]() {
        return reader.accessibility.find([](const QString& name, const QString& role) {
            return name == QStringLiteral("Sidebar") && role == QStringLiteral("page tab list");
        });
    };
    const std::optional<testing::Node> sidebar =
        testing::waitFor<std::optional<testing::Node>>([&] { return sidebarOf(); }, 60'000);
    ASSERT_TRUE(sidebar.has_value()) << "the main window's sidebar reads as a page tab list named Sidebar";
    const QString service = sidebar->service;
    QStringList faults;
    // The first start's welcome is left with its Skip button, as a reader's user leaves it.
    for (const Seen& window : reader.windows(service))
        if (window.name == QStringLiteral("Welcome to TALVORN")) {
            faults += unnamed(reader.shown(window.node), window.name);
            if (const auto skip = reader.accessibility.find(
                    [](const QString& name, const QString& role) { return name == QStringLiteral("Skip") && role == QStringLiteral("push button"); },
                    window.node))
                reader.accessibility.press(*skip);
        }

    faults += unreadableWindows(reader.windows(service));
    const auto pageTabs = [&] {
        QList<Seen> tabs;
        for (const Seen& seen : reader.shown(*sidebar))
            if (seen.role == QStringLiteral("page tab"))
                tabs.append(seen);
        return tabs;
    };
    const QList<Seen> tabs = pageTabs();
    ASSERT_GE(tabs.size(), 5) << "the sidebar lists the pages";

    // Every page, as a reader's user opens it from the sidebar.
    for (const Seen& tab : tabs) {
        SCOPED_TRACE(tab.name.toStdString());
        EXPECT_FALSE(tab.name.isEmpty()) << "a sidebar row without a name";
        ASSERT_TRUE(reader.accessibility.press(tab.node));
        QThread::msleep(400);
        for (const Seen& window : reader.windows(service))
            if (window.role == QStringLiteral("frame"))
                faults += unnamed(reader.shown(window.node), tab.name);
    }

    // The keys move the sidebar's highlight from the focused list: the reader hears where it went.
    ASSERT_TRUE(reader.accessibility.press(tabs.first().node));
    ASSERT_TRUE(reader.grabFocus(*sidebar));
    pumpUntil([] { return false; }, 500);
    events.heard.clear();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down")});
    const auto toldMove = [&] {
        for (const HeardEvents::Heard& heard : events.heard) {
            if (heard.service != service || heard.path == sidebar->path)
                continue;
            if (heard.member == QStringLiteral("Focus") ||
                (heard.member == QStringLiteral("StateChanged") && heard.detail == QStringLiteral("selected") && heard.value == 1))
                if (reader.accessibility.role({heard.service, heard.path}) == QStringLiteral("page tab"))
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(pumpUntil(toldMove, 10'000)) << "Down moved the sidebar's highlight and no page tab was told focused or "
                                                "selected; heard "
                                             << events.heard.size() << " events";

    // The Quick Actions palette, opened with Ctrl+K: its rows are named items of a named list, and the one
    // the keys choose is told focused.
    const auto key = [](const QString& keys) { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); };
    // A reader keeps the names it has read and follows the name changes it hears, as libatspi's cache
    // does: a change that carries the new name is kept, one that carries none makes the next read ask
    // again. A list whose rows stay the same objects while its query is refined must tell each row whose
    // title changed renamed, or "7*8" is read out with the title "7*" had. Types `more` into the
    // refining query and gives each row a reader would hear with a name it no longer shows.
    const auto heardStale = [&](const std::function<QList<Seen>()>& rows, const QString& more,
                                const std::function<bool(const QList<Seen>&)>& refined) {
        QMap<QString, QString> cached;
        for (const Seen& row : rows())
            cached.insert(row.node.path, row.name);
        pumpUntil([] { return false; }, 300);
        events.heard.clear();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), more});
        if (!testing::waitFor<bool>([&] { return refined(rows()); }))
            return QStringList{QStringLiteral("typing ") + more + QStringLiteral(" never showed the refined rows")};
        pumpUntil([] { return false; }, 500);
        for (const HeardEvents::Heard& heard : events.heard) {
            if (heard.member != QStringLiteral("PropertyChange") || heard.detail != QStringLiteral("accessible-name"))
                continue;
            if (heard.text)
                cached[heard.path] = *heard.text;
            else
                cached.remove(heard.path);
        }
        QStringList stale;
        for (const Seen& row : rows())
            if (cached.value(row.node.path, row.name) != row.name)
                stale.append(QStringLiteral("“") + cached.value(row.node.path) + QStringLiteral("” heard for “") + row.name +
                             QStringLiteral("”"));
        return stale;
    };
    key(QStringLiteral("ctrl+k"));
    const std::optional<testing::Node> actions = testing::waitFor<std::optional<testing::Node>>([&] {
        return reader.accessibility.find([](const QString& name, const QString& role) {
            return name == QStringLiteral("Quick Actions") && role == QStringLiteral("list");
        });
    });
    ASSERT_TRUE(actions.has_value()) << "Ctrl+K opens the Quick Actions palette with its list named";
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("e")});
    const auto items = [&] { return reader.listItems(*actions); };
    ASSERT_TRUE(testing::waitFor<bool>([&] { return items().size() >= 2; })) << "typing e lists actions";
    for (const Seen& item : items())
        EXPECT_FALSE(item.name.trimmed().isEmpty()) << "a Quick Actions row without its title";
    pumpUntil([] { return false; }, 300);
    events.heard.clear();
    key(QStringLiteral("Down"));
    const auto toldItem = [&] {
        for (const HeardEvents::Heard& heard : events.heard)
            if (heard.service == service && heard.member == QStringLiteral("Focus") &&
                reader.accessibility.role({heard.service, heard.path}) == QStringLiteral("list item") &&
                !reader.accessibility.name({heard.service, heard.path}).isEmpty())
                return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil(toldItem, 10'000)) << "Down chose another action and no named row was told focused";
    {
        QStringList before;
        for (const Seen& item : items())
            before.append(item.name);
        const QStringList stale = heardStale(items, QStringLiteral("n"), [&before](const QList<Seen>& now) {
            QStringList names;
            for (const Seen& item : now)
                names.append(item.name);
            return !names.isEmpty() && names != before;
        });
        EXPECT_TRUE(stale.isEmpty()) << "a reader that keeps what it read hears a Quick Actions row's old title: "
                                     << stale.join(QStringLiteral("; ")).toStdString();
    }
    faults += unreadableWindows(reader.windows(service));
    key(QStringLiteral("Escape"));
    QThread::msleep(500);

    // What a user sees and presses: hidden pages hold controls of the same names.
    const auto pressIn = [&](const Seen& within, const QString& wanted, const QString& wantedRole) {
        for (const Seen& seen : reader.shown(within.node))
            if (seen.name == wanted && seen.role == wantedRole)
                return reader.accessibility.press(seen.node);
        return false;
    };
    const auto mainWindow = [&]() -> std::optional<Seen> {
        for (const Seen& window : reader.windows(service))
            if (window.role == QStringLiteral("frame") &&
                reader.accessibility.find(
                    [](const QString& name, const QString& role) {
                        return name == QStringLiteral("Sidebar") && role == QStringLiteral("page tab list");
                    },
                    window.node))
                return window;
        return std::nullopt;
    };
    const auto openPage = [&](const QString& title) {
        for (const Seen& tab : tabs)
            if (tab.name == title || tab.name.startsWith(title + QLatin1Char(',')))
                return reader.accessibility.press(tab.node);
        return false;
    };
    const std::optional<Seen> main = mainWindow();
    ASSERT_TRUE(main.has_value()) << "the main window reads as a frame holding the sidebar";
    const auto shownWindow = [&](const QString& title) -> std::optional<Seen> {
        // The main window's title follows its page, which may share the name.
        for (const Seen& window : reader.windows(service))
            if (window.name == title && window.node.path != main->node.path)
                return window;
        return std::nullopt;
    };
    const auto windowNamed = [&](const QString& title) {
        return testing::waitFor<std::optional<Seen>>([&] { return shownWindow(title); });
    };

    // The tray's panel, from the File menu as on a desktop without a tray.
    {
        const std::optional<testing::Node> item = reader.accessibility.find(
            [](const QString& name, const QString& role) {
                return name == QStringLiteral("Quick Controls") && role == QStringLiteral("menu item");
            },
            main->node);
        ASSERT_TRUE(item.has_value()) << "the File menu offers Quick Controls";
        ASSERT_TRUE(reader.accessibility.press(*item));
        const std::optional<Seen> panel = windowNamed(QStringLiteral("Quick Controls"));
        ASSERT_TRUE(panel.has_value()) << "File › Quick Controls opens the panel, its window named";
        const auto controls = [&] {
            return reader.shown(panel->node);
        };
        EXPECT_TRUE(testing::waitFor<bool>(
            [&] {
                return std::ranges::count_if(controls(), [](const Seen& seen) { return seen.focusable; }) >=
                       5;
            },
            10'000))
            << "the panel shows its controls";
        faults += unnamed(controls(), QStringLiteral("the panel"));
        faults += unreadableWindows(reader.windows(service));
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(testing::waitFor<bool>(
            [&] { return !shownWindow(QStringLiteral("Quick Controls")).has_value(); }, 10'000))
            << "Escape closes the panel";
    }

    // The launcher, opened from its page: typed into, its rows read with their titles, and the row Down
    // chooses told.
    {
        ASSERT_TRUE(openPage(QStringLiteral("Launcher"))) << "the sidebar lists the Launcher page";
        QThread::msleep(400);
        ASSERT_TRUE(pressIn(*main, QStringLiteral("Open Now"), QStringLiteral("push button")))
            << "the Launcher page offers Open Now";
        const std::optional<Seen> window = windowNamed(QStringLiteral("Launcher"));
        ASSERT_TRUE(window.has_value()) << "Open Now shows the launcher, its window named";
        const std::optional<testing::Node> field = testing::waitFor<std::optional<testing::Node>>([&] {
            return reader.accessibility.find(
                [](const QString& name, const QString& role) {
                    return name == QStringLiteral("Search") && role == QStringLiteral("text");
                },
                window->node);
        });
        ASSERT_TRUE(field.has_value()) << "the launcher's search field is named";
        reader.grabFocus(*field);
        QThread::msleep(300);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("clip")});
        const auto rows = [&] { return reader.listItems(window->node); };
        ASSERT_TRUE(testing::waitFor<bool>([&] { return rows().size() >= 2; }))
            << "typing clip lists results";
        for (const Seen& row : rows())
            EXPECT_FALSE(row.name.trimmed().isEmpty()) << "a launcher row without its title";
        EXPECT_TRUE(std::ranges::any_of(rows(), [](const Seen& row) {
            return row.name.contains(QStringLiteral("Clip"), Qt::CaseInsensitive);
        })) << "a row for clip reads with its title";
        faults += unnamed(reader.shown(window->node), QStringLiteral("the launcher"));
        pumpUntil([] { return false; }, 300);
        events.heard.clear();
        key(QStringLiteral("Down"));
        // The keys stay in the search field, so the row is told as focused or selected, not by the
        // field's own focus.
        const auto toldRow = [&] {
            for (const HeardEvents::Heard& heard : events.heard) {
                const bool told = heard.member == QStringLiteral("Focus") ||
                                  (heard.member == QStringLiteral("StateChanged") &&
                                   heard.detail == QStringLiteral("selected") && heard.value == 1);
                if (heard.service == service && told &&
                    reader.accessibility.role({heard.service, heard.path}) == QStringLiteral("list item") &&
                    !reader.accessibility.name({heard.service, heard.path}).isEmpty())
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(pumpUntil(toldRow, 10'000))
            << "Down chose another launcher row and no named row was told focused or "
               "selected; heard "
            << events.heard.size() << " events";
        // The list has no selection interface of its own here, so the row left is told unselected.
        EXPECT_TRUE(pumpUntil(
            [&] {
                return std::ranges::any_of(events.heard, [&](const HeardEvents::Heard& heard) {
                    return heard.service == service && heard.member == QStringLiteral("StateChanged") &&
                           heard.detail == QStringLiteral("selected") && heard.value == 0 &&
                           reader.accessibility.role({heard.service, heard.path}) == QStringLiteral("list item");
                });
            },
            10'000))
            << "Down left the first launcher row and it was never told unselected";
        faults += unreadableWindows(reader.windows(service));

        for (int i = 0; i < 4; ++i)
            key(QStringLiteral("BackSpace"));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("7*")});
        ASSERT_TRUE(testing::waitFor<bool>([&] {
            const QList<Seen> now = rows();
            return !now.isEmpty() && std::ranges::any_of(now, [](const Seen& row) {
                return row.name.contains(QStringLiteral("7*"));
            });
        })) << "typing 7* lists rows for it";
        const QStringList stale = heardStale(rows, QStringLiteral("8"), [](const QList<Seen>& now) {
            return std::ranges::any_of(now, [](const Seen& row) { return row.name.contains(QStringLiteral("56")); });
        });
        EXPECT_TRUE(stale.isEmpty()) << "a reader that keeps what it read hears a launcher row's old title: "
                                     << stale.join(QStringLiteral("; ")).toStdString();
        key(QStringLiteral("Escape"));
        QThread::msleep(500);
    }

    // The clipboard picker, from the Clipboard page's Try It, over three texts copied in another
    // program: its rows are named items of a named list, and a refined search is heard as shown.
    {
        ASSERT_TRUE(openPage(QStringLiteral("Clipboard"))) << "the sidebar lists the Clipboard page";
        QThread::msleep(400);
        // A new profile starts with history off; its button waits for the store to open.
        ASSERT_TRUE(testing::waitFor<bool>(
            [&] {
                pressIn(*main, QStringLiteral("Turn On History"), QStringLiteral("push button"));
                QThread::msleep(300);
                return std::ranges::none_of(reader.shown(main->node), [](const Seen& seen) {
                    return seen.name == QStringLiteral("Turn On History");
                });
            },
            20'000))
            << "Turn On History turns the clipboard's history on";
        for (const char* text : {"talvorn alpha one", "talvorn alpha two", "talvorn beta"}) {
            // The program copying keeps serving it until the next copy takes the clipboard over.
            auto copier = std::make_unique<QProcess>();
            copier->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"),
                                                    QStringLiteral("-quiet")});
            ASSERT_TRUE(copier->waitForStarted(5000)) << "xclip copies for the picker; scripts/install-deps installs it";
            copier->write(text);
            copier->waitForBytesWritten(5000);
            copier->closeWriteChannel();
            pumpUntil([] { return false; }, 700);
            copiers.push_back(std::move(copier));
        }
        ASSERT_TRUE(testing::waitFor<bool>([&] { return pressIn(*main, QStringLiteral("Try It"), QStringLiteral("push button")); }))
            << "the Clipboard page offers the picker's Try It";
        const std::optional<testing::Node> history = testing::waitFor<std::optional<testing::Node>>([&] {
            return reader.accessibility.find([](const QString& name, const QString& role) {
                return name == QStringLiteral("Clipboard history") && role == QStringLiteral("list");
            });
        });
        ASSERT_TRUE(history.has_value()) << "Try It opens the picker with its list named";
        const auto entries = [&] { return reader.listItems(*history); };
        ASSERT_TRUE(testing::waitFor<bool>([&] { return entries().size() >= 3; })) << "the picker lists the three copies";
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("alpha")});
        ASSERT_TRUE(testing::waitFor<bool>([&] { return entries().size() == 2; })) << "alpha lists its two copies";
        const QStringList stale = heardStale(entries, QStringLiteral(" two"), [](const QList<Seen>& now) {
            return now.size() == 1 && now.first().name.contains(QStringLiteral("two"));
        });
        EXPECT_TRUE(stale.isEmpty()) << "a reader that keeps what it read hears a picker row's old title: "
                                     << stale.join(QStringLiteral("; ")).toStdString();
        faults += unreadableWindows(reader.windows(service));
        key(QStringLiteral("Escape"));
        QThread::msleep(500);
    }

    // The Settings window, from the File menu: the closed launcher leaves no window of the program's in
    // front for its shortcut.
    const std::optional<testing::Node> settingsItem = reader.accessibility.find(
        [](const QString& name, const QString& role) {
            return name.startsWith(QStringLiteral("Settings")) && role == QStringLiteral("menu item");
        },
        main->node);
    ASSERT_TRUE(settingsItem.has_value()) << "the File menu offers Settings";
    ASSERT_TRUE(reader.accessibility.press(*settingsItem));
    const std::optional<Seen> settings = testing::waitFor<std::optional<Seen>>([&]() -> std::optional<Seen> {
        for (const Seen& window : reader.windows(service))
            if (window.name.contains(QStringLiteral("Settings")))
                return window;
        return std::nullopt;
    });
    ASSERT_TRUE(settings.has_value()) << "File › Settings opens the Settings window";
    const QList<Seen> inSettings = reader.shown(settings->node);
    faults += unnamed(inSettings, QStringLiteral("Settings"));
    EXPECT_TRUE(std::ranges::any_of(inSettings, [](const Seen& seen) { return seen.role == QStringLiteral("page tab list"); }))
        << "the Settings tab bar reads as a page tab list";
    faults += unreadableWindows(reader.windows(service));

    // The island, turned on from its page for this screen without a notch, as it rests at the top.
    {
        ASSERT_TRUE(openPage(QStringLiteral("Island"))) << "the sidebar lists the Island page";
        QThread::msleep(400);
        ASSERT_TRUE(pressIn(*main, QStringLiteral("Island"), QStringLiteral("check box")))
            << "the Island page's switch is named";
        QThread::msleep(300);
        // Its options take presses once the island is on.
        ASSERT_TRUE(testing::waitFor<bool>(
            [&] {
                return pressIn(*main, QStringLiteral("Displays without a notch"),
                               QStringLiteral("check box"));
            },
            10'000))
            << "the Island page offers displays without a notch";
        const std::optional<Seen> island = windowNamed(QStringLiteral("TALVORN island"));
        ASSERT_TRUE(island.has_value()) << "the island shows on this screen, its window named";
        faults += unnamed(reader.shown(island->node), QStringLiteral("the island"));
        faults += unreadableWindows(reader.windows(service));

        // Opened as a user opens it, with a click on the middle of the screen's top row of pixels (all the
        // resting island takes of the pointer): what it shows
        // then is read, and each of its tabs in turn.
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
        ASSERT_TRUE(geometry.waitForFinished(10'000));
        const int width = QString::fromLatin1(geometry.readAllStandardOutput()).split(QLatin1Char(' ')).value(0).toInt();
        ASSERT_GT(width, 0) << "xdotool tells the screen's width";
        const auto focusableInIsland = [&] {
            return std::ranges::count_if(reader.shown(island->node), [](const Seen& seen) { return seen.focusable; });
        };
        const auto resting = focusableInIsland();
        // The pointer comes to rest on it first, as a hand's does: the island follows the pointer's moves.
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(width / 2), QStringLiteral("0")});
        QThread::msleep(600);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(testing::waitFor<bool>([&] { return focusableInIsland() > resting; }, 10'000))
            << "a click at the top of the screen opens the island and shows its controls";
        // The island's buttons take no focus of their own (it keeps the keys for Escape), yet a reader
        // lands on each of them: every control it shows must have a name, focusable or not.
        const auto unnamedControls = [&](const QString& where) {
            const QStringList controls{QStringLiteral("push button"), QStringLiteral("check box"),
                                       QStringLiteral("toggle button"), QStringLiteral("radio button"),
                                       QStringLiteral("page tab"), QStringLiteral("slider"), QStringLiteral("list item")};
            QStringList found = unnamed(reader.shown(island->node), where);
            for (const Seen& seen : reader.shown(island->node))
                if (controls.contains(seen.role) && seen.name.trimmed().isEmpty())
                    found.append(where + QStringLiteral(": a ") + seen.role + QStringLiteral(" without a name"));
            return found;
        };
        faults += unnamedControls(QStringLiteral("the opened island"));
        // Each of its pages, chosen as a reader's user chooses it.
        for (const QString& page : {QStringLiteral("Shelf"), QStringLiteral("Clipboard"), QStringLiteral("Now")}) {
            SCOPED_TRACE(page.toStdString());
            const std::optional<testing::Node> tab = reader.accessibility.find(
                [&](const QString& name, const QString& role) {
                    return name == page && role == QStringLiteral("check box");
                },
                island->node);
            ASSERT_TRUE(tab.has_value()) << "the opened island offers its page " << page.toStdString();
            ASSERT_TRUE(reader.accessibility.press(*tab));
            // The island makes its tabs anew for the page it shows, so the tab is found again.
            EXPECT_TRUE(testing::waitFor<bool>(
                [&] {
                    const std::optional<testing::Node> shown = reader.accessibility.find(
                        [&](const QString& name, const QString& role) {
                            return name == page && role == QStringLiteral("check box");
                        },
                        island->node);
                    return shown && reader.states(*shown).contains(stateChecked);
                },
                10'000))
                << "pressing the page's tab shows it, told as checked";
            faults += unnamedControls(QStringLiteral("the island's page ") + page);
        }
        key(QStringLiteral("Escape"));
    }

    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    testing::stop(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

} // namespace
} // namespace talvorn

#include "ScreenReaderX11EndToEndTest.moc"
