/*
 * Turns a book of file rules, the handled-file records and the last run's report into one JSON
 * object and back, and checks that a book keeps its limits. Writing builds the bytes by hand from
 * small encoders; reading parses the text once, then each decoder pulls typed values through
 * Reader and gives up at the first missing or mistyped one. Decoding judges form only: counts,
 * duplicate ids, record texts and paths are judged by validate, so a decoded book still has to
 * pass that. The texts for states, kinds and actions serve as stored values too, so both
 * directions depend on them. The rest words the errors and sums up reports and dry runs.
 */
#include "TALVORN/files/rules/FileRuleBook.h"

#include "TALVORN/output/ExactJson.h"
#include "TALVORN/output/StoredChoice.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cctype>

#include <cmath>

namespace talvorn::files {

namespace {

// Dates count from 2001-01-01 00:00:00 UTC, as the rename options' JSON counts them.
constexpr qint64 referenceEpochSeconds = 978307200;

// Written without braces, the form Reader::uuid reads back. Hexadecimal digits and hyphens need no
// JSON escaping, so the quotes are added directly.
QByteArray uuidText(const QUuid& id) {
    return '"' + id.toByteArray(QUuid::WithoutBraces) + '"';
}

// Seconds since the reference date with three decimals, so no millisecond is lost: 2001-01-01
// 00:00:01.500 UTC becomes 1.500, and an earlier date becomes negative.
QByteArray dateNumber(const QDateTime& date) {
    const qint64 milliseconds = date.toMSecsSinceEpoch() - referenceEpochSeconds * 1000;
    return QByteArray::number(double(milliseconds) / 1000.0, 'f', 3);
}

// Digits come straight from the 64-bit integer; going through a double would round values above
// 2^53.
QByteArray integer(qint64 value) {
    return QByteArray::number(value);
}

// Typed lookups on one JSON object, where a missing key and a value of the wrong type both come
// back as nullopt. It keeps only a reference, so the parsed JSON must outlive the reader and each
// pointer that find returns.
class Reader {
public:
    explicit Reader(const ExactJson& object) : m_object(object) {}

