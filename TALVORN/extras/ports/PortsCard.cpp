/*
 * Shows the listening ports as a list of rows with buttons, kept current by scans on worker
 * threads. A refresh takes a generation number, runs the scan through a future watcher and hands
 * the result back to the main thread, where it replaces the ports, updates the row widgets and
 * then the header. Stopping an owner goes through a confirmation box and a worker of its own, and
 * ends in a note and another refresh. The worker functions hold a reference to the socket service
 * and not to the card, so the service has to outlive any run still in progress.
 */
#include "TALVORN/extras/ports/PortsCard.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/V3Card.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

using ScanResult = std::expected<QList<ListeningPort>, platform::PlatformError>;

QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal) {
    return KitFont::make(pixels, weight);
}

QLabel* secondary(const QString& text, int pixels) {
    auto* label = new QLabel(text);
    label->setFont(systemFont(pixels));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton* small(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(systemFont(11));
    return button;
}

} // namespace

// Builds the fixed frame: a header with status and button, the layout that rows are put into
// later, and a note that stays hidden until a stop has finished. The header is updated last
// because it writes to the label and button made above.
PortsCard::PortsCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new V3Card(16, this);
    outer->addWidget(m_card);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_status = secondary(QString(), 12);
    m_status->setWordWrap(true);
    headerLayout->addWidget(m_status, 1);
    m_refresh = small(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, &PortsCard::refresh);
    headerLayout->addWidget(m_refresh);
    m_card->addContent(header);

    auto* list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    m_card->addContent(list);

    m_note = secondary(QString(), 11);
    m_note->setWordWrap(true);
    m_note->hide();
    m_card->addContent(m_note);
    updateHeader();
}

PortsCard::~PortsCard() = default;

void PortsCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first scan waits until the card is first shown; later shows don't scan again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        refresh();
    }
}

void PortsCard::refresh() {
    // A count and not a flag, since the scan after a stop can start while another still runs. With
    // two running, the first to finish leaves 1, so the button stays disabled.
    ++m_loading;
    const quint64 generation = ++m_generation;
    updateHeader();
    platform::ListeningSockets& sockets = m_dependencies.sockets;
    // As a child of the card, the watcher goes when the card goes, and its finished handler then
    // never runs on a dead card.
    auto* watcher = new QFutureWatcher<ScanResult>(this);
    // Connected before the future is set, so that a scan which ends at once is not missed.
    // Deletion is deferred, so the result can still be read after deleteLater().
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        applyScan(generation, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([&sockets]() -> ScanResult {
        std::expected<QList<platform::OwnedSocket>, platform::PlatformError> scanned = sockets.scan();
        if (!scanned)
            return std::unexpected(scanned.error());
        return listeningPortsFrom(*scanned, sockets.userId());
    }));
}

void PortsCard::applyScan(quint64 generation, const ScanResult& result) {
    // Counted down for a dropped result too, or the card would stay at "Looking…" for good.
    // Example: scans 1 and 2 overlap and 2 ends first, so m_applied is 2; when 1 ends, 1 > 2 fails
    // and its rows are ignored.
    --m_loading;
    // A slower scan that started earlier must not bring back rows a newer one no longer has.
    if (generation > m_applied) {
        m_applied = generation;
        if (result) {
            m_ports = *result;
            m_error.reset();
        } else {
            // A failed scan empties the list, so old rows never stand beside an error.
            m_ports.clear();
            m_error = result.error().message;
        }
        updateRows();
    }
    updateHeader();
}

QString PortsCard::statusText() const {
    // The order matters: a running scan hides the last error, and an error hides the empty list
    // that came with it.
    if (m_loading > 0)
        return QStringLiteral("Looking…");
    if (m_error)
        return *m_error;
    if (m_ports.isEmpty())
        return QStringLiteral("Nothing is listening");
    return QString::number(m_ports.size()) + QStringLiteral(" listening");
}

QMessageBox* PortsCard::confirmation() const {
    return m_confirmation.data();
}

QString PortsCard::note() const {
    // isHidden() tells whether the note itself was hidden, so this also works while the card is
    // not on screen.
    return m_note->isHidden() ? QString() : m_note->text();
}

void PortsCard::updateHeader() {
    m_status->setText(statusText());
    m_refresh->setEnabled(m_loading == 0);
}

QString PortsCard::detailText(const ListeningPort& port) {
    return (port.isPartOfSystem ? QStringLiteral("Part of the system · ") : QString()) +
           (isThisComputerOnly(port.address) ? QStringLiteral("This computer only")
                                             : QStringLiteral("Reachable from your network"));
}

QString PortsCard::confirmationTitle(const ListeningPort& port) {
    return QStringLiteral("Stop ") + port.process + QStringLiteral(" on port ") + QString::number(port.port) +
           QLatin1Char('?');
}

QString PortsCard::noteText(const ListeningPort& port, platform::StopOutcome outcome) {
    // The outcomes that leave the process running, stillRunning and refused, break out to the
    // shared text at the end.
    switch (outcome) {
    case platform::StopOutcome::stopped: return port.process + QStringLiteral(" stopped.");
    case platform::StopOutcome::notPermitted:
        return port.process + QStringLiteral(" belongs to another user or the system; TALVORN can't stop it.");
    case platform::StopOutcome::alreadyGone: return port.process + QStringLiteral(" had already quit.");
    case platform::StopOutcome::stillRunning:
    case platform::StopOutcome::refused: break;
    }
    return port.process + QStringLiteral(" is still running. It may need its own Quit.");
}

