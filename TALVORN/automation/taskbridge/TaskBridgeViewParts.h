#pragma once

// Small pieces the task bridge's boxes share: a heading, and a message strip replaced only when its
// text changes, so a box that refreshes often keeps its layout still.
#include "TALVORN/kit/DSStatusStrip.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"

#include <QLayoutItem>
#include <QVBoxLayout>
#include <optional>

namespace talvorn::taskbridgeview {

inline KitText* heading(const QString& text) {
    auto* title = new KitText(text, KitFont::make(13, QFont::DemiBold), KitSystemColors::label());
    title->setHeading(true);
    return title;
}

// Replaces the strip in `holder` when the text changed; `shown` remembers what it shows.
inline void showIssue(QVBoxLayout* holder, std::optional<QString>& shown, const std::optional<QString>& text) {
    if (text == shown)
        return;
    shown = text;
    while (QLayoutItem* item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (text)
        holder->addWidget(new DSStatusStrip(DSStatusStrip::Tone::warning, *text));
}

inline QVBoxLayout* holderIn(V3Card* card) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    card->addContent(widget);
    return layout;
}

} // namespace talvorn::taskbridgeview
