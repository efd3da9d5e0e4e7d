#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace talvorn {

// A tile of the quick row: a tinted symbol over a short title on a faint rounded square that
// brightens under the pointer, growing a little there while it can be pressed; faded while it cannot.
class IslandQuickButton final : public QAbstractButton {
public:
    static constexpr int height = 50;
    IslandQuickButton(QString title, QString symbol, QColor tint, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    double scale() const;
    QSize sizeHint() const override { return {80, height}; }
    QSize minimumSizeHint() const override { return {40, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_symbol;
    QColor m_tint;
    bool m_hovering = false;
    QVariantAnimation m_bounce;
};

// The Now tab's five quick buttons, sharing the row equally: a screenshot, a recording, text from the
// screen (not while a reading runs), the island's Shelf tab, and the window tools' page. Every one but
// Shelf closes the island first, so what it brings up is not under it.
class IslandQuickRow final : public QWidget {
public:
    struct Actions {
        std::function<void()> screenshot = {};
        std::function<void()> record = {};
        std::function<void()> copyText = {};
        std::function<void()> shelf = {};
        std::function<void()> windows = {};
    };
    enum class Button { screenshot, record, copyText, shelf, windows };

    explicit IslandQuickRow(Actions actions, QWidget* parent = nullptr);
    // Text recognition is busy: "Copy Text" waits.
    void setTextBusy(bool busy);
    IslandQuickButton& button(Button which) const { return *m_buttons[int(which)]; }

private:
    IslandQuickButton* m_buttons[5];
};

} // namespace talvorn