    bool isObject() const { return m_object.type == ExactJson::Type::object; }
    const ExactJson* find(const char* key) const {
        const auto found = m_object.object.find(QString::fromLatin1(key));
        return found == m_object.object.end() ? nullptr : &found->second;
    }
    // Missing or null.
    bool absent(const char* key) const {
        const ExactJson* value = find(key);
        return !value || value->type == ExactJson::Type::null;
    }
    std::optional<QString> text(const char* key) const {
        const ExactJson* value = find(key);
        if (!value || value->type != ExactJson::Type::string)
            return std::nullopt;
        return value->string;
    }
    std::optional<qint64> number(const char* key) const {
        const ExactJson* value = find(key);
        if (!value || value->type != ExactJson::Type::number)
            return std::nullopt;
        return value->signedInteger();
    }
    std::optional<QUuid> uuid(const char* key) const {
        const std::optional<QString> value = text(key);
        if (!value)
            return std::nullopt;
        const QUuid id = QUuid::fromString(*value);
        // QUuid::fromString gives the null UUID for malformed text, so a null result counts only
        // when the text really spells it out. Without the comparison, a damaged id would be read
        // as a valid null one.
        if (id.isNull() && *value != QStringLiteral("00000000-0000-0000-0000-000000000000"))
            return std::nullopt;
        return id;
    }
    std::optional<QDateTime> date(const char* key) const {
        const ExactJson* value = find(key);
        if (!value || value->type != ExactJson::Type::number)
            return std::nullopt;
        bool ok = false;
        // The number is converted from its stored form here, since a date has decimals that the
        // integer reading in number is not meant for.
        const double seconds = value->number.toDouble(&ok);
        // Beyond a few thousand years either way is no date of a run.
        if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 1e11)
            return std::nullopt;
        // Undoes dateNumber: 1.500 is rounded to 1500 ms and added to the reference date. Rounding
        // matters because a decimal fraction may sit just below its true value as a double, and
        // cutting it off would lose a millisecond. The bound above keeps the product within 1e14,
        // well inside 64 bits.
        return QDateTime::fromMSecsSinceEpoch(referenceEpochSeconds * 1000 + qint64(std::llround(seconds * 1000.0)),
                                              QTimeZone::utc());
    }

private:
    const ExactJson& m_object;
};

// Reads a folder as encodedFileRule stores it through ArchiveDestination::toJson, so the three
// keys here must stay in step with that function. All three are required; a folder lacking one is
// refused, not filled in.
std::optional<ArchiveDestination> folderFromJson(const ExactJson& json) {
    const Reader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    const std::optional<QString> bookmark = reader.text("bookmark");
    const std::optional<QString> path = reader.text("path");
    const ExactJson* stamp = reader.find("stamp");
    if (!bookmark || !path || !stamp || !bookmark->isSimpleText())
        return std::nullopt;
    // The abort option makes one character outside the base64 alphabet fail the decoding. By
    // default such characters are skipped, which would yield different reference bytes without
    // notice.
    const auto bytes = QByteArray::fromBase64Encoding(bookmark->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    const auto stampValue = ArchiveStamp::fromJson(*stamp);
    if (!stampValue)
        return std::nullopt;
    return ArchiveDestination{*bytes, *path, *stampValue};
}

QByteArray encodedResult(const FileRuleResult& result) {
    QByteArray json = "{\"source\":" + ExactJson::quoted(result.source) + ",\"output\":" + ExactJson::quoted(result.output) +
                      ",\"state\":" + ExactJson::quoted(fileRuleResultStateText(result.state));
    // Left out only when there is no detail. An empty detail is still written, as "", and is read
    // back as present.
    if (result.detail)
        json += ",\"detail\":" + ExactJson::quoted(*result.detail);
    return json + '}';
}

std::optional<FileRuleResult> resultFromJson(const ExactJson& json) {
    const Reader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    const auto source = reader.text("source");
    const auto output = reader.text("output");
    const auto stateText = reader.text("state");
    if (!source || !output || !stateText)
        return std::nullopt;
    const auto state = fileRuleResultStateFromText(*stateText);
    if (!state)
        return std::nullopt;
    FileRuleResult result{*source, *output, *state, std::nullopt};
    // A missing or null detail means none, but one of another type, such as 5, fails the whole
    // result instead of being dropped.
    if (!reader.absent("detail")) {
        result.detail = reader.text("detail");
        if (!result.detail)
            return std::nullopt;
    }
    return result;
}

// Keys must match those reportFromJson looks up. The items keep their order, which is also the
// order of the lines in summaryText.
QByteArray encodedReport(const FileRuleReport& report) {
    QByteArray json = "{\"id\":" + uuidText(report.id) + ",\"rule\":" + ExactJson::quoted(report.rule) +
                      ",\"action\":" + ExactJson::quoted(fileRuleActionText(report.action)) +
                      ",\"date\":" + dateNumber(report.date) + ",\"items\":[";
    for (qsizetype index = 0; index < report.items.size(); ++index)
        json += (index ? "," : "") + encodedResult(report.items[index]);
    return json + "]}";
}

// One unreadable item fails the report, and with it the whole book in decode. The number of items,
// repeated sources and path forms are left to validate.
std::optional<FileRuleReport> reportFromJson(const ExactJson& json) {
    const Reader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    const auto id = reader.uuid("id");
    const auto rule = reader.text("rule");
    const auto actionText = reader.text("action");
    const auto date = reader.date("date");
    const ExactJson* items = reader.find("items");
    if (!id || !rule || !actionText || !date || !items || items->type != ExactJson::Type::array)
        return std::nullopt;
    const auto action = fileRuleActionFromText(*actionText);
    if (!action)
        return std::nullopt;
    FileRuleReport report{*id, *rule, *action, *date, {}};
    for (const ExactJson& item : items->array) {
        const auto result = resultFromJson(item);
        if (!result)
            return std::nullopt;
        report.items.append(*result);
    }
    return report;
}

// A SHA-256 digest is 32 bytes, so its text is 64 hexadecimal digits; upper and lower case both
// pass.
bool isReceiptText(const QString& receipt) {
    if (receipt.toUtf8().size() != 64)
        return false;
    for (const QChar character : receipt)
        if (!std::isxdigit(static_cast<unsigned char>(character.toLatin1())) || character.unicode() > 0x7F)
            return false;
    return true;
}

// Judges the text alone and never looks at the disk, so a report stays valid after its files are
// gone. The limit counts UTF-8 bytes, not characters: an "é" uses two of the 8,192.
bool isStoredPath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && path.toUtf8().size() <= FileRule::maxFolderPathBytes;
}

} // namespace

