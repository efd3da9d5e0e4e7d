/*
 * Carries out one-press session actions by asking the service or tool in charge: D-Bus calls to
 * logind, UDisks2 and the screen saver, commands for the desktop's settings, and a raw DPMS
 * request to the X server. run() first consults unavailableReason() and answers at once if there
 * is a reason; otherwise it hands `done` to one action, which answers from a reply, process or
 * timer callback. Bus callbacks are tied to the object, so destroying it drops their pending
 * answers. Ejecting is a chain of calls whose state lives in a shared object of its own until the
 * last reply.
 */
#include "platform/systemactions/SystemActionsLinux.h"
#include "platform/dbus/SessionBus.h"

#include "platform/appearance/Appearance.h"
#include "platform/x11/XcbDpms.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

using DBusInterfaces = QMap<QString, QVariantMap>;
using DBusObjects = QMap<QDBusObjectPath, DBusInterfaces>;

} // namespace

// The macro must stand outside any namespace and cannot take a type with a comma in it, which the
// aliases above take care of. The constructor registers both types with QtDBus, without which the
// reply listing the drives could not be decoded.
Q_DECLARE_METATYPE(DBusInterfaces)
Q_DECLARE_METATYPE(DBusObjects)

namespace talvorn::platform {

namespace {

const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString udisksPrefix = QStringLiteral("org.freedesktop.UDisks2.");
const QString gnomeInterfaceSchema = QStringLiteral("org.gnome.desktop.interface");
// The order matters: the first schema is the one read, and the one whose failure is reported; the
// last just receives a copy of the value.
const QStringList fileChooserSchemas{QStringLiteral("org.gtk.Settings.FileChooser"),
                                     QStringLiteral("org.gtk.gtk4.Settings.FileChooser")};

// DPMS's ForceLevel is its request 6, and DPMSModeOff its level 3.
constexpr uint8_t dpmsForceLevel = 6;
constexpr uint16_t dpmsModeOff = 3;

// Laid out as the X protocol sends it: two opcode bytes, the length and the level, 6 bytes with no
// gaps. libxcb fills in the opcodes and the length when it sends, so the caller sets the level
// alone.
struct DpmsForceLevelRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint16_t powerLevel;
};

// An empty address means the connection shared by the process; a given one opens a separate
// connection, registered with QtDBus under `name`.
QDBusConnection openBus(const QString& address, QDBusConnection::BusType type, const QString& name) {
    if (address.isEmpty())
        return type == QDBusConnection::SystemBus ? QDBusConnection::systemBus() : SessionBus::of()->connection();
    return QDBusConnection::connectToBus(address, name);
}

bool boolProperty(const QVariantMap& properties, const char* name) {
    return properties.value(QString::fromLatin1(name)).toBool();
}

// Depending on how QtDBus delivered the property, the value is a still marshalled argument or
// already a list; both are taken, and a missing property gives an empty list.
QByteArrayList byteArrays(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QByteArrayList>(value.value<QDBusArgument>());
    return value.value<QByteArrayList>();
}

// Takes a path in the three shapes a variant may hold it: the D-Bus type, a still marshalled
// argument or plain text. A missing property ends as an empty string, which matches no drive in
// list().
QString objectPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QDBusObjectPath>(value.value<QDBusArgument>()).path();
    return value.toString();
}

QString volumeName(const QVariantMap& block) {
    const QString label = block.value(QStringLiteral("IdLabel")).toString();
    if (!label.isEmpty())
        return label;
    QByteArray device = block.value(QStringLiteral("PreferredDevice")).toByteArray();
    if (device.isEmpty())
        device = block.value(QStringLiteral("Device")).toByteArray();
    // UDisks2 gives device paths as bytes with a closing NUL, which would otherwise end up in the
    // message: "/dev/sdb1\0" is shown as "/dev/sdb1".
    while (device.endsWith('\0'))
        device.chop(1);
    return QString::fromLocal8Bit(device);
}

