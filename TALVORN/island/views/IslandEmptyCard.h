#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace talvorn {

class IslandButton;

// The open island's placeholder where a page has nothing to show, or waits for a setting: a symbol,
// the explanation (wrapped, never cut) and, when given, a button that does `action`.
class IslandEmptyCard final : public QWidget {
public:
    static constexpr int height = 104;
    IslandEmptyCard(QString symbol, QString text, std::optional<QString> button = std::nullopt,
                    std::function<void()> action = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Null without a button.
    IslandButton* button() const { return m_button; }
    void setButtonVisible(bool visible);

    QSize sizeHint() const override { return {400, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_symbol;
    QString m_text;
    IslandButton* m_button = nullptr;
};

} // namespace talvorn
