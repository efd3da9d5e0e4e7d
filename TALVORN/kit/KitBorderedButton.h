#pragma once

#include <QAbstractButton>
#include <functional>

namespace talvorn {

// The kit's bordered push button: a one-line title centred in KitBezel, as wide as its title needs
// (never cut). Prominent: filled with the accent colour, white text, no border. Regular: 28 points high, 13-point text, 12 points of padding at each end; small: 22
// points high, 11-point text, 8 points of padding. Named by its title for assistive technologies;
// Tab, Space and Return work it. Emits clicked(). An accessory (key caps, say) may follow the title
// inside the bezel, 8 points after it, centred vertically; it takes no clicks of its own.
class KitBorderedButton final : public QAbstractButton {
public:
    enum class Size {
        regular,
        small,
    };

    explicit KitBorderedButton(const QString& title, Size size = Size::regular, QWidget* parent = nullptr);
    // A button that calls `action` when clicked, for as long as `context` lives.
    static KitBorderedButton* acting(const QString& title, QObject* context, std::function<void()> action,
                                     Size size = Size::regular);

    // Renames the button for assistive technologies too (setButtonTitle). Hides QAbstractButton's,
    // which is not virtual; through a pointer to the base class the name stays as it was.
    void setText(const QString& text);

    Size controlSize() const { return m_size; }
    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    static constexpr int accessorySpacing = 8;

    int horizontalPadding() const;
    // Takes ownership; null removes the one there. The button grows by the accessory's width.
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return m_accessory; }
    qreal cornerRadius() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeAccessory();
    QSize accessorySize() const;
    qreal titleWidth() const;

    Size m_size;
    bool m_prominent = false;
    QWidget* m_accessory = nullptr;
};

} // namespace talvorn
