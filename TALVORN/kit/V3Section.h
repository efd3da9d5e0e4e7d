#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace talvorn {

class KitText;
class V3ScrollSpy;
class V3SectionHost;

// A titled block of a page: the title (19 points, bold, rounded, a heading) with the caller's trailing
// controls at the end of its row, and the content below, 12 points apart. Inside a page (a
// V3SectionHost, as V3Page is) the section reports its top edge to the page's scroll spy, and a section
// whose id is "how" or "ideas" is a guide: a Show/Hide button beside the title collapses the content,
// and all guides of the page open and close together, remembered per page (V3GuideSettings). Elsewhere
// the section is a plain titled block.
class V3Section final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    // Takes over `content` and `trailing` (either may be nullptr).
    V3Section(const QString& id, const QString& title, QWidget* content, QWidget* trailing = nullptr,
              QWidget* parent = nullptr);
    ~V3Section() override;

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    // A title that follows the page's state (a count, a summary).
    void setTitle(const QString& title);
    QWidget* content() const { return m_content; }
    QWidget* trailing() const { return m_trailing; }

    // The page whose scroll view holds this section; none elsewhere.
    V3SectionHost* host() const;
    std::optional<QString> pageID() const;
    V3ScrollSpy* spy() const;

    bool isGuide() const;
    bool isGuideHidden() const;
    // What the guide button does.
    void toggleGuide();
    // Shown only on guides.
    QAbstractButton* guideButton() const { return m_guideButton; }
    // Whether the content is shown (or on its way in).
    bool isContentShown() const { return m_contentShown; }

    // Reports the section's top edge, measured from the top of the page's scroll view, to the page's
    // spy when it changed since the last report. The page calls it while its content moves.
    void reportPosition();

protected:
    bool event(QEvent* event) override;

private:
    void attach();
    void refresh(bool animated);
    void showContent(bool shown, bool animated);

    QString m_id;
    QString m_title;
    QWidget* m_content;
    QWidget* m_trailing;
    KitText* m_titleText;
    QAbstractButton* m_guideButton;
    // The host's widget, which tells when the host goes.
    QPointer<QWidget> m_hostWidget;
    QMetaObject::Connection m_guideConnection;
    std::optional<qreal> m_lastTop;
    bool m_contentShown = true;
    QVariantAnimation m_transition;
};

} // namespace talvorn
