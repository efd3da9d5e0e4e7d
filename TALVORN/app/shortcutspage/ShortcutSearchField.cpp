/*
 * Lays out a magnifying glass, a frameless line edit and a clear button in one row, and passes the
 * user's actions on as signals. Typing leaves as textEdited and a click on the button as
 * clearRequested; neither changes the text or the button here. The owner answers both with
 * setText, which updates the two together. The clear icon is a pixmap in a fixed colour, so it is
 * drawn again each time the kit's change event arrives.
 */
#include "TALVORN/app/shortcutspage/ShortcutSearchField.h"

#include "TALVORN/app/kit/KitEnvironment.h"
#include "TALVORN/app/kit/KitSymbols.h"
#include "TALVORN/app/kit/KitSystemColors.h"
#include "TALVORN/app/kit/SymbolTile.h"
#include "TALVORN/app/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace talvorn {

namespace {

constexpr int sidePadding = 10;
constexpr int spacing = 6;
constexpr qreal symbolPixels = 13;
constexpr int clearSide = 18;

} // namespace

ShortcutSearchField::ShortcutSearchField(QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_glass(new SymbolTile(QStringLiteral("magnifyingglass"), symbolPixels,
                             KitSystemColors::secondaryLabel(), QSizeF(), this))
    , m_lineEdit(new QLineEdit(this))
    , m_clearButton(new QToolButton(this)) {
    setFill(V3Palette::track());
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(spacing);
    row->addWidget(m_glass, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the spare width to the text; the symbol and the button keep their own
    // sizes.
    row->addWidget(m_lineEdit, 1, Qt::AlignVCenter);
    row->addWidget(m_clearButton, 0, Qt::AlignVCenter);

    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(V3Palette::body());
    m_lineEdit->setPlaceholderText(QStringLiteral("Find an action or keys, such as cmd left"));
    m_lineEdit->setAccessibleName(QStringLiteral("Search keyboard shortcuts"));
    // The well behind shows through the field; every other colour still follows the appearance.
    QPalette seeThrough = m_lineEdit->palette();
    seeThrough.setColor(QPalette::Base, Qt::transparent);
    m_lineEdit->setPalette(seeThrough);

    m_clearButton->setAutoRaise(true);
    m_clearButton->setFixedSize(clearSide, clearSide);
    m_clearButton->setAccessibleName(QStringLiteral("Clear search"));
    // Without focus of its own, a click on the button leaves the caret in the line edit.
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->hide();

    // QLineEdit::textEdited fires for the user's edits and not for setText, so an owner may call
    // setText from its handler without a loop.
    connect(m_lineEdit, &QLineEdit::textEdited, this, &ShortcutSearchField::textEdited);
    connect(m_clearButton, &QToolButton::clicked, this, &ShortcutSearchField::clearRequested);
    refreshSymbols();
}

QString ShortcutSearchField::text() const {
    return m_lineEdit->text();
}

void ShortcutSearchField::setText(const QString& text) {
    // QLineEdit::setText moves the caret to the end, so equal text is left alone; otherwise
    // echoing an edit made mid-word would make the caret jump.
    if (m_lineEdit->text() != text)
        m_lineEdit->setText(text);
    m_clearButton->setVisible(!text.isEmpty());
}

bool ShortcutSearchField::event(QEvent* event) {
    if (event->type() == KitEnvironment::changeEventType())
        refreshSymbols();
    return KitSurface::event(event);
}

void ShortcutSearchField::refreshSymbols() {
    // The colour is resolved for this widget's current appearance and painted into the pixmap,
    // which cannot follow a later change by itself.
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this));
    m_clearButton->setIcon(
        QIcon(KitSymbols::pixmap(u"xmark.circle.fill", symbolPixels, secondary, devicePixelRatioF())));
    m_clearButton->setIconSize(QSize(int(symbolPixels), int(symbolPixels)));
}

} // namespace talvorn
