/*
 * Checks a terminal report's bytes and turns them into a TaskCommandReport, and holds the
 * user-facing text of the connection's errors. parse() goes from the outside in: size and
 * encoding, line count, identifiers against the file name, then each field through a strict helper
 * that returns nothing on bad input. The first fault ends it with `invalid`, so a partly filled
 * report does not leave it. outcome() later derives the task's final state from the exit code and
 * signal alone.
 */
#include "TALVORN/automation/taskbridge/TaskCommandReport.h"

#include <QStringDecoder>
#include <charconv>

namespace talvorn {

QString errorDescription(TaskCommandError error) {
    switch (error) {
    case TaskCommandError::invalid:
        return QStringLiteral(
            "A terminal report was invalid. Start a new command with the current TALVORN prefix.");
    case TaskCommandError::directory:
        return QStringLiteral("The private terminal connection folder could not be opened safely. Turn the "
                              "connection off, check its location, then try again.");
    case TaskCommandError::unavailable:
        return QStringLiteral(
            "The terminal connection is unavailable. Enable Task Monitor and Terminal Commands, "
            "then try again.");
    }
    return {};
}

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // A byte-order mark is kept as a character, so a report that starts with one fails its first line.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Standard Base64 with its padding and nothing else: no white space, no URL alphabet, no bare tail.
std::optional<QByteArray> strictBase64(const QByteArray& text) {
    // Padded Base64 comes in groups of four. Empty text passes and decodes to no bytes, which is
    // how a report without a working folder gets through; an empty title is refused later.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype n = 0; n < text.size(); ++n) {
        const char c = text[n];
        if (c == '=') {
            ++padding;
            continue;
        }
        // Once a '=' is seen only more may follow: "QQ==" passes, "QQ=A" does not.
        if (padding > 0)
            return std::nullopt;
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (!alphabet)
            return std::nullopt;
    }
    if (padding > 2)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// An optional sign and decimal digits only; nothing that does not fit an int.
std::optional<int> decimal(const QByteArray& text) {
    QByteArray digits = text;
    bool negative = false;
    // from_chars() does not take a '+', so the sign is removed by hand. The digit loop below then
    // refuses a second sign, as in "--5".
    if (!digits.isEmpty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove(0, 1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // Too many digits for a long long give an error from from_chars(). The limit applies before
    // the sign is put back, so the smallest value accepted is -2147483647.
    if (error != std::errc() || end != digits.constData() + digits.size() || value > 2147483647LL)
        return std::nullopt;
    return int(negative ? -value : value);
}

std::optional<QUuid> uuid(const QByteArray& text) {
    return taskIdFromText(QString::fromLatin1(text));
}

} // namespace

std::expected<TaskCommandReport, TaskCommandError> TaskCommandReport::parse(const QByteArray& data,
                                                                            const QString& fileName) {
    const auto invalid = std::unexpected(TaskCommandError::invalid);
    if (data.size() > maxBytes || !strictUtf8(data))
        return invalid;
    const QList<QByteArray> lines = data.split('\n');
    // Nine lines, each ended by a line feed, split into ten parts with the last one empty. A
    // missing final line feed or extra text after it fails here.
    if (lines.size() != 10 || lines[0] != "1" || !lines[9].isEmpty())
        return invalid;

    TaskCommandReport report;
    const auto session = uuid(lines[1]);
    const auto invocation = uuid(lines[2]);
    // The name is compared with the UUID written out again by taskIdText(), so another spelling of
    // the same UUID in the file name is refused.
    if (!session || !invocation || taskIdText(*invocation) + QStringLiteral(".report") != fileName)
        return invalid;
    report.session = *session;
    report.invocation = *invocation;

    if (lines[3] == "build")
        report.kind = TrackedTaskKind::build;
    else if (lines[3] == "terminal")
        report.kind = TrackedTaskKind::terminal;
    else
        return invalid;

    const auto titleBytes = strictBase64(lines[4]);
    const auto title = titleBytes ? strictUtf8(*titleBytes) : std::nullopt;
    // The title must already be in its trimmed and bounded form; it is refused, not shortened,
    // when trimming would change it.
    if (!title || title->isEmpty() || boundedTrimmedText(*title, maxTitleCharacters) != *title)
        return invalid;
    report.title = *title;

    const auto exitCode = decimal(lines[6]);
    const auto signal = decimal(lines[7]);
    if (!exitCode || !signal || (*signal != 0 && *signal != 1 && *signal != 2 && *signal != 15))
        return invalid;
    report.signal = *signal;

    const auto folderBytes = strictBase64(lines[8]);
    // The limit is first applied to the decoded bytes. A folder of 4096 bytes takes 5464 Base64
    // characters, which still fits a report of 8192 bytes.
    if (!folderBytes || folderBytes->size() > maxFolderCharacters)
        return invalid;
    const auto folder = strictUtf8(*folderBytes);
    if (!folder)
        return invalid;
    // An empty folder leaves workingFolder unset; anything else must be an absolute path.
    if (!folder->isEmpty()) {
        if (!folder->startsWith(u'/') || boundedTrimmedText(*folder, maxFolderCharacters) != *folder)
            return invalid;
        report.workingFolder = *folder;
    }

    if (lines[5] == "running" || lines[5] == "abandoned") {
        // A run without an end has no exit status, so the sender must put exactly -1 and 0 here,
        // and exitCode stays unset.
        if (*exitCode != -1 || *signal != 0)
            return invalid;
        report.abandoned = lines[5] == "abandoned";
    } else if (lines[5] == "exit") {
        if (*exitCode < 0 || *exitCode > 255)
            return invalid;
        report.exitCode = *exitCode;
    } else {
        return invalid;
    }
    return report;
}

std::optional<TrackedTaskState> TaskCommandReport::outcome() const {
    if (!exitCode)
        return std::nullopt;
    if (*exitCode == 0)
        return TrackedTaskState::completed;
    // Exit code 130 with signal 2 is 128 + 2 and counts as cancelled. The same 130 with signal 0
    // is failed, since the command may have returned it by itself.
    if (signal != 0 && *exitCode == 128 + signal)
        return TrackedTaskState::cancelled;
    return TrackedTaskState::failed;
}

} // namespace talvorn
