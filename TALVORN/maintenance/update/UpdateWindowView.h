#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QProgressBar;
class QVBoxLayout;

namespace talvorn {

class KitText;
class UpdateController;

// The "Software Update" window's content: one layout per update phase, with the buttons that fit it.
// It holds no state: it is laid out again whenever the controller publishes. Return presses the
// phase's default button, Escape its cancel button. Main thread only.
class UpdateWindowView final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize size{520, 300};
    static inline const QString downloadPage = QStringLiteral("https://talvorn.app/download");

    struct Actions {
        // Opens an address in the default browser.
        std::function<void(const QUrl&)> openUrl;
        // Offers to move the running copy where it can update itself; none where there is no such offer.
        std::function<void()> offerMove;
    };

    UpdateWindowView(UpdateController& updates, Actions actions, QWidget* parent = nullptr);

    QString heading() const;
    // The buttons shown now, by title, in order.
    QStringList buttonTitles() const;
    QAbstractButton* button(const QString& title) const;
    QAbstractButton* defaultButton() const { return m_default; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QProgressBar* progress() const { return m_progress; }
    // The release-notes link, when the offered release has an https one.
    QAbstractButton* notesLink() const { return m_notes; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QAbstractButton* addButton(QLayout* row, const QString& title, std::function<void()> action);

    UpdateController& m_updates;
    Actions m_actions;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column;
    KitText* m_heading = nullptr;
    QList<QAbstractButton*> m_buttons;
    QAbstractButton* m_default = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QAbstractButton* m_notes = nullptr;
};

} // namespace talvorn
