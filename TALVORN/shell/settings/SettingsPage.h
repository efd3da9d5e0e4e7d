#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace talvorn {

// The scrolling column every settings screen lays its groups out in: 24 points of padding on every
// edge and between groups, at most 760 points wide padding included, centred in the width it is given
// and shrinking with it below that, on the window-background colour. Main thread only.
class SettingsPage final : public QWidget {
public:
    static constexpr int maximumColumnWidth = 760;
    static constexpr int padding = 24;
    static constexpr int spacing = 24;

    explicit SettingsPage(QWidget* parent = nullptr);

    // Appends a group (or any block) to the column; the page takes it over.
    void addContent(QWidget* content);

    QScrollArea* scrollArea() const { return m_scroll; }
    // The padded column; its geometry is in the scrolled canvas.
    QWidget* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_canvas;
    QWidget* m_column;
    QVBoxLayout* m_rows;
};

} // namespace talvorn
