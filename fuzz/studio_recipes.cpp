// Studio colours and recipes from any bytes. A colour read from text or JSON is written back as itself,
// and a recipe of any palette and seed renders to an opaque picture of the size asked for, the same
// pixels both times (the words look, which needs the desktop's fonts, is left to the tests).
#include "TALVORN/extras/wallpapers/StudioRenderer.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstring>

using talvorn::StudioColor;
using talvorn::StudioRecipe;
using talvorn::StudioRenderer;
using talvorn::StudioStyle;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const StudioColor fromText = StudioColor::fromHex(QString::fromUtf8(bytes));
    require(StudioColor::fromHex(fromText.hexString()) == fromText, "a colour read from text reads back as itself", bytes);
    if (const auto json = QJsonDocument::fromJson(bytes); json.isObject())
        if (const auto color = StudioColor::fromJson(json.object()))
            require(StudioColor::fromJson(QJsonDocument::fromJson(color->encoded()).object()) == color,
                    "a colour read from JSON is written back as itself", bytes);

    if (size < 11)
        return 0;
    StudioRecipe recipe;
    recipe.style = talvorn::studioStyles[data[0] % 4];
    std::memcpy(&recipe.seed, data + 1, sizeof recipe.seed);
    const int width = 1 + data[9] % 48;
    const int height = 1 + data[10] % 32;
    recipe.palette.id = QStringLiteral("custom");
    for (size_t at = 11; at + 3 <= size && recipe.palette.colors.size() < 8; at += 3)
        recipe.palette.colors.append({data[at] / 200.0 - 0.1, data[at + 1] / 200.0 - 0.1, data[at + 2] / 200.0 - 0.1});
    const auto once = StudioRenderer::render(recipe, width, height);
    require(once.has_value() && once->size() == QSize(width, height) && !once->hasAlphaChannel(),
            "a recipe renders to an opaque picture of its size", bytes);
    require(StudioRenderer::render(recipe, width, height) == once, "a recipe renders to the same pixels twice", bytes);
    static_assert(talvorn::studioStyles[4] == StudioStyle::words);
    return 0;
}
