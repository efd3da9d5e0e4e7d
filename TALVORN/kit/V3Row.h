#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace talvorn {

class KitText;

// One record in a V3List: an optional leading picture (an image, which wins, or a symbol on a tinted
// tile), the title and an optional subtitle on one line each, and trailing content that the caller
// builds for the current hover state; the row asks for it again whenever the pointer enters or
// leaves. The whole row is its hover area; the hover colour lies behind it while the pointer is over it.
class V3Row final : public QWidget {
public:
    // Builds the trailing content for a hover state; may return nullptr for none. The row owns it.
    using Trailing = std::function<QWidget*(bool hovering)>;

    enum class Leading {
        none,
        image,
        symbol,
    };

    V3Row(const QString& title, const std::optional<QString>& subtitle, const std::optional<QString>& symbol,
          const AdaptiveColor& tint, const std::optional<QPixmap>& image, Trailing trailing,
          QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    // Sets the hover state as the pointer would.
    void setHovering(bool hovering);
    // Builds the trailing view again, for a state it reads that changed while the hover did not.
    void refreshTrailing() { rebuildTrailing(); }
    Leading leading() const { return m_leading; }
    QWidget* leadingWidget() const { return m_leadingWidget; }
    QWidget* trailingWidget() const { return m_trailingWidget; }
    KitText* titleText() const { return m_title; }
    KitText* subtitleText() const { return m_subtitle; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildTrailing();

    Leading m_leading = Leading::none;
    QWidget* m_leadingWidget = nullptr;
    KitText* m_title = nullptr;
    KitText* m_subtitle = nullptr;
    Trailing m_trailingBuilder;
    QPointer<QWidget> m_trailingWidget;
    QHBoxLayout* m_layout = nullptr;
    bool m_hovering = false;
};

} // namespace talvorn
