#pragma once

#include <QWidget>

namespace talvorn {

class KitText;

// The clipboard page's header while history is off: a card with an illustration of sample clipboard
// items on a violet backdrop, the sentence that says what history would do, and its action.
class ClipboardHistoryOffCard final : public QWidget {
public:
    // The illustration's items: symbol and text.
    static QList<std::pair<QString, QString>> sampleItems();

    ClipboardHistoryOffCard(const QString& text, QWidget* action, QWidget* parent = nullptr);

    KitText& textView() const { return *m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitText* m_text;
};

} // namespace talvorn
