#pragma once

#include <QAbstractButton>

namespace talvorn {

// One chip of the layout palette: its symbol followed by its text on a capsule, tinted with the
// accent colour while the pointer is on it.
class WindowPaletteChip final : public QAbstractButton {
    Q_OBJECT
public:
    WindowPaletteChip(const QString& text, const QString& symbol, const QString& accessibleLabel,
                      QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isHoverTinted() const { return m_tinted; }
    void setHoverTinted(bool tinted);

    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    bool m_tinted = false;
};

} // namespace talvorn
