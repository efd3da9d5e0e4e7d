/*
 * Stands in for a working PointerDevices by holding one sentence, chosen at construction, and
 * handing it back from every query and change. Callers can therefore use the interface without a
 * null check: canConfigure() tells them beforehand, and any call made anyway fails with the same
 * text that unsupportedReason() returns.
 */
#pragma once

#include "platform/input/PointerDevices.h"

namespace talvorn::platform {

// Where the session's devices cannot be configured: lists nothing and refuses every call with one
// sentence.
class PointerDevicesUnsupported final : public PointerDevices {
public:
    // An empty reason, which is also the default, selects the built-in sentence, so m_reason is
    // not left blank by a caller that gives none.
    explicit PointerDevicesUnsupported(QString reason = {})
        : m_reason(reason.isEmpty() ? QStringLiteral("TALVORN can change mouse and touchpad settings only in an "
                                                     "X11 session.")
                                    : std::move(reason)) {}

    bool canConfigure() const override { return false; }
    QString unsupportedReason() const override { return m_reason; }
    // An error rather than an empty list, so a caller can tell "cannot ask" from "no devices".
    std::expected<QList<PointerDevice>, PlatformError> devices() const override { return refused(); }
    std::expected<std::optional<QList<quint8>>, PlatformError> accelerationProfile(qint32) const override {
        return refused();
    }
    std::expected<void, PlatformError> setAccelerationProfile(qint32, const QList<quint8>&) override {
        return refused();
    }
    std::expected<std::optional<QList<quint8>>, PlatformError> clickMethod(qint32) const override {
        return refused();
    }
    std::expected<void, PlatformError> setClickMethod(qint32, const QList<quint8>&) override { return refused(); }
    std::expected<std::optional<QList<quint8>>, PlatformError> naturalScrolling(qint32) const override {
        return refused();
    }
    std::expected<void, PlatformError> setNaturalScrolling(qint32, const QList<quint8>&) override { return refused(); }

private:
    // The unexpected value converts to each of the expected types above, whatever their value
    // type.
    std::unexpected<PlatformError> refused() const { return std::unexpected(PlatformError{m_reason}); }

    QString m_reason;
};

} // namespace talvorn::platform
