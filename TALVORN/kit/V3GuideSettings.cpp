/*
 * Keeps per-page guide visibility in three id lists held in the defaults store. Nothing is cached
 * here: each query reads the store again, and the two changing methods read, compute, write and
 * then signal. The write path saves a value of another type before replacing it.
 */
#include "TALVORN/kit/V3GuideSettings.h"

#include "TALVORN/kit/GuideLists.h"
#include "platform/defaults/Defaults.h"

namespace talvorn {

V3GuideSettings::V3GuideSettings(platform::Defaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {}

QString V3GuideSettings::seenPages() const {
    return read(seenPagesKey);
}

QString V3GuideSettings::hiddenGuides() const {
    return read(hiddenGuidesKey);
}

QString V3GuideSettings::shownGuides() const {
    return read(shownGuidesKey);
}

bool V3GuideSettings::isGuideHidden(const QString& pageID) const {
    if (idListContains(hiddenGuides(), pageID))
        return true;
    if (idListContains(shownGuides(), pageID))
        return false;
    return idListContains(seenPages(), pageID);
}

void V3GuideSettings::toggleGuides(const QString& pageID) {
    // The inputs are read before either write, so both new lists come from the same state.
    const GuideListsResult lists = guideLists(pageID, isGuideHidden(pageID), hiddenGuides(), shownGuides());
    write(hiddenGuidesKey, lists.hidden);
    write(shownGuidesKey, lists.shown);
    emit changed();
}

void V3GuideSettings::markSeen(const QString& pageID) {
    const QString seen = seenPages();
    const QString next = idListAdding(seen, pageID);
    // An unchanged list is still written when the key holds no string, which gives it one.
    if (next == seen && m_defaults.string(seenPagesKey))
        return;
    write(seenPagesKey, next);
    emit changed();
}

QString V3GuideSettings::read(const QString& key) const {
    return m_defaults.string(key).value_or(QString());
}

void V3GuideSettings::write(const QString& key, const QString& value) {
    const std::optional<QVariant> stored = m_defaults.value(key);
    if (stored && !m_defaults.string(key)) {
        const QString recoveryKey = key + QStringLiteral(".recovery");
        // The first recovered value stays; a later one doesn't replace it.
        if (!m_defaults.value(recoveryKey))
            m_defaults.setValue(recoveryKey, *stored);
    }
    m_defaults.setValue(key, value);
}

} // namespace talvorn