QString quoted(const QString& name) {
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// The list must not be empty, as takeLast() needs an element; finish() checks before it asks. One
// name stands alone, two give “A” and “B”, three give “A”, “B” and “C”.
QString joinedNames(const QStringList& names) {
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames.append(quoted(name));
    if (quotedNames.size() == 1)
        return quotedNames.first();
    const QString last = quotedNames.takeLast();
    return quotedNames.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

// The connections chosen at construction. privateNames holds the names of those opened for this
// object, which the destructor has to close.
struct SystemActionsLinux::Buses {
    QDBusConnection system;
    QDBusConnection session;
    QStringList privateNames;
};

// One press of Eject All: lists the drives, unmounts each volume of every drive that may leave without
// force, then ejects or powers off the drives whose volumes all came off. A volume in use stays
// mounted and is named at the end; the other drives are still ejected.
class SystemActionsLinux::EjectRun final : public std::enable_shared_from_this<EjectRun> {
public:
    // A drive with its mounted file systems still to be unmounted. next() takes volumes off the
    // front, so an empty list means that each has been tried, not that each came off.
    struct Drive {
        QString path;
        bool ejectable = false;
        bool canPowerOff = false;
        QList<QPair<QString, QString>> volumes; // object path, name
    };

    EjectRun(QDBusConnection bus, QString service, QPointer<QObject> context, Done done)
        : m_bus(std::move(bus)), m_service(std::move(service)), m_context(std::move(context)), m_done(std::move(done)) {}

    // The run must already be owned by a shared_ptr. Each reply callback holds a reference from
    // shared_from_this(), and these references keep the run alive after ejectAll() has let go of
    // its own.
    void start() {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/org/freedesktop/UDisks2"),
                                                           QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                           QStringLiteral("GetManagedObjects"));
        send(call, [self = shared_from_this()](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ErrorMessage) {
                self->m_done(std::unexpected(PlatformError{
                    QStringLiteral("The drives could not be listed: the disk service (UDisks2) did not answer.")}));
                return;
            }
            self->list(qdbus_cast<DBusObjects>(reply.arguments().value(0).value<QDBusArgument>()));
            self->next();
        });
    }

private:
    using Reply = std::function<void(const QDBusMessage& reply)>;

    // Sends without blocking and passes the reply on, errors included, so the callers test its
    // type where it matters. The context is the watcher's parent and the receiver: once it is
    // destroyed the reply is not delivered, the run is released and `done` is not called.
    void send(const QDBusMessage& call, Reply then) {
        if (!m_context) {
            return;
        }
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context,
                         [watcher, then = std::move(then)] {
                             // Deferred, because the watcher is still emitting its signal here and
                             // its reply is read on the next line.
                             watcher->deleteLater();
                             then(watcher->reply());
                         });
    }

    // Two passes are needed because the objects come in path order, where block_devices stands
    // before drives: the first collects the drives, the second attaches volumes to them.
    void list(const DBusObjects& objects) {
        QMap<QString, Drive> drives;
        for (auto object = objects.begin(); object != objects.end(); ++object) {
            const auto drive = object.value().find(udisksPrefix + QStringLiteral("Drive"));
            if (drive == object.value().end())
                continue;
            Drive entry;
            entry.path = object.key().path();
            entry.ejectable = boolProperty(drive.value(), "Ejectable");
            entry.canPowerOff = boolProperty(drive.value(), "CanPowerOff");
            // A drive is taken when it is ejectable or removable; whether its volumes are system
            // volumes is read from their blocks below.
            if (entry.ejectable || boolProperty(drive.value(), "Removable"))
                drives.insert(entry.path, entry);
        }
        QSet<QString> systemDrives;
        for (auto object = objects.begin(); object != objects.end(); ++object) {
            const DBusInterfaces& interfaces = object.value();
            const auto block = interfaces.find(udisksPrefix + QStringLiteral("Block"));
            const auto filesystem = interfaces.find(udisksPrefix + QStringLiteral("Filesystem"));
            if (block == interfaces.end())
                continue;
            const QString drive = objectPath(block.value().value(QStringLiteral("Drive")));
            if (!drives.contains(drive))
                continue;
            // One block marked as system takes its whole drive out. The test stands before those
            // for a file system and a mount point, so an unmounted system partition counts too.
            if (boolProperty(block.value(), "HintSystem"))
                systemDrives.insert(drive);
            if (filesystem == interfaces.end() || boolProperty(block.value(), "HintIgnore"))
                continue;
            // A volume that is not mounted needs no Unmount; its drive stays on the list and can
            // still be ejected.
            if (byteArrays(filesystem.value().value(QStringLiteral("MountPoints"))).isEmpty())
                continue;
            drives[drive].volumes.append({object.key().path(), volumeName(block.value())});
        }
        for (const Drive& drive : std::as_const(drives)) {
            if (!systemDrives.contains(drive.path))
                m_drives.append(drive);
        }
    }

    // The next volume to unmount, or the drive whose volumes are done.
    void next() {
        // Each reply calls next() again, so one call of this run is under way at a time and the
        // front drive stays in place until its volumes are done. With no drives to eject the run
        // ends here at once and reports success.
        if (m_drives.isEmpty()) {
            finish();
            return;
        }
        Drive& drive = m_drives.first();
        if (!drive.volumes.isEmpty()) {
            // Taken off the list before the call, so a volume that refuses is tried once and not
            // again in the next round. The name is copied, as the reply comes after this scope has
            // ended.
            const auto [path, name] = drive.volumes.takeFirst();
            QDBusMessage call = QDBusMessage::createMethodCall(m_service, path, udisksPrefix + QStringLiteral("Filesystem"),
                                                               QStringLiteral("Unmount"));
            // UDisks2's methods take a dictionary of options. Left empty, it does not ask for
            // force, so a volume in use is refused rather than torn away.
            call << QVariantMap{};
            send(call, [self = shared_from_this(), name](const QDBusMessage& reply) {
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    // The error's name tells the cases apart: one ending in ".DeviceBusy" means
                    // files are open, which the user can close; another goes to the plain
                    // failures. Either way the drive is marked as kept, while its remaining
                    // volumes are still tried.
                    if (reply.errorName().endsWith(QStringLiteral(".DeviceBusy")))
                        self->m_busy.append(name);
                    else
                        self->m_failed.append(name);
                    self->m_driveKept = true;
                }
                self->next();
            });
            return;
        }
        const Drive done = m_drives.takeFirst();
        // Reads and clears the mark in one step; left set, it would keep the next drive from being
        // ejected too.
        const bool kept = std::exchange(m_driveKept, false);
        // A drive listed for being removable alone offers neither call, so its work ends with the
        // unmounting.
        if (kept || (!done.ejectable && !done.canPowerOff)) {
            next();
            return;
        }
        // Eject is preferred where the drive offers both; PowerOff serves those that cannot eject.
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, done.path, udisksPrefix + QStringLiteral("Drive"),
                                                           done.ejectable ? QStringLiteral("Eject")
                                                                          : QStringLiteral("PowerOff"));
        call << QVariantMap{};
        // The volumes are off the drive already; a drive that refuses to eject is safe to pull.
        send(call, [self = shared_from_this()](const QDBusMessage&) { self->next(); });
    }

    // Success means that no unmount failed. When some volumes were busy and others failed for
    // another reason, both sentences go into one error, joined by a blank.
    void finish() {
        QStringList sentences;
        if (!m_busy.isEmpty())
            sentences.append(busyVolumesMessage(m_busy));
        if (!m_failed.isEmpty())
            sentences.append(joinedNames(m_failed) + (m_failed.size() == 1 ? QStringLiteral(" could not be unmounted and is still mounted.")
                                                                           : QStringLiteral(" could not be unmounted and are still mounted.")));
        if (sentences.isEmpty())
            m_done({});
        else
            m_done(std::unexpected(PlatformError{sentences.join(QLatin1Char(' '))}));
    }

    QDBusConnection m_bus;
    QString m_service;
    // Turns null when the owner is destroyed, which stops send() from starting another call.
    QPointer<QObject> m_context;
    Done m_done;
    // Drives still to be handled; the front one is in progress.
    QList<Drive> m_drives;
    QStringList m_busy;
    QStringList m_failed;
    // Whether a volume of the front drive stayed mounted; cleared as that drive leaves the list.
    bool m_driveKept = false;
};

