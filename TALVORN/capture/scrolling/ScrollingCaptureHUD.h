#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace talvorn {

class ScrollingCapture;

// The bar of a running scrolling screenshot: what it has so far, what to do, and Scroll for Me,
// Cancel and Done. Follows the capture's published state; holds none of its own.
class ScrollingCaptureHUD final : public QWidget {
    Q_OBJECT

public:
    explicit ScrollingCaptureHUD(ScrollingCapture& session, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* noteLabel() const { return m_note; }
    QPushButton* automaticButton() const { return m_automatic; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* doneButton() const { return m_done; }

private:
    void refresh();

    QPointer<ScrollingCapture> m_session;
    QLabel* m_title;
    QLabel* m_note;
    QPushButton* m_automatic;
    QPushButton* m_cancel;
    QPushButton* m_done;
};

} // namespace talvorn
