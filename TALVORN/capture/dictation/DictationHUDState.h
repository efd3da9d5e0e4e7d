#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace talvorn {

// What the dictation overlay shows: the level bars (14, oldest first), the title, the hint and a
// closing note that replaces them. Main thread.
class DictationHUDState final : public QObject {
    Q_OBJECT

public:
    static constexpr int barCount = 14;

    explicit DictationHUDState(QObject* parent = nullptr);

    const QList<double>& levels() const { return m_levels; }
    const QString& title() const { return m_title; }
    const QString& hint() const { return m_hint; }
    const std::optional<QString>& note() const { return m_note; }

    // The bars scroll left by one and the newest shows `level`, held within 0.08…1.
    void pushLevel(double level);
    void setTitle(const QString& title);
    void setHint(const QString& hint);
    void setNote(std::optional<QString> note);

signals:
    void changed();

private:
    QList<double> m_levels;
    QString m_title = QStringLiteral("Listening");
    QString m_hint;
    std::optional<QString> m_note;
};

} // namespace talvorn
