#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// Hands dropped items to a phone or computer paired through KDE Connect, by its command-line client
// (`kdeconnect-cli --share`). The drop tile is offered only while the client is installed and a paired
// device is reachable: `deviceReady` answers from the last look, and `look` asks again without waiting
// (a drag starting is the moment to). Main thread; the client runs as a child process, never waited on.
class KdeConnectShare final : public QObject {
    Q_OBJECT

public:
    static inline const QString programName = QStringLiteral("kdeconnect-cli");
    // A client that does not answer within this is taken as no device.
    static constexpr int answerLimitMs = 5000;

    // `program`: the client's path; the one on PATH when empty. Nothing is run before `look`.
    explicit KdeConnectShare(QString program = {}, QObject* parent = nullptr);

    // The client is installed (found at construction).
    bool isInstalled() const { return !m_program.isEmpty(); }
    // A paired, reachable device was found by the last look.
    bool deviceReady() const { return m_device.has_value(); }
    std::optional<QString> device() const { return m_device; }
    // A look runs and has not answered yet.
    bool isLooking() const { return m_looking; }
    // Asks the client for the paired devices it reaches now; `deviceReadyChanged` tells a change.
    void look();
    // Shares every item with the device, one after another; `done` gets the first failure's sentence,
    // or success once all went. Links go as they are, files by their path.
    void share(const QList<QUrl>& items, std::function<void(std::expected<void, QString>)> done);

signals:
    void deviceReadyChanged();

private:
    void shareNext(QList<QUrl> items, std::function<void(std::expected<void, QString>)> done);

    QString m_program;
    std::optional<QString> m_device;
    bool m_looking = false;
};

} // namespace talvorn
