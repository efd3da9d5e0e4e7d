#pragma once

#include <QLineEdit>

namespace talvorn {

// The kit's one-line text field: the text in 13-point type on KitBezel, 28 points high, 8 points of
// padding at each end, the accent ring while it has the focus. The placeholder says what to type; the
// accessible name says what the field is for.
class KitTextField final : public QLineEdit {
public:
    static constexpr int controlHeight = 28;
    static constexpr qreal cornerRadius = 6;
    static constexpr int padding = 8;

    explicit KitTextField(const QString& accessibleName, const QString& placeholder = {},
                          QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followAppearance();
};

} // namespace talvorn