SystemActionsLinux::Dependencies SystemActionsLinux::Dependencies::standard(const Appearance* appearance,
                                                                            std::shared_ptr<XcbEventDispatcher> x11) {
    Dependencies dependencies;
    dependencies.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    dependencies.findProgram = [](const QString& program) { return QStandardPaths::findExecutable(program); };
    // `done` gets the exit code and the output, or no code when the program crashed or did not
    // start. finished covers a normal end and a crash; a program that does not start emits
    // errorOccurred alone. Other errors are passed over there, so a crash is not answered twice.
    // The process has no parent, so whichever handler answers also has to delete it.
    dependencies.runCommand = [](const QString& program, const QStringList& arguments, CommandDone done) {
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process, [process, done](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            done(status == QProcess::NormalExit ? std::optional<int>(code) : std::nullopt, process->readAllStandardOutput());
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            done(std::nullopt, {});
        });
        process->start();
    };
    // Kept as a plain pointer and not owned: it must stay valid for as long as these dependencies
    // are used.
    dependencies.appearance = appearance;
    dependencies.x11 = std::move(x11);
    // The timer has no context object, so the task runs even if the caller is gone by then and
    // must hold what it needs, as turnDisplaysOff() does.
    dependencies.later = [](std::chrono::milliseconds delay, std::function<void()> task) {
        QTimer::singleShot(delay, std::move(task));
    };
    return dependencies;
}

