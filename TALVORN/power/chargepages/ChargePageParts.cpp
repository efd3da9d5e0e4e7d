/*
 * Builds the small text, symbol and button widgets the charging card is put together from, removes
 * old content, and finds texts again by name. Builders return widgets without a parent, so the
 * caller has to place them in a layout or own them.
 */
#include "TALVORN/power/chargepages/ChargePageParts.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>

namespace talvorn::ChargePageParts {

KitText* caption(const QString& text, const QString& name) {
    auto* label = new KitText(text, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    label->setMaxLines(0);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

KitText* callout(const QString& text, const QString& name) {
    auto* label = new KitText(text, KitFont::make(13, QFont::Normal), KitSystemColors::label());
    label->setMaxLines(0);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// The row has no parent yet, so appearance and pixel ratio come from context. The glyph is drawn
// once, and a later change of either needs a new row. The label's name is derived: competitors
// gives competitorsText.
QWidget* symbolLine(const QString& symbol, const QString& text, const QString& name, const QWidget* context,
                    bool secondary) {
    auto* row = new QWidget;
    row->setObjectName(name);
    row->setProperty("symbol", symbol);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* glyph = new QLabel;
    glyph->setPixmap(KitSymbols::pixmap(symbol, 14,
                                        (secondary ? KitSystemColors::secondaryLabel() : KitSystemColors::label())
                                            .resolve(KitEnvironment::appearance(context)),
                                        context ? context->devicePixelRatioF() : 1.0));
    line->addWidget(glyph, 0, Qt::AlignTop);
    KitText* label = secondary ? caption(text, name + QStringLiteral("Text")) : callout(text, name + QStringLiteral("Text"));
    label->setAccessibleName(text);
    line->addWidget(label, 1);
    return row;
}

QAbstractButton* button(const QString& title, const QString& name, const QString& symbol) {
    auto* item = new KitBorderedButton(title);
    item->setObjectName(name);
    item->setAccessibleName(title);
    if (!symbol.isEmpty())
        item->setProperty("symbol", symbol);
    return item;
}

// Hides and detaches the content at once, but leaves deletion to the event loop so that a handler
// of a widget inside can finish. Null is accepted for the first draw.
void retire(QWidget* content) {
    if (!content)
        return;
    content->hide();
    content->setParent(nullptr);
    content->deleteLater();
}

// The plain name finds captions and callouts. A symbolLine row isn't a KitText, so its label is
// found by the second search. No match gives an empty string.
QString textOf(const QWidget& root, const QString& name) {
    if (const auto* text = root.findChild<KitText*>(name))
        return text->text();
    if (const auto* text = root.findChild<KitText*>(name + QStringLiteral("Text")))
        return text->text();
    return {};
}

} // namespace talvorn::ChargePageParts
