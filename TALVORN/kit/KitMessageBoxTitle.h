#pragma once

#include <QObject>
#include <QString>

class QApplication;
class QFont;

namespace talvorn {

// The window manager draws a message box's title in its frame, no wider than the box, beside its
// icon and buttons. Qt sizes a message box to its text and buttons, so a short question under a
// longer title came out cut ("Delete … d text?"). Every message box is made wide enough for its
// whole title as it is shown, up to the widest box Qt lays out on its screen; a title longer than
// that is shown shortened in its middle, with an ellipsis, rather than cut by the frame. Main thread;
// KitStyle::apply installs one for the application.
class KitMessageBoxTitle final : public QObject {
public:
    explicit KitMessageBoxTitle(QApplication& application);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The width a frame needs to show `title` whole: the title in `font` made bold, as frames draw
    // it, and room for the frame's icon and three buttons.
    static int widthFor(const QString& title, const QFont& font);
    static constexpr int frameControls = 120;
    // The widest a message box is laid out on a screen `screenWidth` wide.
    static int widestBox(int screenWidth);
    // `title` as a frame `boxWidth` wide shows it whole: itself when it fits, else shortened.
    static QString fitted(const QString& title, const QFont& font, int boxWidth);
};

} // namespace talvorn
