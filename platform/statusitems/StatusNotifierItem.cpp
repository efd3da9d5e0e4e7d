#include "platform/statusitems/StatusNotifierItem.h"

#include "platform/power/UserProcessesProc.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <optional>
#include <unistd.h>

namespace {

// One bitmap of an icon as the protocol carries it: ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

struct SniToolTip {
    QString iconName;
    QList<SniPixmap> pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip) {
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip) {
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

namespace talvorn::platform {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

SniPixmap pixmapOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

// The object the tray talks to. Its properties and slots are the protocol's; the clicks go to the
// handler the item holds.
class SniObject final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QList<SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    // Hosts that draw a text beside the icon read these (the label and the widest text it will take).
    Q_PROPERTY(QString XAyatanaLabel READ valueLabel)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return identifier; }
    QString title() const {
        if (!explicitTitle.isEmpty())
            return explicitTitle;
        return label.isEmpty() ? toolTipText : label;
    }
    QString valueLabel() const { return valueText; }
    // The widest text the label takes, so the tray keeps its room as the value changes; the value
    // itself where the owner gave none.
    QString labelGuide() const { return guide.isEmpty() ? valueText : guide; }
    QString status() const { return passive ? QStringLiteral("Passive") : QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return symbolicName; }
    QString iconThemePath() const { return themePath; }
    QList<SniPixmap> iconPixmap() const { return pixmaps; }
    SniToolTip toolTip() const { return SniToolTip{{}, {}, toolTipText, label}; }
    bool itemIsMenu() const { return false; }

    QString identifier;
    bool passive = false;
    QString explicitTitle;
    QString valueText;
    QString guide;
    QString label;
    QString toolTipText;
    QList<SniPixmap> pixmaps;
    QString symbolicName;
    QString themePath;
    std::function<void(const StatusItemClick&)> onClicked;

public Q_SLOTS:
    void Activate(int x, int y) { click(StatusItemClick::Button::left, x, y); }
    void SecondaryActivate(int x, int y) { click(StatusItemClick::Button::middle, x, y); }
    void ContextMenu(int x, int y) { click(StatusItemClick::Button::right, x, y); }
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    void click(StatusItemClick::Button button, int x, int y) {
        if (!onClicked)
            return;
        StatusItemClick click{button, {}};
        // Trays that do not know the position send 0, 0.
        if (x != 0 || y != 0)
            click.position = QPoint(x, y);
        // After the reply has gone: a handler that opens a menu runs its own event loop.
        QMetaObject::invokeMethod(
            this,
            [this, click] {
                if (onClicked)
                    onClicked(click);
            },
            Qt::QueuedConnection);
    }
};

} // namespace

struct StatusNotifierItem::State {
    State(QDBusConnection connection, const QString& objectPath)
        : bus(std::move(connection))
        , path(objectPath) {}

    QDBusConnection bus;
    QString path;
    SniObject object;
    // The picture last published, to tell a redraw of the same picture.
    QImage image;
    // The changes not yet announced to the tray, as bits of Change.
    unsigned announced = 0;
    QDBusServiceWatcher watcher;
    StatusNotifierItem::Reconnect reconnect;
    QTimer busCheck;
    bool shown = false;
    bool ownsBus = false;
    bool unavailableReported = false;
    // Where the symbolic drawings are published for the tray to read, made with the first one; a
    // folder of this process's own, gone with the item.
    std::unique_ptr<QTemporaryDir> theme;
    std::function<void(bool)> onShownChanged;
    std::function<void()> onUnavailable;
    // Drops answers that arrive after the item is gone.
    QObject context;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, const QString& path, const QString& identifier,
                                       bool ownsBus, Reconnect reconnect)
    : m_state(std::make_unique<State>(bus, path)) {
    m_state->ownsBus = ownsBus;
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<QList<SniPixmap>>();
    qDBusRegisterMetaType<SniToolTip>();
    m_state->object.identifier = identifier;
    // A tray that starts (or restarts) later takes the item then.
    m_state->watcher.addWatchedService(watcherService);
    QObject::connect(&m_state->watcher, &QDBusServiceWatcher::serviceRegistered, &m_state->context,
                     [this] { registerWithWatcher(); });
    QObject::connect(&m_state->watcher, &QDBusServiceWatcher::serviceUnregistered, &m_state->context,
                     [this] { setShown(false); });
    const bool published = publish();
    if (ownsBus && reconnect) {
        m_state->reconnect = std::move(reconnect);
        m_state->busCheck.setInterval(busCheck);
        QObject::connect(&m_state->busCheck, &QTimer::timeout, &m_state->context, [this] { checkBus(); });
        m_state->busCheck.start();
    }
    if (!published) {
        // Later, never from within the constructor: the owner sets its handler first.
        QMetaObject::invokeMethod(
            &m_state->context, [this] { reportUnavailable(); }, Qt::QueuedConnection);
    }
}

