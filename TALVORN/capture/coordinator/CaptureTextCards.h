#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace talvorn {

class KitText;
class OCRController;

// The card in the corner while text is read from the screen: progress (a bar once a fraction is
// known, a busy bar before), "Reading text…" and Cancel, which cancels the reading. Follows the
// controller's published state. 320 points wide; the panel draws the background. Main thread.
class CaptureReadingTextCardView final : public QWidget {
    Q_OBJECT

public:
    // `ocr` must outlive the card.
    explicit CaptureReadingTextCardView(OCRController& ocr, QWidget* parent = nullptr);

    // Its name, and its window's, as a reader finds it.
    static inline const QString title = QStringLiteral("Reading text");

    QProgressBar* progressBar() const { return m_progress; }
    QAbstractButton* cancelButton() const { return m_cancel; }

private:
    void refresh();

    OCRController& m_ocr;
    QProgressBar* m_progress;
    QAbstractButton* m_cancel;
};

// The card after text was read and copied: "Text copied · N words", the text (selectable, at most
// seven lines), Copy Again, Edit Text… and the character count. It keeps the text it was made with
// only to show and count it; Copy Again copies what text recognition holds now. Main thread.
class CaptureTextCardView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int textLines = 7;

    struct Actions {
        // Copies recognition's current text; true only when the clipboard took it.
        std::function<bool()> copyAgain;
        std::function<void()> editText;
        std::function<void()> close;
        // The pointer rests on the card (true) or left it (false).
        std::function<void(bool)> hovering;
    };

    CaptureTextCardView(const QString& text, Actions actions, QWidget* parent = nullptr);

    // Pieces between white space, empty ones dropped.
    static int wordCount(const QString& text);
    // User-perceived characters (grapheme clusters).
    static int characterCount(const QString& text);

    QString title() const;
    QLabel* textView() const { return m_text; }
    QAbstractButton* copyAgainButton() const { return m_copyAgain; }
    QAbstractButton* editButton() const { return m_edit; }
    QAbstractButton* closeButton() const { return m_close; }
    QString characters() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Actions m_actions;
    KitText* m_title;
    QLabel* m_text;
    KitText* m_count;
    QAbstractButton* m_copyAgain;
    QAbstractButton* m_edit;
    QAbstractButton* m_close;
};

} // namespace talvorn
