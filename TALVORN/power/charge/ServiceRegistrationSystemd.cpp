#include "TALVORN/power/charge/ServiceRegistrationSystemd.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>

namespace talvorn {
namespace {

const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");

bool noSuchUnit(const QDBusError& error) {
    return error.name() == QStringLiteral("org.freedesktop.systemd1.NoSuchUnit") ||
           error.name() == QStringLiteral("org.freedesktop.DBus.Error.FileNotFound");
}

} // namespace

ServiceRegistrationSystemd::ServiceRegistrationSystemd(QDBusConnection bus, Options options, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_options(std::move(options)) {}

ServiceRegistration::Status ServiceRegistrationSystemd::statusFrom(const std::optional<QString>& unitFileState,
                                                                   const std::optional<QString>& loadState,
                                                                   bool answered) {
    if (!answered)
        return Status::notFound;
    if (loadState == QStringLiteral("not-found") || (!unitFileState && !loadState))
        return Status::notRegistered;
    if (loadState == QStringLiteral("bad-setting") || loadState == QStringLiteral("error"))
        return Status::notFound;
    if (loadState == QStringLiteral("masked"))
        return Status::requiresApproval;
    static const QStringList running{QStringLiteral("enabled"), QStringLiteral("enabled-runtime"), QStringLiteral("static"),
                                     QStringLiteral("indirect"), QStringLiteral("alias"), QStringLiteral("generated")};
    static const QStringList held{QStringLiteral("disabled"), QStringLiteral("masked"), QStringLiteral("masked-runtime")};
    if (unitFileState && running.contains(*unitFileState))
        return Status::enabled;
    if (unitFileState && held.contains(*unitFileState))
        return Status::requiresApproval;
    return Status::notFound;
}

QString ServiceRegistrationSystemd::failureText(int exitCode, bool started) {
    if (!started)
        return QStringLiteral("The administrator prompt could not be opened.");
    switch (exitCode) {
    case 126:
        return QStringLiteral("The administrator prompt was dismissed.");
    case 127:
        return QStringLiteral("The administrator did not allow the change.");
    // The setup tool's own statuses.
    case 3:
        return QStringLiteral("The background service needs the installed TALVORN.");
    case 4:
        return QStringLiteral("The background service's settings could not be written.");
    case 5:
        return QStringLiteral("The service manager could not start or stop the background service.");
    default:
        return QStringLiteral("The service setup ended with status %1.").arg(exitCode);
    }
}

void ServiceRegistrationSystemd::loadState(std::function<void(std::optional<QString>, bool)> done) {
    QDBusMessage load = QDBusMessage::createMethodCall(service, managerPath, manager, QStringLiteral("LoadUnit"));
    load << m_options.unit;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(load, m_options.callMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> path = *watcher;
        if (path.isError()) {
            done(std::nullopt, noSuchUnit(path.error()));
            return;
        }
        QDBusMessage get = QDBusMessage::createMethodCall(service, path.value().path(),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("LoadState");
        auto* property = new QDBusPendingCallWatcher(m_bus.asyncCall(get, m_options.callMilliseconds), this);
        connect(property, &QDBusPendingCallWatcher::finished, this, [property, done] {
            property->deleteLater();
            const QDBusPendingReply<QDBusVariant> value = *property;
            if (value.isError() || value.value().variant().typeId() != QMetaType::QString) {
                done(std::nullopt, false);
                return;
            }
            done(value.value().variant().toString(), true);
        });
    });
}

void ServiceRegistrationSystemd::refresh(std::function<void(Status)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, managerPath, manager, QStringLiteral("GetUnitFileState"));
    call << m_options.unit;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_options.callMilliseconds), this);
    QPointer<ServiceRegistrationSystemd> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> fileState = *watcher;
        std::optional<QString> file;
        bool answered = true;
        if (fileState.isError())
            answered = noSuchUnit(fileState.error());
        else
            file = fileState.value();
        self->loadState([self, file, answered, done](std::optional<QString> load, bool loadAnswered) {
            if (!self)
                return;
            self->m_status = statusFrom(file, load, answered && (loadAnswered || load.has_value()));
            done(self->m_status);
        });
    });
}

void ServiceRegistrationSystemd::checkGone(std::function<void(bool)> done) {
    loadState([done](std::optional<QString> load, bool) { done(load == QStringLiteral("not-found")); });
}

void ServiceRegistrationSystemd::runSetup(const QStringList& arguments, std::function<void(std::expected<void, Error>)> done) {
    if (m_options.setupTool.isEmpty() || !m_options.setupTool.startsWith(QLatin1Char('/'))) {
        QMetaObject::invokeMethod(this, [done] { done(std::unexpected(Error{failureText(0, false)})); },
                                  Qt::QueuedConnection);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(m_options.pkexec);
    process->setArguments(QStringList{m_options.setupTool} + arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<ServiceRegistrationSystemd> self(this);
    const auto finish = [self, process, done](std::expected<void, Error> result) {
        process->deleteLater();
        if (!self)
            return;
        // The outcome is told together with the status it left.
        self->refresh([result, done](Status) { done(result); });
    };
    connect(process, &QProcess::finished, this, [process, finish](int exitCode, QProcess::ExitStatus exitStatus) {
        if (exitStatus == QProcess::NormalExit && exitCode == 0)
            finish({});
        else
            finish(std::unexpected(Error{failureText(exitStatus == QProcess::NormalExit ? exitCode : -1, true)}));
    });
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::unexpected(Error{failureText(0, false)}));
    });
    process->start();
}

void ServiceRegistrationSystemd::registerService(std::function<void(std::expected<void, Error>)> done) {
    runSetup({QStringLiteral("enable")}, std::move(done));
}

void ServiceRegistrationSystemd::unregisterService(std::function<void(std::expected<void, Error>)> done) {
    runSetup({QStringLiteral("disable")}, std::move(done));
}

void ServiceRegistrationSystemd::repairService(std::function<void(std::expected<void, Error>)> done) {
    runSetup({QStringLiteral("repair")}, std::move(done));
}

} // namespace talvorn
