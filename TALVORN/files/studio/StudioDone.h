#pragma once

#include <QWidget>

#include <functional>

namespace talvorn {

class KitBorderedButton;
class KitText;

// The done card of a studio page: a check mark and the title, the new item's name, a button that shows
// it in the file manager (when the page can), and an optional extra view.
class StudioDone final : public QWidget {
public:
    explicit StudioDone(std::function<void(const QString& path)> reveal, QWidget* parent = nullptr);

    void setDone(const QString& title, const QString& path);
    // Several new items: each named (the first three, then how many more), the first one shown.
    void setDone(const QString& title, const QStringList& paths);
    // Another action on the new item beside "Show in File Manager" (such as "Add to Shelf…").
    void addAction(QWidget* action);
    QString title() const;
    QString itemName() const;

private:
    std::function<void(const QString&)> m_reveal;
    QString m_path;
    KitText* m_title = nullptr;
    KitText* m_name = nullptr;
    KitBorderedButton* m_show = nullptr;
};

} // namespace talvorn
