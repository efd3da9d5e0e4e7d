#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QWidget>

namespace talvorn {

class KitText;

// A small card for one reading: a label with its symbol, the value large, and a sentence that
// explains it, wrapping onto as many lines as it needs, on a faint wash of `color`. Texts are shown as
// given. Fills the width it is offered.
class TalvornMetric final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int padding = 16;
    static constexpr qreal cornerRadius = 12;
    static constexpr qreal fillOpacity = 0.07;

    TalvornMetric(const QString& title, const QString& value, const QString& detail, const QString& symbol,
                  const AdaptiveColor& color, QWidget* parent = nullptr);

    KitText* title() const { return m_title; }
    KitText* value() const { return m_value; }
    KitText* detail() const { return m_detail; }
    const AdaptiveColor& color() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    AdaptiveColor m_color;
    KitText* m_title;
    KitText* m_value;
    KitText* m_detail;
};

} // namespace talvorn