bool StatusNotifierItem::publish() {
    QDBusConnection& bus = m_state->bus;
    if (!bus.isConnected() ||
        !bus.registerObject(m_state->path, &m_state->object,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties))
        return false;
    m_state->watcher.setConnection(bus);
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::checkBus() {
    if (m_state->bus.isConnected())
        return;
    setShown(false);
    QDBusConnection fresh = m_state->reconnect();
    if (!fresh.isConnected()) {
        QDBusConnection::disconnectFromBus(fresh.name());
        return;
    }
    QDBusConnection::disconnectFromBus(m_state->bus.name());
    m_state->bus = fresh;
    if (!publish())
        qWarning("The tray item could not be put on the session bus that came back.");
}

StatusNotifierItem::~StatusNotifierItem() {
    // Items that share their process's bus name leave no name vanishing behind them: the item says it
    // is passive first, which hosts take as "hide it".
    if (m_state->bus.isConnected()) {
        m_state->object.passive = true;
        emit m_state->object.NewStatus(m_state->object.status());
        m_state->bus.unregisterObject(m_state->path);
    }
    if (m_state->ownsBus)
        QDBusConnection::disconnectFromBus(m_state->bus.name());
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    // The path form: the watcher pairs it with our unique name, so no well-known name is needed.
    call << m_state->path;
    auto* pending = new QDBusPendingCallWatcher(m_state->bus.asyncCall(call, 5000), &m_state->context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, &m_state->context,
                     [this](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         const bool registered = !answered->isError();
                         setShown(registered);
                         if (!registered)
                             reportUnavailable();
                     });
}

void StatusNotifierItem::reportUnavailable() {
    if (m_state->unavailableReported || !m_state->onUnavailable)
        return;
    m_state->unavailableReported = true;
    m_state->onUnavailable();
}

void StatusNotifierItem::setShown(bool shown) {
    if (m_state->shown == shown)
        return;
    m_state->shown = shown;
    if (m_state->onShownChanged)
        m_state->onShownChanged(shown);
}

void StatusNotifierItem::setImage(const QImage& image) {
    // A redraw that drew the same picture tells the tray nothing new.
    if (image == m_state->image)
        return;
    m_state->image = image;
    // The sizes panels draw tray icons at, so the host picks one instead of scaling a single bitmap.
    m_state->object.pixmaps.clear();
    if (!image.isNull()) {
        for (const int side : {16, 22, 24, 32})
            m_state->object.pixmaps.append(pixmapOf(image.scaledToHeight(side, Qt::SmoothTransformation)));
    }
    announce(Change::icon);
}

void StatusNotifierItem::setSymbolicIcon(const QString& name, const QByteArray& svg) {
    SniObject& object = m_state->object;
    const QString published = name.isEmpty() ? QString() : publishSymbolic(name, svg);
    if (published == object.symbolicName)
        return;
    object.symbolicName = published;
    object.themePath = published.isEmpty() || !m_state->theme ? QString() : m_state->theme->path();
    announce(Change::icon);
}

namespace {

const QString iconFolderStem = QStringLiteral("talvorn-tray-");

// The start time of process `pid` in clock ticks since boot, which tells a process apart from a later
// one that got the same pid; nothing when there is no such process.
std::optional<qulonglong> processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto fields = UserProcessesProc::parseStat(stat.readAll());
    return fields ? std::optional<qulonglong>(fields->startTicks) : std::nullopt;
}

} // namespace

QString StatusNotifierItem::iconFolderPrefix() {
    const qint64 pid = QCoreApplication::applicationPid();
    return iconFolderStem + QStringLiteral("%1-%2-").arg(pid).arg(processStartTime(pid).value_or(0));
}

