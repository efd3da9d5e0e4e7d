#pragma once

#include "platform/appearance/Appearance.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

// The desktop portal's appearance settings ("org.freedesktop.appearance": "color-scheme", "contrast",
// "reduced-motion") read over the session bus and followed through its change signal. Reads are
// asynchronous: until the portal answers, and for good when none does, the state is the fixed default
// (light, standard contrast, no reductions). The portal has no transparency setting, so
// reduceTransparency stays off.
class AppearancePortal final : public Appearance {
public:
    // `service` is the bus name of the portal; tests point it at a portal of their own.
    explicit AppearancePortal(const QString& service = QStringLiteral("org.freedesktop.portal.Desktop"));
    ~AppearancePortal() override;

    AppearanceState current() const override;
    // Whether the portal has answered a read or sent a change.
    bool hasAnswered() const;

private:
    friend class AppearancePortalBridge;
    void apply(const QString& key, quint32 value);

    AppearanceState m_state;
    bool m_answered = false;
    std::unique_ptr<class AppearancePortalBridge> m_bridge;
};

} // namespace talvorn::platform
