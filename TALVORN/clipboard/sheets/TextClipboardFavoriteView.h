#pragma once

#include <QDialog>
#include <QUuid>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace talvorn {

class ClipboardController;

// The way from a Text Actions result to a clipboard favourite. While clipboard history is on and its
// collections are loaded it hands over at once to the favourite editor, prefilled with the result and
// the first collection; otherwise it says what saving means, shows the text and the loading state, and
// offers to switch the clipboard on. It never writes a favourite itself.
class TextClipboardFavoriteView final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* editorTitle = "Text Actions Result";

    // `enable` switches the clipboard module on.
    TextClipboardFavoriteView(ClipboardController& clipboard, QString text, std::function<void()> enable,
                              QWidget* parent = nullptr);

    const std::optional<QUuid>& initialCollection() const { return m_initialCollection; }
    QLabel& loadingText() const { return *m_loading; }
    QPushButton& retryButton() const { return *m_retry; }
    QPushButton& enableButton() const { return *m_enable; }
    // The favourite editor once handed over; null before.
    QDialog* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readinessChanged();
    void refresh();

    ClipboardController& m_clipboard;
    QString m_text;
    std::function<void()> m_enableClipboard;
    std::optional<QUuid> m_initialCollection;
    bool m_wasReady = false;
    // The editor takes over only once this sheet is on screen: whoever opened it shows it after making it.
    bool m_shown = false;
    QLabel* m_loading = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_enable = nullptr;
    QDialog* m_editor = nullptr;
};

} // namespace talvorn
