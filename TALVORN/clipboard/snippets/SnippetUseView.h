#pragma once

#include "TALVORN/clipboard/snippets/SnippetError.h"
#include "TALVORN/clipboard/snippets/TextSnippet.h"

#include <QDateTime>
#include <QMap>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace talvorn {

namespace platform {
class Pasteboard;
} // namespace platform

class KitText;
class KitTextField;
class SnippetLibrary;
class V2Button;

// Puts one saved text to use: asks for the values of its inputs, shows the finished text as it will
// be copied, with date and time from a moment the user can refresh, and copies it to the clipboard.
// It never pastes by itself and never changes the library. Main thread.
class SnippetUseView final : public QWidget {
    Q_OBJECT

public:
    SnippetUseView(SnippetLibrary& library, platform::Pasteboard& pasteboard, TextSnippet snippet,
                   std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); },
                   QWidget* parent = nullptr);

    const TextSnippet& snippet() const { return m_snippet; }
    // A snippet that differs from the shown one starts afresh: no values, a new moment, no feedback.
    void setSnippet(const TextSnippet& snippet);
    const QMap<QString, QString>& inputs() const { return m_inputs; }
    void setInput(const QString& name, const QString& value);
    const std::optional<QString>& feedback() const { return m_feedback; }
    std::expected<QString, SnippetError> rendered() const;
    void copyRendered();
    void refreshDate();
    void reset();

    QList<KitTextField*> inputFields() const { return m_fields; }
    QPlainTextEdit* preview() const { return m_preview; }
    KitText* failureText() const { return m_failure; }
    V2Button* copyButton() const { return m_copy; }
    QWidget* refreshButton() const { return m_refresh; }

protected:
    // Return in a field copies the finished text (when it is complete) and goes no further: the
    // window around the view never takes it for its own default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildFields();
    void refresh();
    void setFeedback(const std::optional<QString>& feedback);

    SnippetLibrary& m_library;
    platform::Pasteboard& m_pasteboard;
    TextSnippet m_snippet;
    std::function<QDateTime()> m_now;
    QMap<QString, QString> m_inputs;
    QDateTime m_renderedAt;
    std::optional<QString> m_feedback;

    KitText* m_title;
    QWidget* m_fillIn;
    QVBoxLayout* m_fieldColumn;
    QList<KitTextField*> m_fields;
    KitText* m_failure;
    QWidget* m_result;
    QPlainTextEdit* m_preview;
    V2Button* m_copy;
    QWidget* m_refresh;
    KitText* m_feedbackText;
};

} // namespace talvorn
