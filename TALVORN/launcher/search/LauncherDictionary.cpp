/*
 * Asks a DICT server for a word over one short TCP conversation and boils the reply down to a
 * single line of text. The word is checked before a connection is made, then greeting, command and
 * replies are read strictly in order, line by line. One deadline covers the whole exchange, so a
 * slow step leaves less time for those after it.
 */
#include "TALVORN/launcher/search/LauncherDictionary.h"

#include "TALVORN/launcher/search/LauncherEntry.h"
#include "platform/network/Tcp.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace talvorn {

namespace {

// A definition longer than this is cut anyway; the cap bounds what a misbehaving server can send.
constexpr qsizetype mostBytes = 256 * 1024;

// Gives the next line without its line ending, so an empty line is an empty array, while none
// means the time ran out, the wait failed or too much arrived without a line break.
std::optional<QByteArray> readLine(platform::TcpClient& socket, const QDeadlineTimer& deadline) {
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > mostBytes || deadline.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return std::nullopt;
    }
    QByteArray line = socket.readLine(mostBytes);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Takes the code from the first three characters: "151 ..." gives 151, while "15" or text gives 0,
// which matches no expected status.
int statusOf(const QByteArray& line) {
    bool ok = false;
    const int status = line.left(3).toInt(&ok);
    return ok && line.size() >= 3 ? status : 0;
}

} // namespace

LauncherDictionary::LauncherDictionary(QString host, quint16 port, std::chrono::milliseconds timeout)
    : m_host(std::move(host)), m_port(port), m_timeout(timeout) {}

bool LauncherDictionary::isLookupWord(const QString& word) {
    // Counted in code points, so a letter stored as a surrogate pair counts once.
    const QList<uint> characters = word.toUcs4();
    if (characters.size() <= 2 || characters.size() > 40)
        return false;
    return std::all_of(characters.cbegin(), characters.cend(), [](uint c) {
        return c == '-' || c == ' ' || QChar::isLetter(char32_t(c));
    });
}

std::optional<QString> LauncherDictionary::definition(const QString& word) const {
    if (!isLookupWord(word))
        return std::nullopt;
    const QDeadlineTimer deadline(m_timeout);
    auto client = platform::TcpClient::make();
    if (!client)
        return std::nullopt;
    platform::TcpClient& socket = **client;
    if (!socket.connectToHost(m_host, m_port, int(std::max<qint64>(1, deadline.remainingTime()))))
        return std::nullopt;
    const std::optional<QByteArray> banner = readLine(socket, deadline);
    if (!banner || statusOf(*banner) != 220)
        return std::nullopt;

    // The word holds only letters, "-" and spaces, so quoting it keeps it one argument.
    socket.write("DEFINE * \"" + word.toUtf8() + "\"\r\n");
    std::optional<QString> definition;
    for (;;) {
        const std::optional<QByteArray> line = readLine(socket, deadline);
        if (!line)
            return std::nullopt;
        const int status = statusOf(*line);
        if (status == 150)
            continue;
        // Ends on 250 after the last definition as on 552 for no match, where `definition` is
        // still unset.
        if (status != 151)
            break;
        // The text of one definition, up to a line holding only ".", with leading dots doubled.
        QByteArray text;
        for (;;) {
            const std::optional<QByteArray> body = readLine(socket, deadline);
            if (!body)
                return std::nullopt;
            if (*body == ".")
                break;
            // A line sent as "..x" is stored as ".x".
            text += (body->startsWith("..") ? body->mid(1) : *body) + '\n';
        }
        // Later definitions are still read to reach the closing status; they count only while
        // earlier ones were blank.
        if (!definition) {
            QString oneLine = QString::fromUtf8(text);
            oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
            oneLine = trimSpacesAndTabs(oneLine);
            if (!oneLine.isEmpty())
                definition = oneLine.left(longestDefinition);
        }
    }
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
    return definition;
}

} // namespace talvorn
