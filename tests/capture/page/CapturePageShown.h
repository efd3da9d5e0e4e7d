#pragma once

#include "TALVORN/capture/page/CapturePageV2.h"
#include "tests/capture/page/CaptureFixtureFolder.h"

#include <QApplication>
#include <memory>

namespace talvorn::testing {

// The Capture page over the fixture folder, shown at a size that holds two columns of tiles, with the
// folder listed; null when the listing did not come.
inline std::unique_ptr<CapturePageV2> showCapturePage(CaptureFixtureFolder& fixture, CapturePageV2::Dependencies dependencies) {
    auto page = std::make_unique<CapturePageV2>(V3PageDestination{QStringLiteral("capture"), QStringLiteral("Capture"),
                                                                  QStringLiteral("camera.viewfinder"), std::nullopt},
                                                std::move(dependencies));
    page->resize(1100, 900);
    page->show();
    if (!fixture.list())
        return nullptr;
    QApplication::processEvents();
    return page;
}

} // namespace talvorn::testing
