#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <variant>

namespace talvorn {

// What one clipboard read gave, before any check: the UTF-8 bytes of a text, the bytes of a link,
// the bytes of an image as offered, or the file URLs of the copied items.
struct ClipboardRawPayload {
    struct Text {
        QByteArray bytes;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Link {
        QByteArray bytes;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Image {
        QByteArray bytes;
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct Files {
        QList<QUrl> urls;
        friend bool operator==(const Files&, const Files&) = default;
    };

    std::variant<Text, Link, Image, Files> value;

    static ClipboardRawPayload text(QByteArray bytes) { return {Text{std::move(bytes)}}; }
    static ClipboardRawPayload link(QByteArray bytes) { return {Link{std::move(bytes)}}; }
    static ClipboardRawPayload image(QByteArray bytes) { return {Image{std::move(bytes)}}; }
    static ClipboardRawPayload files(QList<QUrl> urls) { return {Files{std::move(urls)}}; }

    friend bool operator==(const ClipboardRawPayload&, const ClipboardRawPayload&) = default;
};

} // namespace talvorn
