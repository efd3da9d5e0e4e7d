#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

namespace talvorn {

class ClipboardJsonWriter;

// Each record's saved text as the library last encoded it. Every copy saves the whole library, and
// encoding a thousand unchanged records again cost most of a commit: with this, a library that gained
// or lost a few records encodes only those. A text is reused only for a record equal to the one it
// was written for, so the saved text is always what encoding the record now writes. One owner at a
// time (the controller, on the main thread).
class ClipboardRecordTexts final {
public:
    // Appends the record's text, written now unless an equal record was written before.
    void write(ClipboardJsonWriter& out, const ClipboardEntry& entry);
    // Forgets the texts of records not written since the last call: records gone from the library.
    void forgetUnwritten();
    qsizetype size() const { return m_texts.size(); }

private:
    struct Text {
        ClipboardEntry entry;
        QByteArray text;
        bool written = false;
    };
    QHash<QUuid, Text> m_texts;
};

} // namespace talvorn
