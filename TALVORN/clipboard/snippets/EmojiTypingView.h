#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace talvorn {

class EmojiTypingModel;

// The suggestion list: one row per match (the emoji, its name), the selected row highlighted, and a
// one-line key hint. A click on a row hands its index to `pick`.
class EmojiTypingView final : public QWidget {
    Q_OBJECT

public:
    EmojiTypingView(EmojiTypingModel& model, std::function<void(int index)> pick, QWidget* parent = nullptr);

    static constexpr const char* hint = "↑↓ choose · Return puts it in · Esc closes";
    static constexpr int rowWidth = 240;

private:
    void rebuild();
    void paintEvent(QPaintEvent* event) override;

    EmojiTypingModel& m_model;
    std::function<void(int)> m_pick;
    QVBoxLayout* m_rows;
};

} // namespace talvorn
