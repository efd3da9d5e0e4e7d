#pragma once

#include "platform/files/MailComposer.h"

#include <QString>

namespace talvorn::platform {

// The Email interface of the desktop portal (org.freedesktop.portal.Email), which hands the message
// to the user's mail program. Files go as descriptors, so the mail program reads only what was given.
class MailComposerPortal final : public MailComposer {
public:
    // `busAddress` empty: the session bus.
    explicit MailComposerPortal(QString busAddress = {});
    ~MailComposerPortal() override;

    void compose(const QStringList& files, const QList<QUrl>& links, Done done) override;

private:
    QString m_busAddress;
    QString m_connectionName;
};

} // namespace talvorn::platform