QWidget* PortsCard::makeRow(const ListeningPort& port) {
    auto* row = new QWidget;
    row->setObjectName(port.id());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* number = new QLabel(QLatin1Char(':') + QString::number(port.port));
    QFont mono = systemFont(14, QFont::DemiBold);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    number->setFont(mono);
    // One width for all rows, so the names beside the numbers line up.
    number->setFixedWidth(KitFont::textLength(70));
    layout->addWidget(number);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new QLabel(port.hasOwner() ? port.process : QStringLiteral("Owner can’t be seen"));
    name->setFont(systemFont(13));
    texts->addWidget(name);
    texts->addWidget(secondary(detailText(port), 11));
    layout->addLayout(texts);
    layout->addStretch();
    // Open and Stop need a visible owner outside the system; Copy only needs a pasteboard, so
    // system rows can have it too.
    const bool ours = port.hasOwner() && !port.isPartOfSystem;
    if (ours && port.localURL()) {
        QPushButton* open = small(QStringLiteral("Open"));
        // The handlers hold copies of the URL, text and port, because a later scan replaces
        // m_ports while the row may live on.
        const QUrl url = *port.localURL();
        connect(open, &QPushButton::clicked, this, [this, url] {
            if (m_dependencies.openUrl)
                m_dependencies.openUrl(url);
            else
                QDesktopServices::openUrl(url);
        });
        layout->addWidget(open);
    }
    if (m_dependencies.pasteboard) {
        QPushButton* copy = small(QStringLiteral("Copy"));
        const QString text = QStringLiteral("localhost:") + QString::number(port.port);
        connect(copy, &QPushButton::clicked, this,
                [this, text] { m_dependencies.pasteboard->write(platform::Pasteboard::plainTextItem(text)); });
        layout->addWidget(copy);
    }
    if (ours) {
        QPushButton* stop = small(QStringLiteral("Stop…"));
        connect(stop, &QPushButton::clicked, this, [this, port] { askToStop(port); });
        layout->addWidget(stop);
    }
    return row;
}

void PortsCard::updateRows() {
    // Matches the new ports with the old rows by id. Each row still wanted is taken out of m_rows,
    // so what remains there after the loop belongs to ports that are gone. Ids don't repeat within
    // a scan, because its rows are unique by pid and port, or by port and address when there is no
    // owner.
    QHash<QString, QWidget*> kept;
    for (const ListeningPort& port : std::as_const(m_ports)) {
        const QString id = port.id();
        QWidget* row = m_rows.take(id);
        // A row whose owner changed (a new process on the same pid and port) is made afresh.
        if (row && row->property("record").value<quint64>() != port.launch) {
            row->deleteLater();
            row = nullptr;
        }
        if (!row) {
            row = makeRow(port);
            // Kept on the widget for the comparison in the next scan: an equal id with another
            // launch value means another process.
            row->setProperty("record", QVariant::fromValue(port.launch));
        }
        kept.insert(id, row);
    }
    for (QWidget* gone : std::as_const(m_rows))
        gone->deleteLater();
    m_rows = kept;
    // The rows in the scan's order, the ones that stayed moved, not remade.
    for (const ListeningPort& port : std::as_const(m_ports)) {
        QWidget* row = m_rows.value(port.id());
        // Taking each row out and adding it at the end, in scan order, leaves the whole layout in
        // that order.
        m_list->removeWidget(row);
        m_list->addWidget(row);
        row->show();
    }
}

QPushButton* PortsCard::rowButton(const QString& id, const QString& text) const {
    QWidget* row = m_rows.value(id);
    if (!row)
        return nullptr;
    // The text has to match exactly, including the ellipsis in "Stop…".
    for (QPushButton* button : row->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void PortsCard::askToStop(const ListeningPort& port) {
    // At most one confirmation counts: asking again discards the box before it. The pointer is a
    // QPointer, so it turns null by itself once the box is deleted.
    if (m_confirmation)
        m_confirmation->deleteLater();
    auto* box = new QMessageBox(QMessageBox::Warning, confirmationTitle(port), confirmationTitle(port),
                                QMessageBox::NoButton, this);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(QStringLiteral("TALVORN asks it to quit, and ends it after three seconds if it doesn't. "
                                           "Unsaved work in it may be lost."));
    QPushButton* stop = box->addButton(QStringLiteral("Stop"), QMessageBox::DestructiveRole);
    // Return never ends a process by accident.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // However it closes, the choice is over.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    // The port is copied into the handler, since refreshes can replace the list while the box is
    // open.
    connect(stop, &QPushButton::clicked, this, [this, port] { stopOwner(port); });
    m_confirmation = box;
    // open() returns at once, so the answer arrives through the signals connected above.
    box->open();
}

void PortsCard::stopOwner(const ListeningPort& port) {
    platform::ListeningSockets& sockets = m_dependencies.sockets;
    auto* watcher = new QFutureWatcher<platform::StopOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, port] {
        watcher->deleteLater();
        m_note->setText(noteText(port, watcher->result()));
        m_note->show();
        // Scans again after every outcome, not only after a success, so the list shows what is
        // still listening.
        refresh();
    });
    const qint32 pid = port.processID;
    // The launch value goes with the pid, because the system can give the same pid to a later
    // process.
    const quint64 launch = port.launch;
    watcher->setFuture(QtConcurrent::run([&sockets, pid, launch] { return sockets.stop(pid, launch); }));
}

} // namespace talvorn
