#include "TALVORN/apps/uninstaller/UninstallResult.h"

#include <QUrl>

namespace talvorn {

namespace {

RecordError invalid(const QString& what) {
    return RecordError{QStringLiteral("The removal result is not valid: %1.").arg(what)};
}

// The path is decoded from its own UTF-8: QUrl's decoding turns a written noncharacter (U+FDD0,
// U+FFFF), which a file name may hold, into U+FFFD, so the path read back would not be the one
// written. A stray surrogate, which no file name holds, reads as U+FFFD and is then written as that.
QString localPath(const QUrl& url) {
    QString local = url.toLocalFile();
    local.chop(url.path(QUrl::FullyDecoded).size());
    return local + QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::expected<QString, RecordError> fileURLPath(const QJsonValue& value, const QString& key) {
    if (!value.isString())
        return std::unexpected(invalid(QStringLiteral("\"%1\" is not text").arg(key)));
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::unexpected(invalid(QStringLiteral("\"%1\" is not a file address").arg(key)));
    const QString path = localPath(url);
    // A path that would be written as another one is refused: "file:////M/x" reads as "//M/x", which is
    // written with "M" as a host, and a host's case is not kept.
    if (localPath(QUrl(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), QUrl::StrictMode)) != path)
        return std::unexpected(invalid(QStringLiteral("\"%1\" is not a file address").arg(key)));
    return path;
}

} // namespace

QString UninstallResult::summaryLine() const {
    QString line = uninstallOutcomeRawValue(outcome) + QStringLiteral(": ") + source;
    if (trash)
        line += QStringLiteral(" \u2192 ") + *trash;
    if (detail)
        line += QStringLiteral(" \u2014 ") + *detail;
    return line;
}

QJsonObject UninstallResult::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("source"), QUrl::fromLocalFile(source).toString(QUrl::FullyEncoded));
    object.insert(QStringLiteral("outcome"), uninstallOutcomeRawValue(outcome));
    if (trash)
        object.insert(QStringLiteral("trash"), QUrl::fromLocalFile(*trash).toString(QUrl::FullyEncoded));
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    return object;
}

std::expected<UninstallResult, RecordError> UninstallResult::fromJson(const QJsonObject& object) {
    UninstallResult result;
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString())
        return std::unexpected(invalid(QStringLiteral("\"id\" is missing")));
    result.id = QUuid::fromString(id.toString());
    if (result.id.isNull())
        return std::unexpected(invalid(QStringLiteral("\"id\" is not an identifier")));
    auto source = fileURLPath(object.value(QStringLiteral("source")), QStringLiteral("source"));
    if (!source)
        return std::unexpected(source.error());
    result.source = *source;
    const QJsonValue outcome = object.value(QStringLiteral("outcome"));
    const auto parsed = outcome.isString() ? uninstallOutcomeFromRawValue(outcome.toString()) : std::nullopt;
    if (!parsed)
        return std::unexpected(invalid(QStringLiteral("\"outcome\" is not a known outcome")));
    result.outcome = *parsed;
    const QJsonValue trash = object.value(QStringLiteral("trash"));
    if (!trash.isUndefined() && !trash.isNull()) {
        auto path = fileURLPath(trash, QStringLiteral("trash"));
        if (!path)
            return std::unexpected(path.error());
        result.trash = *path;
    }
    const QJsonValue detail = object.value(QStringLiteral("detail"));
    if (!detail.isUndefined() && !detail.isNull()) {
        if (!detail.isString())
            return std::unexpected(invalid(QStringLiteral("\"detail\" is not text")));
        result.detail = detail.toString();
    }
    return result;
}

} // namespace talvorn
