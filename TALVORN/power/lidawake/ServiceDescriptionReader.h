#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talvorn {

// Runs a service manager's description command (for Quorvel: `systemctl show` of its unit) without
// blocking the main thread: the output arrives through `done`, or none when the program cannot start,
// does not end within the time limit (it is then killed), or writes more than the byte limit (reading
// stops there). Main thread only; `done` is called once, never from within `read`.
class ServiceDescriptionReader final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype byteLimit = 262'144;
    static constexpr int defaultTimeoutMilliseconds = 3000;

    // The program is an absolute path, never looked up, and gets `arguments` as they are.
    ServiceDescriptionReader(QString program, QStringList arguments, int timeoutMilliseconds = defaultTimeoutMilliseconds,
                             QObject* parent = nullptr);

    // One run at a time: a read asked for while one runs gets the running one's answer too.
    void read(std::function<void(std::optional<QString>)> done);

private:
    QString m_program;
    QStringList m_arguments;
    int m_timeout;
    QList<std::function<void(std::optional<QString>)>> m_waiting;
};

} // namespace talvorn
