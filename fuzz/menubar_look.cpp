// A stored value-item look as the interface settings hand it over, whatever its bytes: a look that
// decodes comes back unchanged from its own JSON, its caption is never empty, and it draws at a finite
// size in every style, so a damaged setting can never leave a tray item without a picture.
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <QJsonDocument>
#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_menubar_look"); // fonts for the measured captions

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto look = talvorn::MenuBarLook::fromJson(document.object());
    if (!look) {
        require(!look.error().isEmpty(), "a refused look says why", bytes);
        return 0;
    }
    const auto again = talvorn::MenuBarLook::fromJson(look->toJson());
    require(again.has_value() && *again == *look, "a decoded look round-trips", bytes);
    require(!look->captionText(QStringLiteral("CPU")).isEmpty(), "the caption is never empty", bytes);
    if (!look->isValid())
        return 0;
    talvorn::MenuBarItemContent content;
    content.caption = QStringLiteral("CPU");
    content.value = QStringLiteral("42%");
    content.fraction = 0.42;
    content.history = {0.1, 0.5, 0.3};
    const talvorn::MenuBarItemGlyph glyph(content, *look, QColor(Qt::black));
    const QSizeF drawn = glyph.size();
    require(std::isfinite(drawn.width()) && drawn.width() > 0 && drawn.height() > 0,
            "a valid look draws at a finite size", bytes);
    return 0;
}
