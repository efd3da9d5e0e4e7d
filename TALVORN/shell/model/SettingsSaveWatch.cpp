#include "TALVORN/shell/model/SettingsSaveWatch.h"

#include "platform/defaults/Defaults.h"

#include <QCoreApplication>

namespace talvorn {

SettingsSaveWatch::SettingsSaveWatch(std::shared_ptr<platform::Defaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults)) {
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &SettingsSaveWatch::retry);
    // The last chance at quitting: space freed a moment before the user quits is used.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (hasFailure())
                retry();
        });
    if (!m_defaults)
        return;
    // Queued always: the store calls from the writer's thread, and with its own lock held in fakes.
    m_defaults->setSaveObserver([this] {
        QMetaObject::invokeMethod(this, &SettingsSaveWatch::refresh, Qt::QueuedConnection);
    });
    refresh();
}

SettingsSaveWatch::~SettingsSaveWatch() {
    // Once cleared the store never calls the observer again, so no news reaches a watch that is gone.
    if (m_defaults)
        m_defaults->setSaveObserver(nullptr);
}

QString SettingsSaveWatch::failureText(const QString& reason) {
    return QStringLiteral("Your latest settings changes are not saved yet. %1 They stay in effect, and "
                          "TALVORN saves them as soon as it can.")
        .arg(reason);
}

void SettingsSaveWatch::retry() {
    if (!m_defaults)
        return;
    (void)m_defaults->saveUnsavedChanges();
    refresh();
}

void SettingsSaveWatch::refresh() {
    const auto unsaved = m_defaults ? m_defaults->unsavedChanges() : std::nullopt;
    const QString failure = unsaved ? failureText(unsaved->message) : QString();
    if (unsaved && !m_retry.isActive())
        m_retry.start();
    else if (!unsaved)
        m_retry.stop();
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

} // namespace talvorn
