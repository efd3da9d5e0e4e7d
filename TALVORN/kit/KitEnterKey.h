#pragma once

#include <QObject>

class QApplication;

namespace talvorn {

// Return and Enter work the focused button, tile or row as Space does, as the desktops' guidelines
// have it. The focused control sees the key first: one that answers it itself (a picker opening its
// menu, a field) keeps it, and only a key the control leaves unanswered presses it, before the key
// could reach a sheet's Done around it. Qt's stock check boxes and radio buttons keep Qt's way (Return
// is the dialog's default button). Lives on the main thread; KitStyle::apply installs one for the
// application.
class KitEnterKey final : public QObject {
public:
    explicit KitEnterKey(QApplication& application);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_delivering = false;
};

} // namespace talvorn
