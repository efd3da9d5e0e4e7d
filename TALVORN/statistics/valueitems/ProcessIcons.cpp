#include "TALVORN/statistics/valueitems/ProcessIcons.h"

#include "platform/apps/ApplicationIdentity.h"

#include <QFileInfo>
#include <QRunnable>
#include <QStandardPaths>

namespace talvorn {

namespace {

// Past this many processes asked about, the answers about processes are forgotten (the icons stay):
// a long session starts and ends many thousand processes.
constexpr qsizetype forgetProcessesAfter = 4096;

} // namespace

ProcessIcons::ProcessIcons(const platform::ApplicationIdentity& identity, QObject* parent)
    : QObject(parent), m_identity(identity) {
    m_lookups.setMaxThreadCount(1);
}

ProcessIcons::~ProcessIcons() {
    m_lookups.clear();
    m_lookups.waitForDone();
}

std::optional<QIcon> ProcessIcons::icon(const ProcessIdentity& process) {
    if (const auto known = m_applications.constFind(process); known != m_applications.cend()) {
        if (!*known)
            return std::nullopt;
        const QIcon& icon = m_icons[**known];
        return icon.isNull() ? std::nullopt : std::optional(icon);
    }
    if (m_asked.contains(process))
        return std::nullopt;
    if (m_asked.size() >= forgetProcessesAfter) {
        m_asked.clear();
        m_applications.clear();
    }
    m_asked.insert(process);
    const platform::ApplicationIdentity* identity = &m_identity;
    m_lookups.start(QRunnable::create([this, identity, process] {
        const std::optional<QString> id = identity->identifyProcess(process.pid);
        const std::optional<QString> name = id ? identity->applicationIcon(*id) : std::nullopt;
        // The destructor waits for this work, and a call posted to an object that is gone is dropped.
        QMetaObject::invokeMethod(this, [this, process, id, name] { found(process, id, name); }, Qt::QueuedConnection);
    }));
    return std::nullopt;
}

void ProcessIcons::found(const ProcessIdentity& process, const std::optional<QString>& desktopId,
                         const std::optional<QString>& iconName) {
    m_applications.insert(process, desktopId);
    if (desktopId && !m_icons.contains(*desktopId)) {
        QIcon icon = iconName ? iconNamed(*iconName) : QIcon();
        // Rendered once at the rows' size: a theme icon reads its files at every paint otherwise.
        if (!icon.isNull())
            icon = QIcon(icon.pixmap(32, 32));
        m_icons.insert(*desktopId, icon);
    }
    emit iconsChanged();
}

QIcon ProcessIcons::iconNamed(const QString& name) {
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).isAbsolute())
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("pixmaps/") + name + QLatin1String(suffix));
        if (!file.isEmpty())
            return QIcon(file);
    }
    return {};
}

} // namespace talvorn
