#pragma once

#include <QAbstractButton>
#include <QString>

namespace talvorn {

// The kit's buttons are named for assistive technologies from their title, and Qt reads the text only
// while no name is set: a new title renames the button too, unless it was given a name of its own.
inline void setButtonTitle(QAbstractButton& button, const QString& title) {
    const bool namedByTitle = button.accessibleName() == button.text();
    static_cast<QAbstractButton&>(button).setText(title);
    if (namedByTitle)
        button.setAccessibleName(title);
}

} // namespace talvorn
