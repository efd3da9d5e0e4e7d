#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace talvorn {

// The content of the "acknowledgements" window: the third-party notices that ship inside the
// application, in a scrolling, selectable text whose web addresses open in the browser, with a Close
// button. The notices are read when the view is first shown, never cached across windows; a missing
// or unreadable file shows one sentence instead.
class AcknowledgementsView final : public QWidget {
    Q_OBJECT

public:
    // The notices bundled with the application.
    static QString bundledNoticesPath();
    static QString unavailableText();

    explicit AcknowledgementsView(QWidget* parent = nullptr);
    // Reads the notices from `noticesPath` instead of the bundled resource.
    explicit AcknowledgementsView(QString noticesPath, QWidget* parent = nullptr);

    // What the view shows; empty until it was first shown.
    QString text() const;

    // The notices as UTF-8 text, or the unavailable sentence when the file is missing or not UTF-8.
    static QString readNotices(const QString& path);
    // The notices as the view's rich text: escaped, line breaks kept, every http(s) address a link.
    static QString linkedHtml(const QString& notices);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_noticesPath;
    QTextBrowser* m_text;
    bool m_loaded = false;
};

} // namespace talvorn
