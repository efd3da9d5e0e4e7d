#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace talvorn {

// One release of TALVORN as the release service describes it: its version and build, the system it
// needs, and the archive with its exact size, digest and signature.
struct Release {
    QString id;
    QString version;
    QString build;
    // Kept as the service sends it; a Linux build reads `minimumGlibc` instead.
    std::optional<QString> minimumMacOS;
    // The lowest C library version ("2.36") the release runs with, as dotted numbers.
    std::optional<QString> minimumGlibc;
    QString url;
    qint64 bytes = 0;
    QString sha256;
    std::optional<QString> publishedAt;
    std::optional<QString> notesUrl;
    QString signature;
    QString keyId;

    // Every key not marked optional must be there with its kind; optional keys may be missing or
    // null; other keys are ignored.
    static std::optional<Release> fromJson(const QJsonObject& object);
    static std::optional<Release> decode(const QByteArray& data);
    QJsonObject toJson() const;

    // `build` with spaces and tabs (not line breaks) trimmed, read as a signed decimal; 0 when empty,
    // not a number or beyond 64 bits.
    qint64 buildNumber() const;
    static qint64 buildNumber(const QString& build);

    friend bool operator==(const Release&, const Release&) = default;
};

} // namespace talvorn