// Gives each code its fixed sentence. The switch has no default branch, so a compiler can warn
// when a new code lacks one. Callers with a more exact sentence use the invalid and other
// factories instead.
FileRuleError FileRuleError::make(Code code) {
    switch (code) {
    case Code::invalid:
        return {code, QStringLiteral("Check the rule's text, size, age, and image limits.")};
    case Code::changed:
        return {code, QStringLiteral("A folder, file, or rule changed. Run a new simulation before trying again.")};
    case Code::limit:
        // The 200 files and 2,000 records repeat FileRuleReport::maxResults and
        // FileRuleBook::maxReceipts in words; change them together.
        return {code, QStringLiteral("This rule exceeds a limit: 1,000 visible folder entries, 200 matching files, 128 MiB "
                                     "per file, 512 MiB per run, or 2,000 handled-file records. Narrow the rule or review "
                                     "and clear handled-file records.")};
    case Code::store:
        return {code, QStringLiteral("File Rules could not save its local record. Review the latest result and retry saving "
                                     "before continuing.")};
    case Code::busy:
        return {code, QStringLiteral("A File Rules operation is still running. Wait for it to finish.")};
    case Code::review:
        return {code, QStringLiteral("Review and acknowledge the previous result before running another rule.")};
    case Code::unsupportedMove:
        return {code, QStringLiteral("Move and Rename require the same local volume with lasting file identities and "
                                     "exclusive renaming, such as ext4, XFS or Btrfs. This location does not provide both.")};
    case Code::write:
        return {code, QStringLiteral("The operation could not be confirmed. Inspect the source and output shown in the "
                                     "result before retrying.")};
    case Code::other:
        return {code, QStringLiteral("The file operation failed.")};
    case Code::cancelled:
        return {code, QStringLiteral("Operation cancelled. Review any completed actions below.")};
    }
    // Reached only by a value outside the enumerators, which then gets an empty message.
    return {code, {}};
}

// These labels are also what encodedResult stores. Rewording one makes books that hold the old
// label fail to decode, unless the old text is still accepted on reading.
QString fileRuleResultStateText(FileRuleResultState state) {
    switch (state) {
    case FileRuleResultState::pending:
        return QStringLiteral("Needs Review");
    case FileRuleResultState::done:
        return QStringLiteral("Done");
    case FileRuleResultState::failed:
        return QStringLiteral("Needs Inspection");
    case FileRuleResultState::unattempted:
        return QStringLiteral("Not Attempted");
    }
    return {};
}

// Matches against the same texts the writer uses. The list has to name each state, or a new one
// could be saved but not read back.
std::optional<FileRuleResultState> fileRuleResultStateFromText(const QString& text) {
    return choiceStoredAs({FileRuleResultState::pending, FileRuleResultState::done, FileRuleResultState::failed,
                           FileRuleResultState::unattempted},
                          fileRuleResultStateText, text);
}

// Unattempted files don't count, since nothing was done to them; a report without items needs no
// review.
bool FileRuleReport::needsReview() const {
    return std::ranges::any_of(items, [](const FileRuleResult& item) {
        return item.state == FileRuleResultState::pending || item.state == FileRuleResultState::failed;
    });
}

qsizetype FileRuleReport::completedCount() const {
    return std::ranges::count_if(items, [](const FileRuleResult& item) { return item.state == FileRuleResultState::done; });
}

