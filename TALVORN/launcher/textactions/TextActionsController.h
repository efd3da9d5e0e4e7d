#pragma once

#include "TALVORN/launcher/textactions/TextActionError.h"
#include "TALVORN/launcher/textactions/TextSearchSource.h"
#include "TALVORN/launcher/textactions/TextTransform.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform

// The editor of the Text Actions module: one input, the chosen transform and search source, the
// result, and a text sent from elsewhere that waits while the editor holds a different one. Editor
// actions never fail outwards: their outcome is `message`. One for the process; main thread. The
// transform and search source survive restarts; nothing else of the editor is stored.
class TextActionsController final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* transformKey = "talvorn.textActions.transform.v1";
    static constexpr const char* searchKey = "talvorn.textActions.search.v1";

    struct Dependencies {
        platform::Defaults& defaults;
        // Asks the desktop to open an address in the default browser; whether it accepted.
        std::function<bool(const QUrl& address)> openURL;
    };

    explicit TextActionsController(Dependencies dependencies, QObject* parent = nullptr);

    // Written by the application model only; switching off clears the editor. Tells `onStateChanged`.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Ready while on, disabled otherwise.
    ModuleRuntimeState runtimeState() const;

    const QString& input() const { return m_input; }
    // A new input drops the result and the message.
    void setInput(const QString& input);
    TextTransform transform() const { return m_transform; }
    // Drops the result and the message, and stores the choice.
    void setTransform(TextTransform transform);
    TextSearchSource searchSource() const { return m_searchSource; }
    void setSearchSource(TextSearchSource source);
    const std::optional<QString>& output() const { return m_output; }
    const std::optional<QString>& pendingSelection() const { return m_pendingSelection; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& serviceError() const { return m_serviceError; }
    // A failure of a request from another application, shown until dismissed.
    void setServiceError(const std::optional<QString>& error);

    void preview();
    void copyResult(platform::Pasteboard* pasteboard);
    void useResultAsInput();
    void searchWeb();
    bool canSearch() const;

    // Text sent from another application or another tool. Fails without changing anything when off,
    // when the text is empty or too large, or while another text waits; else takes it into the
    // editor (or parks it while the editor holds a different input) and asks for the window.
    std::expected<void, TextActionError> receiveSelection(const QString& text);
    void useSelection(const QString& text);
    void usePendingSelection();
    // "Keep What's Here": the waiting text is dropped, the editor kept.
    void keepCurrentText();
    void clear();

    // Writes `text` as the clipboard's only item, as plain text only.
    static std::expected<void, TextActionError> copyPlainText(const QString& text, platform::Pasteboard* pasteboard);

    // Brings the Text Actions window forward; installed by the window's owner.
    std::function<void()> onRequestWindow;
    // Tells the application model that `isEnabled` changed.
    std::function<void()> onStateChanged;

Q_SIGNALS:
    void enabledChanged();
    void inputChanged();
    void transformChanged();
    void searchSourceChanged();
    void outputChanged();
    void pendingSelectionChanged();
    void messageChanged();
    void serviceErrorChanged();

private:
    void setOutput(const std::optional<QString>& output);
    void setMessage(const std::optional<QString>& message);
    void setPending(const std::optional<QString>& pending);

    Dependencies m_dependencies;
    bool m_enabled = false;
    QString m_input;
    TextTransform m_transform = TextTransform::plain;
    TextSearchSource m_searchSource = TextSearchSource::duckDuckGo;
    std::optional<QString> m_output;
    std::optional<QString> m_pendingSelection;
    std::optional<QString> m_message;
    std::optional<QString> m_serviceError;
};

} // namespace talvorn
