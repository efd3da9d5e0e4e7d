#pragma once

#include "TALVORN/extras/ports/ListeningPort.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Pasteboard;
} // namespace platform

class V3Card;

// The card of servers on this computer: the TCP ports that processes listen on, each with its owner and
// who can reach it, to open its local address, copy "localhost:<port>", or stop its owner after a
// confirmation. Scans and stops run on worker threads; only the newest scan sets the list. Main thread.
class PortsCard final : public QWidget {
public:
    struct Dependencies {
        platform::ListeningSockets& sockets;
        // Where "Copy" puts the address; null hides "Copy".
        platform::Pasteboard* pasteboard = nullptr;
        // Opens a local web address; absent: the desktop's browser.
        std::function<void(const QUrl&)> openUrl = {};
    };

    explicit PortsCard(Dependencies dependencies, QWidget* parent = nullptr);
    ~PortsCard() override;

    // Scans again; the rows of the previous scan stay meanwhile.
    void refresh();
    // The confirmation of stopping the row's owner; its "Stop" stops it.
    void askToStop(const ListeningPort& port);
    // Stops the owner of `port` on a worker, then sets the note and scans again.
    void stopOwner(const ListeningPort& port);

    // "Stop <process> on port <port>?"
    static QString confirmationTitle(const ListeningPort& port);
    // "This computer only" or "Reachable from your network", after "Part of the system · " for the
    // system's own.
    static QString detailText(const ListeningPort& port);
    // The note after a stop.
    static QString noteText(const ListeningPort& port, platform::StopOutcome outcome);

    // The parts, for tests.
    const QList<ListeningPort>& ports() const { return m_ports; }
    bool isLoading() const { return m_loading > 0; }
    QString statusText() const;
    QString note() const;
    QPushButton* refreshButton() const { return m_refresh; }
    QMessageBox* confirmation() const;
    // The row's button with this text ("Open", "Copy", "Stop…"); none when the row lacks it.
    QPushButton* rowButton(const QString& id, const QString& text) const;
    QWidget* row(const QString& id) const { return m_rows.value(id); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyScan(quint64 generation, const std::expected<QList<ListeningPort>, platform::PlatformError>& result);
    void updateHeader();
    void updateRows();
    QWidget* makeRow(const ListeningPort& port);

    Dependencies m_dependencies;
    QList<ListeningPort> m_ports;
    std::optional<QString> m_error;
    int m_loading = 0;
    quint64 m_generation = 0;
    quint64 m_applied = 0;
    bool m_shownOnce = false;

    V3Card* m_card = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_refresh = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_note = nullptr;
    QHash<QString, QWidget*> m_rows;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace talvorn
