/*
 * Lets the user type a search text and empty it again, reporting both as edits. Typing arrives
 * through the line edit's textEdited signal, which shows or hides the clear button before passing
 * the text on. The clear button and Escape both end in clear(). setText() is the quiet way in for
 * callers. The clear icon is a picture in a resolved colour, so it is made again when the
 * environment changes.
 */
#include "TALVORN/kit/KitSearchField.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace talvorn {

namespace {

constexpr int sidePadding = 10;
constexpr int spacing = 6;
constexpr qreal symbolPixels = 13;
constexpr int clearSide = 18;

} // namespace

KitSearchField::KitSearchField(const QString& accessibleName, const QString& placeholder, QWidget* parent)
    : KitSurface(cornerRadius, parent)
    , m_glass(new SymbolTile(QStringLiteral("magnifyingglass"), symbolPixels,
                             KitSystemColors::secondaryLabel(), QSizeF(), this))
    , m_lineEdit(new QLineEdit(this))
    , m_clearButton(new QToolButton(this)) {
    setFill(V3Palette::track());
    setFixedHeight(controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_lineEdit);
    // The field is frameless in the well: the ring goes around the well.
    KitFocusRing::ringAroundFocusProxy(*this);
    KitFocusRing::setCornerRadius(*this, cornerRadius);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(spacing);
    row->addWidget(m_glass, 0, Qt::AlignVCenter);
    // The line edit alone stretches. While the clear button is hidden, its 18 points and one gap
    // of 6 go to the text.
    row->addWidget(m_lineEdit, 1, Qt::AlignVCenter);
    row->addWidget(m_clearButton, 0, Qt::AlignVCenter);

    m_lineEdit->setFrame(false);
    m_lineEdit->setFont(V3Palette::body());
    m_lineEdit->setPlaceholderText(placeholder);
    m_lineEdit->setAccessibleName(accessibleName);
    // The filter sees keys before the line edit does, which is how Escape is caught.
    m_lineEdit->installEventFilter(this);
    // The well behind shows through the field; every other colour still follows the appearance.
    QPalette seeThrough = m_lineEdit->palette();
    seeThrough.setColor(QPalette::Base, Qt::transparent);
    m_lineEdit->setPalette(seeThrough);

    m_clearButton->setAutoRaise(true);
    m_clearButton->setFixedSize(clearSide, clearSide);
    m_clearButton->setAccessibleName(QStringLiteral("Clear search"));
    // Escape clears from the keyboard, so Tab goes on past the field.
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->hide();

    // QLineEdit emits textEdited for the user's edits but not for its setText(), unlike
    // textChanged; this is what keeps KitSearchField::setText() silent.
    connect(m_lineEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_clearButton->setVisible(!text.isEmpty());
        emit textEdited(text);
    });
    connect(m_clearButton, &QToolButton::clicked, this, &KitSearchField::clear);
    refreshSymbols();
}

QString KitSearchField::text() const {
    return m_lineEdit->text();
}

void KitSearchField::setText(const QString& text) {
    // Setting an equal text again would still move the cursor to the end and drop the undo
    // history.
    if (m_lineEdit->text() != text)
        m_lineEdit->setText(text);
    m_clearButton->setVisible(!text.isEmpty());
}

void KitSearchField::clear() {
    // Read before setText() empties the field. Clearing "abc" emits textEdited with an empty text,
    // then clearRequested; clearing an empty field emits clearRequested alone.
    const bool hadText = !m_lineEdit->text().isEmpty();
    setText(QString());
    if (hadText)
        emit textEdited(QString());
    emit clearRequested();
}

bool KitSearchField::eventFilter(QObject* watched, QEvent* event) {
    // Escape is taken only while there is text, so a second press, on the emptied field, is passed
    // on like other keys.
    if (watched == m_lineEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_lineEdit->text().isEmpty()) {
        clear();
        return true;
    }
    return KitSurface::eventFilter(watched, event);
}

bool KitSearchField::event(QEvent* event) {
    // The event still goes on to KitSurface below, so the base class can respond to the change
    // too.
    if (event->type() == KitEnvironment::changeEventType())
        refreshSymbols();
    return KitSurface::event(event);
}

void KitSearchField::refreshSymbols() {
    const QColor secondary = KitSystemColors::secondaryLabel().resolve(KitEnvironment::appearance(this));
    m_clearButton->setIcon(
        QIcon(KitSymbols::pixmap(u"xmark.circle.fill", symbolPixels, secondary, devicePixelRatioF())));
    m_clearButton->setIconSize(QSize(int(symbolPixels), int(symbolPixels)));
}

} // namespace talvorn
