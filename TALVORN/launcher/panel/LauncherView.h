#pragma once

#include "TALVORN/launcher/search/LauncherRecords.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;

namespace talvorn {

class LauncherController;
class LauncherContent;

// The launcher panel's content: the search bar and under it the selected row's actions, the home list
// (categories and suggestions), the results with their key hints, or why nothing is listed. It draws
// the controller's state and turns clicks and typing into its calls; the keys go to the controller
// first. Its height follows what it shows and is reported to the panel. Main thread.
class LauncherView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 740;

    explicit LauncherView(LauncherController& launcher, QWidget* parent = nullptr);

    // "Search", "Search Files", "Search Firefox".
    static QString placeholder(const std::optional<LauncherCategory>& mode, const std::optional<LauncherResult>& inApp);
    // What is drawn after the typed text: "  =  14" after a sum, " · Firefox" after "fir".
    static std::optional<QString> inlineHint(const QString& query, const std::optional<LauncherResult>& inApp,
                                             const QList<LauncherResult>& results);
    static QString groupTitle(LauncherSection section);
    static bool showsHeader(const QList<LauncherResult>& results, qsizetype index);
    // The height of the scrolling list, at most 452.
    static qreal listHeight(const QList<LauncherResult>& results);
    static QString categoryLabel(LauncherCategory category);
    static QString categorySymbol(LauncherCategory category);

    QLineEdit* searchField() const { return m_field; }

signals:
    // The height the view needs changed; the panel grows or shrinks downward.
    void heightChanged(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    LauncherController& m_launcher;
    QWidget* m_bar = nullptr;
    QLabel* m_modeChip = nullptr;
    QLabel* m_appChip = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_firstIcon = nullptr;
    LauncherContent* m_content = nullptr;
    int m_reportedHeight = 0;
};

} // namespace talvorn