// Taken at each call: the session's bus may have restarted since the start.
QDBusConnection SystemActionsLinux::session() const {
    return m_dependencies.sessionBus.isEmpty() ? SessionBus::of()->connection() : m_buses->session;
}

SystemActionsLinux::SystemActionsLinux(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)) {
    qDBusRegisterMetaType<DBusInterfaces>();
    qDBusRegisterMetaType<DBusObjects>();
    // QtDBus keys its connections by name for the whole process. The random tag keeps two
    // instances from sharing a connection, and from closing it under each other.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    const QString systemName = QStringLiteral("talvorn-system-actions-system-") + tag;
    const QString sessionName = QStringLiteral("talvorn-system-actions-session-") + tag;
    m_buses = std::make_unique<Buses>(Buses{openBus(m_dependencies.systemBus, QDBusConnection::SystemBus, systemName),
                                            openBus(m_dependencies.sessionBus, QDBusConnection::SessionBus, sessionName),
                                            {}});
    // Noted for private connections alone, so the destructor leaves the shared ones open for the
    // rest of the process.
    if (!m_dependencies.systemBus.isEmpty())
        m_buses->privateNames.append(systemName);
    if (!m_dependencies.sessionBus.isEmpty())
        m_buses->privateNames.append(sessionName);
    if (m_dependencies.x11) {
        // Asked for ahead at start-up (the platform's head start); libxcb keeps the answer.
        const xcb_query_extension_reply_t* dpms =
            xcb_get_extension_data(m_dependencies.x11->get(), &xcbDpmsExtension);
        // A server without the extension answers "not present", and a broken connection gives no
        // answer at all; both leave Displays Off unavailable.
        m_hasDpms = dpms && dpms->present;
    }
}

SystemActionsLinux::~SystemActionsLinux() {
    for (const QString& name : std::as_const(m_buses->privateNames))
        QDBusConnection::disconnectFromBus(name);
}

