#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace talvorn {

// The short "Press Ctrl+Q again to quit …" text near the bottom of the screen the pointer is on,
// after a guard kept a first press back. It never takes the focus, lets clicks through and goes
// 1.4 s after the newest hint.
class QuitHintPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int hideAfterMs = 1400;

    QuitHintPanel();

    void show(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QTimer m_hiding;
};

} // namespace talvorn
