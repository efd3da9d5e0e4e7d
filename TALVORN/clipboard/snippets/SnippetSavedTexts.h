#pragma once

#include "TALVORN/vocabulary/SavedTexts.h"

namespace talvorn {

namespace platform {
class Pasteboard;
} // namespace platform

class SnippetLibrary;

// The snippet library as the saved texts other tools show: its texts, copied onto `pasteboard` with
// their date and time filled in, its requests and its typing shortcuts. Borrows both, which outlive
// it. Main thread.
class SnippetSavedTexts final : public SavedTexts {
    Q_OBJECT

public:
    SnippetSavedTexts(SnippetLibrary& library, platform::Pasteboard& pasteboard, QObject* parent = nullptr);

    QList<Text> texts() const override;
    bool copy(const Text& text) override;
    void request(const QUuid& id) override;
    bool typingShortcutsOn() const override;
    bool typesAfterSpace() const override;
    TypingStatus typingStatus() const override;
    void setTypingShortcutsOn(bool on) override;
    void setTypesAfterSpace(bool afterSpace) override;
    void checkTypingAgain() override;

private:
    SnippetLibrary& m_library;
    platform::Pasteboard& m_pasteboard;
};

} // namespace talvorn