// The verb and pronouns follow the count: one name gives “Backup” is still in use, so it stays
// mounted, and two give are, they and them. The list must not be empty, as joinedNames() requires.
QString SystemActionsLinux::busyVolumesMessage(const QStringList& names) {
    const bool one = names.size() == 1;
    return joinedNames(names) + (one ? QStringLiteral(" is still in use, so it stays mounted: ")
                                     : QStringLiteral(" are still in use, so they stay mounted: ")) +
           QStringLiteral("close the files and windows that use ") + (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(", then eject again before you unplug anything.");
}

// XDG_CURRENT_DESKTOP is a colon-separated list, so "ubuntu:GNOME" is split and GNOME found as its
// second entry. A desktop counts only with its tool installed, since the change is made through
// that tool; the first entry to meet both conditions decides.
SystemActionsLinux::DarkModeDesktop SystemActionsLinux::darkModeDesktop() const {
    const QStringList desktops = m_dependencies.desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto has = [this](const char* program) {
        return m_dependencies.findProgram && !m_dependencies.findProgram(QString::fromLatin1(program)).isEmpty();
    };
    for (const QString& desktop : desktops) {
        if (desktop.compare(QStringLiteral("GNOME"), Qt::CaseInsensitive) == 0 && has("gsettings"))
            return DarkModeDesktop::gnome;
        if (desktop.compare(QStringLiteral("KDE"), Qt::CaseInsensitive) == 0 && has("plasma-apply-colorscheme"))
            return DarkModeDesktop::kde;
    }
    return DarkModeDesktop::none;
}

std::optional<QString> SystemActionsLinux::unavailableReason(SystemAction action) const {
    // There is no default case, so the compiler can warn about a new action that is not handled
    // here. The return after the switch serves values outside the enumeration.
    switch (action) {
    case SystemAction::darkMode:
        if (darkModeDesktop() == DarkModeDesktop::none)
            return QStringLiteral("Dark Mode switches the desktop's own setting, which TALVORN can change on GNOME "
                                  "and KDE Plasma only; change it in this desktop's appearance settings.");
        return std::nullopt;
    case SystemAction::hiddenFiles:
        if (!m_dependencies.findProgram || m_dependencies.findProgram(QStringLiteral("gsettings")).isEmpty())
            return QStringLiteral("Hidden Files changes the file chooser's setting through gsettings, which is not "
                                  "installed here.");
        return std::nullopt;
    case SystemAction::displaysOff:
        if (!m_hasDpms)
            return QStringLiteral("Displays Off needs the X server's display power management (DPMS), which this "
                                  "server does not offer.");
        return std::nullopt;
    // Not tested ahead: these depend on services on the bus, and whether one answers shows when
    // the call is made. Its error then becomes the outcome.
    case SystemAction::lockScreen:
    case SystemAction::screenSaver:
    case SystemAction::ejectAll:
    case SystemAction::sleep:
    case SystemAction::restart:
    case SystemAction::shutDown:
    case SystemAction::logOut:
        return std::nullopt;
    }
    return std::nullopt;
}

void SystemActionsLinux::run(SystemAction action, Done done) {
    // Checked at the press itself, because the actions below build on it: flipDarkMode(), for one,
    // takes a desktop that is not GNOME for KDE Plasma without asking again.
    if (const std::optional<QString> reason = unavailableReason(action)) {
        done(std::unexpected(PlatformError{*reason}));
        return;
    }
    switch (action) {
    case SystemAction::darkMode:
        flipDarkMode(done);
        return;
    case SystemAction::hiddenFiles:
        flipHiddenFiles(done);
        return;
    case SystemAction::lockScreen:
        lockScreen(done);
        return;
    case SystemAction::screenSaver:
        startScreenSaver(done);
        return;
    case SystemAction::displaysOff:
        turnDisplaysOff(done);
        return;
    case SystemAction::ejectAll:
        ejectAll(done);
        return;
    case SystemAction::sleep:
        askLogin1(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("Suspend"), QStringLiteral("The computer could not be put to sleep."), done);
        return;
    case SystemAction::restart:
        askLogin1(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("Reboot"), QStringLiteral("The computer could not be restarted."), done);
        return;
    case SystemAction::shutDown:
        askLogin1(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("PowerOff"), QStringLiteral("The computer could not be shut down."), done);
        return;
    case SystemAction::logOut:
        // The path session/auto leaves it to logind to find the caller's session, so no session id
        // has to be looked up first.
        askLogin1(QStringLiteral("/org/freedesktop/login1/session/auto"), QStringLiteral("org.freedesktop.login1.Session"),
                  QStringLiteral("Terminate"), QStringLiteral("The session could not be ended."), done);
        return;
    }
}

// The common path of sleep, restart, shut down and log out. The interface decides the arguments:
// the Manager's calls take one Boolean, the Session's Terminate takes none, and a call with the
// wrong signature would be refused.
void SystemActionsLinux::askLogin1(const QString& path, const QString& interface, const QString& method,
                                   const QString& failure, const Done& done) {
    QDBusMessage call = QDBusMessage::createMethodCall(m_dependencies.login1Service, path, interface, method);
    // The manager's calls take "interactive": logind may then ask for a password through polkit.
    if (interface.endsWith(QLatin1String(".Manager")))
        call << true;
    auto* watcher = new QDBusPendingCallWatcher(m_buses->system.asyncCall(call), this);
    // `failure` and `done` are captured by copy, as the references end with this call and the
    // reply comes later. An error is reported as `failure` followed by logind's own words.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, failure, done] {
        watcher->deleteLater();
        if (watcher->isError())
            done(std::unexpected(PlatformError{failure + QStringLiteral(" The login manager answered: ") +
                                               watcher->error().message()}));
        else
            done({});
    });
}

