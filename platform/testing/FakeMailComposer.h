#pragma once

#include "platform/files/MailComposer.h"

#include <optional>

namespace talvorn::platform {

// Records each message asked for and answers at once: taken, or with `refusal` when set.
class FakeMailComposer final : public MailComposer {
public:
    struct Message {
        QStringList files;
        QList<QUrl> links;
    };

    void compose(const QStringList& files, const QList<QUrl>& links, Done done) override {
        messages.push_back({files, links});
        if (refusal)
            done(std::unexpected(PlatformError{*refusal}));
        else
            done({});
    }

    QList<Message> messages;
    std::optional<QString> refusal;
};

} // namespace talvorn::platform
