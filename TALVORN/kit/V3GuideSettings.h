#pragma once

#include <QObject>
#include <QString>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// The three stored page lists behind the guides of the page scaffold, read and written through the
// defaults facility as plain comma-joined strings. An absent key, or one holding another kind of value,
// reads as the empty list; such a value is kept under the key's ".recovery" name before it is first
// overwritten. Main thread only.
class V3GuideSettings final : public QObject {
    Q_OBJECT
public:
    static inline const QString seenPagesKey = QStringLiteral("talvorn.seenPages");
    static inline const QString hiddenGuidesKey = QStringLiteral("talvorn.hiddenGuides");
    static inline const QString shownGuidesKey = QStringLiteral("talvorn.shownGuides");

    explicit V3GuideSettings(platform::Defaults& defaults, QObject* parent = nullptr);

    QString seenPages() const;
    QString hiddenGuides() const;
    QString shownGuides() const;

    // Hidden list first, then shown list, then the seen list: a page the user has left shows its
    // guides collapsed unless the user chose to show them.
    bool isGuideHidden(const QString& pageID) const;
    // What the guide button does: moves the page between the hidden and the shown list.
    void toggleGuides(const QString& pageID);
    // What leaving a page does.
    void markSeen(const QString& pageID);

Q_SIGNALS:
    // After any of the three lists was written through this object.
    void changed();

private:
    QString read(const QString& key) const;
    void write(const QString& key, const QString& value);

    platform::Defaults& m_defaults;
};

} // namespace talvorn