int StatusNotifierItem::sweepStaleIconFolders(const QString& runtimeFolder) {
    int removed = 0;
    const QDir root(runtimeFolder);
    const QStringList names =
        root.entryList({iconFolderStem + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QStringList parts = name.mid(iconFolderStem.size()).split(QLatin1Char('-'));
        bool stale = true;
        if (parts.size() == 3) {
            bool pidOk = false;
            bool startOk = false;
            const qint64 pid = parts.at(0).toLongLong(&pidOk);
            const qulonglong start = parts.at(1).toULongLong(&startOk);
            if (!pidOk || !startOk)
                continue; // not a name this code makes: not ours to remove
            stale = processStartTime(pid) != start;
        } else if (parts.size() != 1) {
            continue;
        }
        // Without a runtime folder this is the shared temporary folder: only our own user's are ours.
        if (stale && QFileInfo(root.filePath(name)).ownerId() == ::getuid() &&
            QDir(root.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

// Writes the drawing where trays look for an item's own icons: in the hicolor layout under the
// item's theme path, and loose in it for hosts that only search the folder itself. The name is
// returned when the file is in place, so a host never gets a name it cannot find; without it the
// host draws the bitmaps.
QString StatusNotifierItem::publishSymbolic(const QString& name, const QByteArray& svg) {
    // The name becomes a file name: nothing that could leave the folder.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) || svg.isEmpty())
        return {};
    if (!m_state->theme) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QString parent = runtime.isEmpty() ? QDir::tempPath() : runtime;
        static const bool swept = (sweepStaleIconFolders(parent), true);
        (void)swept;
        auto folder = std::make_unique<QTemporaryDir>(parent + QLatin1Char('/') + iconFolderPrefix() +
                                                      QStringLiteral("XXXXXX"));
        if (!folder->isValid()) {
            qWarning("The tray icon could not be published: %s", qUtf8Printable(folder->errorString()));
            return {};
        }
        m_state->theme = std::move(folder);
    }
    const QDir root(m_state->theme->path());
    const QString fileName = name + QStringLiteral(".svg");
    for (const QString& folder : {QStringLiteral("hicolor/scalable/status"), QString()}) {
        const QString path =
            folder.isEmpty() ? root.filePath(fileName) : root.filePath(folder + QLatin1Char('/') + fileName);
        if (QFile::exists(path))
            continue;
        if (!folder.isEmpty() && !root.mkpath(folder))
            return {};
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit()) {
            qWarning("The tray icon %s could not be written: %s", qUtf8Printable(path),
                     qUtf8Printable(file.errorString()));
            return {};
        }
    }
    return name;
}

void StatusNotifierItem::setToolTip(const QString& text) {
    setToolTipPart(m_state->object.toolTipText, text);
}

void StatusNotifierItem::setAccessibleLabel(const QString& text) {
    setToolTipPart(m_state->object.label, text);
}

// Both texts make the tool tip, and either may make the title.
void StatusNotifierItem::setToolTipPart(QString& part, const QString& text) {
    const SniObject& object = m_state->object;
    if (part == text)
        return;
    const QString title = object.title();
    part = text;
    announce(Change::toolTip);
    if (object.title() != title)
        announce(Change::title);
}

void StatusNotifierItem::setTitle(const QString& text) {
    if (m_state->object.explicitTitle == text)
        return;
    m_state->object.explicitTitle = text;
    announce(Change::title);
}

void StatusNotifierItem::setLabel(const QString& text) {
    SniObject& object = m_state->object;
    if (object.valueText == text)
        return;
    object.valueText = text;
    emit object.XAyatanaNewLabel(text, object.labelGuide());
}

// Several setters of one redraw (tool tip and spoken label, picture and title) make one signal each
// for the tray, sent once control is back in the event loop.
void StatusNotifierItem::announce(Change change) {
    const bool idle = m_state->announced == 0;
    m_state->announced |= unsigned(change);
    if (!idle)
        return;
    // The state's own context: a call still queued when the item goes is dropped with it.
    QMetaObject::invokeMethod(
        &m_state->context,
        [state = m_state.get()] {
            const unsigned changes = std::exchange(state->announced, 0u);
            if (changes & unsigned(Change::icon))
                emit state->object.NewIcon();
            if (changes & unsigned(Change::title))
                emit state->object.NewTitle();
            if (changes & unsigned(Change::toolTip))
                emit state->object.NewToolTip();
        },
        Qt::QueuedConnection);
}

void StatusNotifierItem::setLabelGuide(const QString& guide) {
    SniObject& object = m_state->object;
    if (object.guide == guide)
        return;
    object.guide = guide;
    if (!object.valueText.isEmpty())
        emit object.XAyatanaNewLabel(object.valueText, object.labelGuide());
}

void StatusNotifierItem::setOnClicked(std::function<void(const StatusItemClick&)> handler) {
    m_state->object.onClicked = std::move(handler);
}

bool StatusNotifierItem::isShown() const {
    return m_state->shown;
}

void StatusNotifierItem::setOnShownChanged(std::function<void(bool)> handler) {
    m_state->onShownChanged = std::move(handler);
}

void StatusNotifierItem::setOnUnavailable(std::function<void()> handler) {
    m_state->onUnavailable = std::move(handler);
}

} // namespace talvorn::platform

#include "StatusNotifierItem.moc"
