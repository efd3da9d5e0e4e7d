/*
 * Helpers the crawl shares: sorting controls by their accessible name and role, running desktop
 * tools, reading timings, and turning a walk into one line of text and back. The role strings link
 * these together, since a row's menu and a typed text are both encoded in a step's role and have
 * to survive the round trip through replayLine() and replayedSteps(). Nothing here keeps state
 * between calls beyond constant word lists.
 */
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
    // A match anywhere in the name counts, whatever its case: "Restart now…" is held back as well
    // as "Restart".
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
    return roles.contains(role) || isRow(role);
}

bool isRow(const QString& role) {
    return role == QStringLiteral("list item") || role == QStringLiteral("table cell") || role == QStringLiteral("tree item");
}

QString rowMenuRole(const QString& rowRole) {
    return QStringLiteral("menu of ") + rowRole;
}

QString rowOfMenuRole(const QString& role) {
    const QString prefix = QStringLiteral("menu of ");
    // What follows the prefix must itself be a row's role, so "menu of table cell" gives "table
    // cell" while "menu of push button" gives nothing.
    return role.startsWith(prefix) && isRow(role.mid(prefix.size())) ? role.mid(prefix.size()) : QString();
}

const QStringList& typedTexts() {
    // Printed steps refer to these by position, so reordering them changes what an already printed
    // line types.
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
    // The wait also fails when the program could not be started, so that answers -1 too. After a
    // kill, the second wait lets the process end before its QProcess is destroyed.
    if (!tool.waitForFinished(10'000)) {
        tool.kill();
        tool.waitForFinished(1'000);
        return -1;
    }
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10'000)) {
        tool.kill();
        tool.waitForFinished(1'000);
        return {};
    }
    // Output of a tool that exits with an error is dropped, so a caller cannot tell failure from a
    // tool that wrote nothing.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? QString::fromUtf8(tool.readAllStandardOutput()) : QString();
}

qint64 runQueueNanoseconds(qint64 pid) {
    // On Linux the main thread's id equals the process id, hence the same number twice. The second
    // field is the waiting time, summed since the thread began: "500 1200 7" gives 1200.
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}


qint64 secondsFrom(const char* variable, qint64 otherwise) {
    bool ok = false;
    const qint64 value = qEnvironmentVariable(variable).toLongLong(&ok);
    // Unset, non-numeric and negative values all fall back; 0 is accepted.
    return ok && value >= 0 ? value : otherwise;
}

QString replayLine(const QList<Step>& steps, const QString& home) {
    const auto escapedPart = [](QString text) {
        // Backslashes go first: done later, this would double the ones the other replacements add,
        // and "\;" would read back as a backslash and a separator.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char(';'), QStringLiteral("\\;"));
        text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        return text;
    };
    const auto escaped = [&](const QString& text) {
        // Splitting on an empty home would put the home mark between characters.
        if (home.isEmpty())
            return escapedPart(text);
        // The home is cut out of the raw text and its mark joined in after escaping, so the mark's
        // own backslash stays single. With home "/t/h", "/t/h/a;b" becomes "\h/a\;b".
        QStringList parts = text.split(home);
        for (QString& part : parts)
            part = escapedPart(part);
        return parts.join(QStringLiteral("\\h"));
    };
    QStringList replayed;
    for (const Step& step : steps)
        replayed.append(QStringList{escaped(step.window), escaped(step.role), escaped(step.name)}.join(QLatin1Char('|')));
    return replayed.join(QLatin1Char(';'));
}

QList<Step> replayedSteps(const QString& line, const QString& home) {
    QList<Step> steps;
    QStringList parts{QString()};
    const auto endStep = [&] {
        // The line holds window, role, name, while Step takes window, name, role, so the last two
        // swap.
        if (parts.size() == 3)
            steps.append({parts[0], parts[2], parts[1]});
        parts = QStringList{QString()};
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash ending the line has nothing to escape and is kept as an ordinary character.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line[++i];
            if (next == QLatin1Char('h'))
                parts.last() += home;
            else
                parts.last() += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else if (c == QLatin1Char('|')) {
            parts.append(QString());
        } else if (c == QLatin1Char(';')) {
            endStep();
        } else {
            parts.last() += c;
        }
    }
    // The last step has no separator after it, so it is closed here; an empty line leaves a single
    // part and adds no step.
    endStep();
    return steps;
}

} // namespace talvorn::crawl
