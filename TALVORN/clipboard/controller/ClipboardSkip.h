#pragma once

#include <QString>

namespace talvorn {

// Why a copy was not taken into history, said to the user in one sentence: which kind of skip, and
// the application or type it concerns.
struct ClipboardSkip {
    enum class Kind {
        // The copy's application is on the list of applications history leaves out.
        excluded,
        // Some applications are left out and this copy's application cannot be told: never kept on a
        // guess.
        unidentified,
        // The application marked the copy secret or passing (a password, a generated or restored copy).
        markedPrivate,
        // The copy came over from another device.
        remote,
        // Nothing on the clipboard.
        empty,
        // Offered only in types history does not keep, or in a kind the options leave out.
        unsupported,
        // The clipboard's owner did not answer in time.
        unanswered,
        // Made by a copier for others (xclip, xsel) that nothing ties to what ran it, or by a program
        // nothing names, while an excluded application (`cause`) may copy that way.
        untraced,
        // Larger than history keeps a copy of its kind (`detail`: the limit, as said to the user).
        tooLarge,
    };

    Kind kind = Kind::empty;
    // The application's name (excluded, untraced: the copier's, empty when nothing names it), the type
    // or kind (unsupported), the limit (tooLarge); empty where none applies.
    QString detail;
    // The excluded application that keeps an untraced copy out.
    QString cause = {};

    static ClipboardSkip of(Kind kind, QString detail = {}) { return ClipboardSkip{kind, std::move(detail)}; }
    QString sentence() const;

    friend bool operator==(const ClipboardSkip&, const ClipboardSkip&) = default;
};

} // namespace talvorn