void SystemActionsLinux::flipDarkMode(const Done& done) {
    // The press asks for the opposite of the current scheme. With no Appearance to consult the
    // current one counts as light, so the press switches to dark.
    const bool dark = m_dependencies.appearance && m_dependencies.appearance->current().colorScheme == ColorScheme::dark;
    const auto finished = [done](std::optional<int> code, const QByteArray&) {
        // An absent code, from a program that crashed or did not start, does not equal 0 and so
        // counts as a failure.
        if (code == 0)
            done({});
        else
            done(std::unexpected(PlatformError{QStringLiteral("The desktop did not take the new appearance.")}));
    };
    // The light side of GNOME's setting is written as "default", which drops the preference for
    // dark; Plasma is given the name of a whole colour scheme instead.
    if (darkModeDesktop() == DarkModeDesktop::gnome)
        m_dependencies.runCommand(QStringLiteral("gsettings"),
                                  {QStringLiteral("set"), gnomeInterfaceSchema, QStringLiteral("color-scheme"),
                                   dark ? QStringLiteral("default") : QStringLiteral("prefer-dark")},
                                  finished);
    else
        m_dependencies.runCommand(QStringLiteral("plasma-apply-colorscheme"),
                                  {dark ? QStringLiteral("BreezeLight") : QStringLiteral("BreezeDark")}, finished);
}

// The file managers and file choosers reread the setting themselves, so nobody is asked to quit.
void SystemActionsLinux::flipHiddenFiles(const Done& done) {
    // Copied out of the dependencies, because the callbacks below hold no pointer to this object
    // and may run after it is gone.
    const RunCommand run = m_dependencies.runCommand;
    // Three commands in a chain: read the first schema, write the opposite value to it, then copy
    // that value to the last. Reading at the press rather than remembering the state takes in
    // changes made elsewhere.
    run(QStringLiteral("gsettings"), {QStringLiteral("get"), fileChooserSchemas.first(), QStringLiteral("show-hidden")},
        [run, done](std::optional<int> code, const QByteArray& output) {
            if (code != 0) {
                done(std::unexpected(PlatformError{
                    QStringLiteral("This desktop has no file-chooser setting for hidden files.")}));
                return;
            }
            // A value that is not a Boolean counts as off, so the first press shows hidden files.
            const bool shown = output.trimmed() == "true";
            const QString value = shown ? QStringLiteral("false") : QStringLiteral("true");
            run(QStringLiteral("gsettings"), {QStringLiteral("set"), fileChooserSchemas.first(), QStringLiteral("show-hidden"), value},
                [run, value, done](std::optional<int> setCode, const QByteArray&) {
                    // The first schema decides the outcome. If it cannot be written the second is
                    // left alone, so the two are not driven apart by a failed press.
                    if (setCode != 0) {
                        done(std::unexpected(PlatformError{QStringLiteral("The file chooser's setting could not be changed.")}));
                        return;
                    }
                    // GTK 4's chooser keeps its own copy; where it has none, GTK 3's is the only one.
                    run(QStringLiteral("gsettings"),
                        {QStringLiteral("set"), fileChooserSchemas.last(), QStringLiteral("show-hidden"), value},
                        [](std::optional<int>, const QByteArray&) {});
                    // Answered without waiting for the copy, whose result is ignored.
                    done({});
                });
        });
}

