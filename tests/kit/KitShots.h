#pragma once

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace talvorn::testing {

inline platform::AppearanceState lightAppearance() {
    return {};
}

inline platform::AppearanceState darkAppearance() {
    platform::AppearanceState state;
    state.colorScheme = platform::ColorScheme::dark;
    return state;
}

// A window-coloured host that gives a component room for its shadow, at a fixed width.
inline std::unique_ptr<QWidget> shotHost(QWidget* component, int width) {
    auto host = std::make_unique<QWidget>();
    host->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(component);
    layout->addStretch(1);
    host->resize(width,
                 host->heightForWidth(width) > 0 ? host->heightForWidth(width) : host->sizeHint().height());
    return host;
}

// Writes the host as kit-<component>-light.png and kit-<component>-dark.png, and leaves it light.
inline void shootBothAppearances(QWidget& host, const QString& component) {
    KitEnvironment::setAppearance(&host, darkAppearance());
    host.show();
    QCoreApplication::processEvents(); // let the layouts settle, as the event loop would
    writeShot(host, QStringLiteral("kit-%1-dark").arg(component));
    KitEnvironment::setAppearance(&host, lightAppearance());
    writeShot(host, QStringLiteral("kit-%1-light").arg(component));
}

} // namespace talvorn::testing
