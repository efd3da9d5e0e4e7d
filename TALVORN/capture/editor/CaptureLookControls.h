#pragma once

#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class CaptureLookDocument;
class KitText;
namespace platform {
class Defaults;
}

// The style inspector: eight collapsible sections that edit the capture's look through its document
// (which keeps the undo steps and refuses an invalid look), the three built-in styles and one saved
// style. Which sections are open and the saved style are kept in the settings for every editor window.
// Main thread.
class CaptureLookControls final : public QWidget {
    Q_OBJECT

public:
    static inline const QString savedStyleKey = QStringLiteral("talvorn.capture.savedStyle.v1");
    static inline const QString openLooksKey = QStringLiteral("talvorn.capture.openLooks");
    static constexpr qint64 backgroundLimit = 12582912;
    static constexpr qint64 logoLimit = 4194304;
    enum class Picture { background, logo };

    CaptureLookControls(CaptureLookDocument& document, platform::Defaults& defaults, QWidget* parent = nullptr);

    static const QStringList& sectionTitles();
    static const QStringList& watermarkPositions();
    bool isOpen(const QString& title) const;
    // What a click on a section header does.
    void toggle(const QString& title);
    // The picture at `path` as the background or the logo; the issue line says why not.
    void choosePicture(Picture kind, const QString& path);
    void removePicture(Picture kind);
    void straighten();
    void applyStyle(const ScreenshotFrame& style);
    void saveMyStyle();
    void useMyStyle();
    bool hasMyStyle() const;
    const std::optional<QString>& issue() const { return m_issue; }
    // The visible controls by their labels, for tests and accessibility checks.
    QStringList shownControls() const;

private:
    void rebuild();
    void refresh();
    QString structure() const;
    void change(const std::function<void(ScreenshotFrame&)>& edit);
    QWidget* section(const QString& title, const QString& symbol, const std::function<void(QVBoxLayout&)>& body);

    CaptureLookDocument& m_document;
    platform::Defaults& m_defaults;
    std::optional<QString> m_issue;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QString m_structure;
    QList<std::function<void()>> m_refreshers;
    QStringList m_shown;
};

} // namespace talvorn
