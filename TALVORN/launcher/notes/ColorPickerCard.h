#pragma once

#include "TALVORN/launcher/notes/ColorPicker.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitLinkButton;
class KitPicker;
class KitText;

// One recent colour on the card: a 28-point rounded square of the colour, a checkmark while it is the
// one just copied, and a menu that copies it in any format.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(const PickedColor& color, QWidget* parent = nullptr);
    const PickedColor& color() const { return m_color; }
    void setChecked(bool shown);
    bool showsCheckmark() const { return m_checkmark; }
    QSize sizeHint() const override { return {28, 28}; }

Q_SIGNALS:
    void copyRequested(ColorFormat format);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PickedColor m_color;
    bool m_checkmark = false;
};

// The colour picker's card on the Capture page: "Pick a Color", the format it copies as, the Pick
// button, and the recent colours with Clear. Follows the controller in place. Main thread.
class ColorPickerCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int copiedMilliseconds = 1200;

    // `colors` must outlive the card.
    explicit ColorPickerCard(ColorPickerController& colors, QWidget* parent = nullptr);

    QString description() const;
    KitBorderedButton* pickButton() const { return m_pick; }
    KitPicker* formatPicker() const { return m_formats; }
    KitLinkButton* clearButton() const { return m_clear; }
    QList<ColorSwatch*> swatches() const;
    // The swatch that shows the copied checkmark, if any.
    std::optional<QUuid> copied() const { return m_copied; }
    bool showsHistory() const;

private:
    void refreshHeader();
    void rebuildHistory();
    void setCopied(std::optional<QUuid> id);

    ColorPickerController& m_colors;
    KitText* m_description = nullptr;
    KitPicker* m_formats = nullptr;
    KitBorderedButton* m_pick = nullptr;
    QWidget* m_historyRow = nullptr;
    QHBoxLayout* m_swatchLayout = nullptr;
    KitLinkButton* m_clear = nullptr;
    std::optional<QUuid> m_copied;
    QTimer m_copiedTimer;
};

} // namespace talvorn
