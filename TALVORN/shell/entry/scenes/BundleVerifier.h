#pragma once

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

struct BundleMismatch {
    QString message;
};

// Checks that a copied application folder is exactly its source: the same names, the same kind of
// item under each name, the same permission bits and symbolic-link targets, and for every file the
// same SHA-256 digest. This is what stands in for a code-signature check of the copy.
class BundleVerifier final {
public:
    static std::expected<void, BundleMismatch> compare(const QString& source, const QString& copy);

    // The file's SHA-256 digest, or nothing when it cannot be read or libcrypto cannot be opened.
    static std::optional<QByteArray> sha256(const QString& path);
};

} // namespace talvorn
