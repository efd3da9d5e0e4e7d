#include "tests/crawler/CrawlSteps.h"

#include <QFile>
#include <QProcess>
#include <QSet>

namespace talvorn::crawl {

bool leavesTheWalk(const QString& name) {
    static const QStringList words{QStringLiteral("Quit"),      QStringLiteral("Restart"),   QStringLiteral("Log Out"),
                                   QStringLiteral("Shut Down"), QStringLiteral("Power Off"), QStringLiteral("Sleep"),
                                   QStringLiteral("Suspend"),   QStringLiteral("Hibernate"), QStringLiteral("Lock Screen"),
                                   QStringLiteral("Reboot"),    QStringLiteral("Uninstall"), QStringLiteral("Safe Mode")};
    for (const QString& word : words)
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

bool pressable(const QString& role) {
    static const QSet<QString> roles{QStringLiteral("push button"),  QStringLiteral("toggle button"),
                                     QStringLiteral("check box"),    QStringLiteral("radio button"),
                                     QStringLiteral("page tab"),     QStringLiteral("menu item"),
                                     QStringLiteral("check menu item"), QStringLiteral("radio menu item"),
                                     QStringLiteral("combo box"),    QStringLiteral("button menu"),
                                     QStringLiteral("text")};
    return roles.contains(role);
}

const QStringList& typedTexts() {
    static const QStringList texts{QStringLiteral("a"), QString(), QString(300, QLatin1Char('w')) + QStringLiteral(" end"),
                                   QStringLiteral("Grüße e\u0301 東京 🙂")};
    return texts;
}

bool refuses(const QString& name) {
    static const QStringList words{QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("No"),
                                   QStringLiteral("Don't"), QStringLiteral("Not Now"), QStringLiteral("Keep")};
    for (const QString& word : words)
        if (name.startsWith(word, Qt::CaseInsensitive))
            return true;
    return false;
}

QString typingRole(qsizetype entry) {
    return QStringLiteral("text #%1").arg(entry);
}

QString describe(const Step& step) {
    return QStringLiteral("[%1] %2 \"%3\"").arg(step.window, step.role, step.name);
}

int runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(10'000)) {
        tool.kill();
        tool.waitForFinished(1'000);
        return -1;
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

qint64 runQueueNanoseconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}


qint64 secondsFrom(const char* variable, qint64 otherwise) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(variable).toLongLong(&ok);
    return ok && value >= 0 ? value : otherwise;
}

QString replayLine(const QList<Step>& steps) {
    QStringList replayed;
    for (const Step& step : steps)
        replayed.append(QStringList{step.window, step.role, step.name}.join(QLatin1Char('|')));
    return replayed.join(QLatin1Char(';'));
}

} // namespace talvorn::crawl