// Uses the user's time zone and locale, so the text is for people and is not read back. A file's
// line looks like "Done: /in/a.txt → /out/a.txt", with the detail after a dot when there is one.
QString FileRuleReport::summaryText() const {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    QStringList lines{rule + QStringLiteral(" \u00B7 ") + fileRuleActionText(action) + QStringLiteral(" \u00B7 ") +
                      locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                      locale.toString(local.time(), QLocale::ShortFormat)};
    for (const FileRuleResult& item : items) {
        QString line = fileRuleResultStateText(item.state) + QStringLiteral(": ") + item.source + QStringLiteral(" \u2192 ") +
                       item.output;
        if (item.detail)
            line += QStringLiteral(" \u00B7 ") + *item.detail;
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QList<FileRuleCandidate> FileRuleSimulation::matches() const {
    QList<FileRuleCandidate> found;
    for (const FileRuleCandidate& item : items)
        if (!item.issue && !item.alreadyHandled)
            found.append(item);
    return found;
}

// Counts each item with an issue, even one already handled. Of five items, one with an issue and
// two others handled, matches returns two and this returns one, so the two numbers need not add up
// to the total.
qsizetype FileRuleSimulation::conflictCount() const {
    return std::ranges::count_if(items, [](const FileRuleCandidate& item) { return item.issue.has_value(); });
}

// Changes nothing and reports each breach as the same store error, so the caller can't tell which
// limit failed. Limits are inclusive: 20 rules pass, 21 do not.
std::expected<void, FileRuleError> FileRuleBook::validate() const {
    const auto broken = std::unexpected(FileRuleError::make(FileRuleError::Code::store));
    // decode accepts any integer version and keeps it; a book of another version is turned away
    // here.
    if (version != currentVersion)
        return broken;
    if (rules.size() > maxRules)
        return broken;
    QSet<QUuid> ids;
    for (const FileRule& rule : rules) {
        // A repeated id would leave two rules that can't be told apart by it. The rule's own
        // sentence is dropped in favour of the store error.
        if (ids.contains(rule.id) || rule.validationMessage())
            return broken;
        ids.insert(rule.id);
    }
    if (receipts.size() > maxReceipts)
        return broken;
    for (const QString& receipt : receipts)
        if (!isReceiptText(receipt))
            return broken;
    if (report) {
        if (report->rule.toUtf8().size() > FileRule::maxTextBytes || report->items.size() > FileRuleReport::maxResults)
            return broken;
        QSet<QString> sources;
        for (const FileRuleResult& item : report->items) {
            // A source may appear once per report, while outputs may repeat. Both paths must be
            // absolute even for files not attempted, so an empty output is refused.
            if (sources.contains(item.source) || !isStoredPath(item.source) || !isStoredPath(item.output) ||
                (item.detail && item.detail->toUtf8().size() > FileRule::maxFolderPathBytes))
                return broken;
            sources.insert(item.source);
        }
    }
    return {};
}

// Each key here has its counterpart in fileRuleFromJson, so a new field must be added to both.
// User text goes through ExactJson::quoted, as a bare quote mark in a name would break the object.
QByteArray encodedFileRule(const FileRule& rule) {
    QByteArray json = "{\"id\":" + uuidText(rule.id) + ",\"revision\":" + uuidText(rule.revision) +
                      ",\"name\":" + ExactJson::quoted(rule.name);
    if (rule.source)
        json += ",\"source\":" + rule.source->toJson();
    if (rule.destination)
        json += ",\"destination\":" + rule.destination->toJson();
    json += ",\"nameContains\":" + ExactJson::quoted(rule.nameContains) + ",\"extensions\":" +
            ExactJson::quoted(rule.extensions) + ",\"requiredTag\":" + ExactJson::quoted(rule.requiredTag) +
            ",\"kind\":" + ExactJson::quoted(fileRuleKindText(rule.kind)) + ",\"minimumKiB\":" + integer(rule.minimumKiB) +
            ",\"maximumKiB\":" + integer(rule.maximumKiB) + ",\"olderThanDays\":" + integer(rule.olderThanDays) +
            ",\"action\":" + ExactJson::quoted(fileRuleActionText(rule.action)) + ",\"prefix\":" +
            ExactJson::quoted(rule.prefix) + ",\"suffix\":" + ExactJson::quoted(rule.suffix) + ",\"addedTag\":" +
            ExactJson::quoted(rule.addedTag) + ",\"imageQuality\":" + integer(rule.imageQuality) +
            ",\"imageMaxEdge\":" + integer(rule.imageMaxEdge) + '}';
    return json;
}

// Checks types, ids and known kinds and actions, but not ranges: a minimumKiB of -5 is read as it
// stands and left to the rule's validation.
std::optional<FileRule> fileRuleFromJson(const ExactJson& json) {
    const Reader reader(json);
    if (!reader.isObject())
        return std::nullopt;
    // Starts with fresh ids and default values, all replaced below except an absent folder. The
    // defaults don't stand in for missing keys: without "imageQuality" the rule fails, it does not
    // get 85.
    FileRule rule;
    const auto id = reader.uuid("id");
    const auto revision = reader.uuid("revision");
    const auto name = reader.text("name");
    const auto nameContains = reader.text("nameContains");
    const auto extensions = reader.text("extensions");
    const auto requiredTag = reader.text("requiredTag");
    const auto kindText = reader.text("kind");
    const auto minimumKiB = reader.number("minimumKiB");
    const auto maximumKiB = reader.number("maximumKiB");
    const auto olderThanDays = reader.number("olderThanDays");
    const auto actionText = reader.text("action");
    const auto prefix = reader.text("prefix");
    const auto suffix = reader.text("suffix");
    const auto addedTag = reader.text("addedTag");
    const auto imageQuality = reader.number("imageQuality");
    const auto imageMaxEdge = reader.number("imageMaxEdge");
    if (!id || !revision || !name || !nameContains || !extensions || !requiredTag || !kindText || !minimumKiB ||
        !maximumKiB || !olderThanDays || !actionText || !prefix || !suffix || !addedTag || !imageQuality || !imageMaxEdge)
        return std::nullopt;
    const auto kind = fileRuleKindFromText(*kindText);
    const auto action = fileRuleActionFromText(*actionText);
    if (!kind || !action)
        return std::nullopt;
    // Pairs each key with the member it fills, so both folders follow the same steps. An absent
    // folder stays unset, while one that is present but unreadable fails the rule; dropping it
    // would quietly change what the rule works on.
    for (const auto& [key, folder] : {std::pair{"source", &rule.source}, std::pair{"destination", &rule.destination}}) {
        if (reader.absent(key))
            continue;
        *folder = folderFromJson(*reader.find(key));
        if (!*folder)
            return std::nullopt;
    }
    rule.id = *id;
    rule.revision = *revision;
    rule.name = *name;
    rule.nameContains = *nameContains;
    rule.extensions = *extensions;
    rule.requiredTag = *requiredTag;
    rule.kind = *kind;
    rule.minimumKiB = *minimumKiB;
    rule.maximumKiB = *maximumKiB;
    rule.olderThanDays = *olderThanDays;
    rule.action = *action;
    rule.prefix = *prefix;
    rule.suffix = *suffix;
    rule.addedTag = *addedTag;
    rule.imageQuality = *imageQuality;
    rule.imageMaxEdge = *imageMaxEdge;
    return rule;
}

// Writes the book as it stands without checking it, so validate has to be called separately. Rules
// keep their list order.
QByteArray FileRuleBook::encoded() const {
    QByteArray json = "{\"version\":" + integer(version) + ",\"rules\":[";
    for (qsizetype index = 0; index < rules.size(); ++index)
        json += (index ? "," : "") + encodedFileRule(rules[index]);
    json += "],\"receipts\":[";
    // Sorted, so the same book always gives the same bytes.
    QStringList sorted(receipts.begin(), receipts.end());
    // QSet has no fixed order, and Qt seeds its hashes differently from one process to the next.
    sorted.sort();
    for (qsizetype index = 0; index < sorted.size(); ++index)
        json += (index ? "," : "") + ExactJson::quoted(sorted[index]);
    json += ']';
    if (report)
        json += ",\"report\":" + encodedReport(*report);
    return json + '}';
}

std::expected<FileRuleBook, QString> FileRuleBook::decode(const QByteArray& json) {
    const auto failed = [](const char* why) { return std::unexpected(QString::fromLatin1(why)); };
    const std::optional<ExactJson> parsed = ExactJson::parse(json);
    if (!parsed || parsed->type != ExactJson::Type::object)
        return failed("The rule book is not a JSON object.");
    const Reader reader(*parsed);
    const auto version = reader.number("version");
    // These pointers lead into parsed, which lives until the function returns.
    const ExactJson* rules = reader.find("rules");
    const ExactJson* receipts = reader.find("receipts");
    if (!version || !rules || rules->type != ExactJson::Type::array || !receipts ||
        receipts->type != ExactJson::Type::array)
        return failed("The rule book lacks its version, rules or handled-file records.");
    FileRuleBook book;
    book.version = *version;
    for (const ExactJson& item : rules->array) {
        std::optional<FileRule> rule = fileRuleFromJson(item);
        if (!rule)
            return failed("A rule in the rule book could not be read.");
        book.rules.append(std::move(*rule));
    }
    for (const ExactJson& item : receipts->array) {
        if (item.type != ExactJson::Type::string)
            return failed("A handled-file record in the rule book is not text.");
        // Repeated records collapse into one, so the limit in validate counts distinct texts.
        // Whether a text looks like a digest is also checked there.
        book.receipts.insert(item.string);
    }
    // A missing or null report leaves the book without one. Past this test find can't return null,
    // so its result can be dereferenced.
    if (!reader.absent("report")) {
        book.report = reportFromJson(*reader.find("report"));
        if (!book.report)
            return failed("The last report in the rule book could not be read.");
    }
    return book;
}

} // namespace talvorn::files
