#pragma once

#include <QString>

namespace talvorn {

// Why a private store's file or folder could not be read or written. The stores built on one word
// the failure in their own sentences by its kind; `message` is the sentence for everyone else.
struct PrivateStoreError {
    enum class Kind {
        // The folder or a file breaks the private rule, or the system refused a step.
        storage,
        // A file that cannot be taken for saved data: larger than the store accepts, or its status
        // unreadable.
        unreadable,
        // The file or folder is not the one the caller knew, or another writer holds the lock.
        changed,
        // The bytes to save are larger than the store accepts.
        full,
        // The new file was committed but its status was not readable afterwards: reload first.
        identityUnavailable,
        cancelled,
        // The system's own failure, carried with its own sentence.
        passedOn,
    };

    Kind kind = Kind::storage;
    QString message;

    static PrivateStoreError of(Kind kind);
    static PrivateStoreError passedOn(const QString& message);

    friend bool operator==(const PrivateStoreError&, const PrivateStoreError&) = default;
};

} // namespace talvorn
