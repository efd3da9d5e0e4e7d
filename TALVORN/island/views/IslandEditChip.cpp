/*
 * Builds one row of buttons from a Choice: an optional left arrow, the main button and an optional
 * right arrow. The chip keeps only the title and the on state for its accessors; the callbacks
 * move into the click handlers. Nothing here flips m_on, so a chip shows the state it was built
 * with, and a changed choice needs a new chip.
 */
#include "TALVORN/island/views/IslandEditChip.h"

#include "TALVORN/island/views/IslandButton.h"

#include <QHBoxLayout>

namespace talvorn {

namespace {

// Calls `action` without a check, so it must not be empty; the constructor only comes here once
// the move callback is known to be set.
IslandButton* arrow(const QString& symbol, const QString& help, std::function<void()> action, QWidget* parent) {
    IslandButton::Look look;
    look.symbol = symbol;
    look.symbolPixels = 8;
    look.height = 22;
    look.padding = 3;
    look.hoverFill = 0;
    look.pressedFill = 0;
    look.content = 0.55;
    look.hoverContent = 0.8;
    auto* button = new IslandButton(look, parent);
    button->setFixedSize(14, 22);
    button->setToolTip(help);
    button->setAccessibleName(help);
    QObject::connect(button, &QAbstractButton::clicked, parent, [action = std::move(action)] { action(); });
    return button;
}

} // namespace

IslandEditChip::IslandEditChip(Choice choice, QWidget* parent)
    : QWidget(parent)
    , m_title(choice.title)
    , m_on(choice.on) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    if (choice.moveLeft) {
        m_left = arrow(QStringLiteral("chevron.left"), QStringLiteral("Move ") + choice.title + QStringLiteral(" left"),
                       std::move(choice.moveLeft), this);
        row->addWidget(m_left);
    }
    IslandButton::Look look;
    look.symbol = choice.symbol;
    look.title = choice.title;
    look.symbolPixels = 10;
    look.titlePixels = 11;
    look.height = 22;
    look.padding = 7;
    look.spacing = 4;
    // Hover and press build on the resting fill: 0.16, 0.20 and 0.24 while on, 0.05, 0.09 and 0.13
    // while off.
    look.fill = choice.on ? 0.16 : 0.05;
    look.hoverFill = look.fill + 0.04;
    look.pressedFill = look.fill + 0.08;
    // Off is tested first, so a locked choice that is off gets 0.4, not 0.75.
    look.content = !choice.on ? 0.4 : choice.locked ? 0.75 : 0.95;
    look.hoverContent = look.content;
    look.dashedEdge = !choice.on;
    m_main = new IslandButton(look, this);
    m_main->setToolTip(choice.locked ? choice.title + QStringLiteral(" always stays")
                                     : (choice.on ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + choice.title);
    m_main->setAccessibleName(choice.title);
    m_main->setAccessibleDescription(choice.on ? QStringLiteral("Shown") : QStringLiteral("Hidden"));
    // A locked chip also gets no click handler, so pressing it by keyboard runs nothing either.
    if (choice.locked)
        m_main->setAttribute(Qt::WA_TransparentForMouseEvents);
    else
        connect(m_main, &QAbstractButton::clicked, this, [toggle = std::move(choice.toggle)] {
            if (toggle)
                toggle();
        });
    row->addWidget(m_main);
    if (choice.moveRight) {
        m_right = arrow(QStringLiteral("chevron.right"), QStringLiteral("Move ") + choice.title + QStringLiteral(" right"),
                        std::move(choice.moveRight), this);
        row->addWidget(m_right);
    }
}

} // namespace talvorn
