#pragma once

#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/clipboard/page/ClipboardPageV2.h"

#include <memory>

namespace talvorn::testing {

// The clipboard page over a controller on fakes, with history on. Records are captured as copies
// from another application, one second apart, so the newest is listed first.
class ClipboardPageFixture : public ClipboardControllerFixture {
protected:
    platform::FakeDefaults pageDefaults;
    std::unique_ptr<ClipboardPageV2> page;

    void SetUp() override { startWatching(); }

    ClipboardPageV2::Dependencies dependencies() {
        ClipboardPageV2::Dependencies made{*controller, pageDefaults};
        made.now = [this] { return now; };
        return made;
    }
    ClipboardPageV2& open(std::optional<ClipboardPageV2::Dependencies> made = std::nullopt) {
        page = std::make_unique<ClipboardPageV2>(
            V3PageDestination{QStringLiteral("clipboard"), QStringLiteral("Clipboard"), QStringLiteral("doc.on.clipboard"),
                              std::nullopt},
            made ? std::move(*made) : dependencies());
        page->resize(980, 900);
        page->show();
        return *page;
    }
    // Captured texts, oldest first; returns their records in that order.
    QList<ClipboardEntry> capture(const QStringList& values) {
        for (const QString& value : values) {
            now += 1;
            copyText(value);
            tick();
        }
        const QList<ClipboardEntry>& all = controller->library().entries;
        QList<ClipboardEntry> made;
        for (const QString& value : values)
            for (const ClipboardEntry& entry : all)
                if (entry.payload.asText() && *entry.payload.asText() == value)
                    made.append(entry);
        return made;
    }
    QUuid addCollection(const QString& name) {
        wait(controller->addFavoriteCollection(name));
        return controller->library().collections.last().id;
    }
    void settle() { wait(controller->task()); }
};

} // namespace talvorn::testing
