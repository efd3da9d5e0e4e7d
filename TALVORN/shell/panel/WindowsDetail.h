#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowSnapshot.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace talvorn {

class AppModel;
class KitText;

// The quick-controls panel's Windows detail: the window a layout will move (the front window of
// another application), nine layouts in three columns, and under them the outcome of the last
// arrangement or the way to allow window control. All window work is the model's; the detail only
// reads what it publishes, asks it whether an action may run and starts the arrangement. Main thread.
class WindowsDetail final : public QWidget {
    Q_OBJECT

public:
    struct Layout {
        WindowArrangement arrangement;
        QString title;
        QString symbol;
    };
    static const QList<Layout>& layouts();

    // `model` must outlive the detail. Refreshes the model's window list: the detail is being shown.
    explicit WindowsDetail(AppModel& model, QWidget* parent = nullptr);

    // The first window of the model's list, read anew each time.
    std::optional<WindowSnapshot> target() const;
    bool isBusy() const { return m_busy; }
    // A click on a layout tile.
    void apply(WindowArrangement arrangement);

    KitText* targetText() const { return m_targetText; }
    const QList<QAbstractButton*>& tiles() const { return m_tiles; }
    KitText* footerText() const { return m_footerText; }
    QAbstractButton* allowButton() const { return m_allow; }

private:
    void refresh();

    AppModel& m_model;
    bool m_busy = false;
    QWidget* m_targetSymbol;
    KitText* m_targetText;
    QList<QAbstractButton*> m_tiles;
    KitText* m_footerText;
    QAbstractButton* m_allow;
};

} // namespace talvorn