// Asks logind first and turns to the screen saver service on the session bus when that call fails.
void SystemActionsLinux::lockScreen(const Done& done) {
    QDBusMessage call = QDBusMessage::createMethodCall(m_dependencies.login1Service,
                                                       QStringLiteral("/org/freedesktop/login1/session/auto"),
                                                       QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
    auto* watcher = new QDBusPendingCallWatcher(m_buses->system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        if (!watcher->isError()) {
            done({});
            return;
        }
        QDBusMessage fallback = QDBusMessage::createMethodCall(m_dependencies.screenSaverService, screenSaverPath,
                                                               screenSaverInterface, QStringLiteral("Lock"));
        // Sent from the first call's error branch, so the two are not pending together and `done`
        // is called once. The session's bus is looked up at this moment, not when the action
        // began.
        auto* second = new QDBusPendingCallWatcher(session().asyncCall(fallback), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [second, done] {
            second->deleteLater();
            if (second->isError())
                done(std::unexpected(PlatformError{
                    QStringLiteral("The screen could not be locked: neither the login manager nor a screen locker answered.")}));
            else
                done({});
        });
    });
}

void SystemActionsLinux::startScreenSaver(const Done& done) {
    QDBusMessage call = QDBusMessage::createMethodCall(m_dependencies.screenSaverService, screenSaverPath,
                                                       screenSaverInterface, QStringLiteral("SetActive"));
    call << true;
    auto* watcher = new QDBusPendingCallWatcher(session().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        // SetActive answers with a Boolean: a saver that returns false counts as not started, just
        // like an error. A reply of another type is turned into an error by QDBusPendingReply.
        QDBusPendingReply<bool> reply = *watcher;
        if (reply.isError() || !reply.value())
            done(std::unexpected(PlatformError{QStringLiteral("The screen saver did not start: no screen saver answered.")}));
        else
            done({});
    });
}

void SystemActionsLinux::turnDisplaysOff(const Done& done) {
    // A weak pointer, so the waiting task does not keep the X connection alive.
    const std::weak_ptr<XcbEventDispatcher> x11 = m_dependencies.x11;
    // Input wakes displays that DPMS has turned off, so a request sent at once could be undone by
    // the release of the very key or button that started it.
    m_dependencies.later(displaysOffDelay, [x11, done] {
        const std::shared_ptr<XcbEventDispatcher> dispatcher = x11.lock();
        if (!dispatcher) {
            done(std::unexpected(PlatformError{QStringLiteral("The X server went away before the displays could be turned off.")}));
            return;
        }
        xcb_connection_t* connection = dispatcher->get();
        DpmsForceLevelRequest request{0, 0, 0, dpmsModeOff};
        // libxcb uses the two entries in front of the ones it is given for itself, so the array
        // has four and the request starts at index 2.
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        parts[3].iov_base = nullptr;
        // X requests are padded to a multiple of 4 bytes: for this 6-byte request -6 & 3 is 2, so
        // 8 bytes go out. The null base tells libxcb to supply zeros.
        parts[3].iov_len = -sizeof(request) & 3;
        // Two parts, the extension whose major opcode libxcb looks up, the minor opcode, and 1 for
        // a request that has no reply.
        xcb_protocol_request_t protocol{2, &xcbDpmsExtension, dpmsForceLevel, 1};
        const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
        // Because the request was sent as checked, a refusal comes back here and not through the
        // event queue. The check waits for the server, so the calling thread blocks for up to a
        // round trip. The error belongs to the caller, hence the free.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            free(error);
            done(std::unexpected(PlatformError{
                QStringLiteral("The X server refused to turn the displays off; its display power management may be switched off.")}));
            return;
        }
        done({});
    });
}

void SystemActionsLinux::ejectAll(const Done& done) {
    // Two presses make two runs that share no state. The QPointer lets a run notice that this
    // object is gone.
    std::make_shared<EjectRun>(m_buses->system, m_dependencies.udisksService, QPointer<QObject>(this), done)->start();
}

} // namespace talvorn::platform
