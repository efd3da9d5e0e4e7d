#include "TALVORN/extras/wallpapers/WallpaperPictures.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

// An open folder, closed with its listing.
class Folder {
public:
    Folder(int parent, const QByteArray& name)
        : m_fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~Folder() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return m_fd; }

    // The names directly inside, hidden ones left out; empty when the folder can't be read.
    QList<QByteArray> names() const {
        QList<QByteArray> found;
        if (m_fd < 0)
            return found;
        const int listing = ::dup(m_fd);
        if (listing < 0)
            return found;
        DIR* dir = ::fdopendir(listing);
        if (!dir) {
            ::close(listing);
            return found;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (!name.startsWith('.'))
                found.append(name);
        }
        ::closedir(dir);
        return found;
    }

private:
    int m_fd;
};

enum class Kind { picture, folder, other };

class Walk {
public:
    explicit Walk(QStringList& out) : m_out(out) {}

    // The pictures directly in the folder, then those in its subfolders.
    void collection(const QString& path) {
        // The collection's own folder may be reached through a link; nothing below it is.
        const QByteArray top = QFile::encodeName(QDir::cleanPath(path));
        const int base = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base < 0)
            return;
        {
            Folder root(base, QByteArrayLiteral("."));
            ::close(base);
            QList<std::pair<QByteArray, QString>> subfolders;
            for (const QByteArray& name : root.names()) {
                const QString full = QDir(path).filePath(QFile::decodeName(name));
                const Kind kind = kindOf(root.fd(), name);
                if (kind == Kind::picture && keep(full))
                    return;
                if (kind == Kind::folder)
                    subfolders.append({name, full});
            }
            for (const auto& [name, full] : subfolders) {
                Folder sub(root.fd(), name);
                if (level(sub, full))
                    return;
                // A wallpaper package keeps its sizes in contents/images: that is the package's level.
                Folder contents(sub.fd(), QByteArrayLiteral("contents"));
                Folder images(contents.fd(), QByteArrayLiteral("images"));
                if (images.fd() >= 0 && level(images, full + QStringLiteral("/contents/images")))
                    return;
            }
        }
    }

private:
    // The pictures directly in `folder`; true once the share is reached.
    bool level(const Folder& folder, const QString& path) {
        for (const QByteArray& name : folder.names())
            if (kindOf(folder.fd(), name) == Kind::picture && keep(QDir(path).filePath(QFile::decodeName(name))))
                return true;
        return false;
    }

    // Adds a picture; true once the list is full, which ends this folder's walk.
    bool keep(const QString& path) {
        m_out.append(path);
        return m_out.size() >= wallpaperPictureLimit;
    }

    Kind kindOf(int folder, const QByteArray& name) const {
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::other;
        if (S_ISDIR(status.st_mode))
            return Kind::folder;
        if (!S_ISREG(status.st_mode))
            return Kind::other;
        const QMimeType type = m_types.mimeTypeForFile(QFile::decodeName(name), QMimeDatabase::MatchExtension);
        return type.name().startsWith(QLatin1String("image/")) ? Kind::picture : Kind::other;
    }

    QStringList& m_out;
    QMimeDatabase m_types;
};

} // namespace

namespace {

// Names compared as a file manager lists them: runs of digits by their value, the rest by the
// locale's collation with case ignored. Done here because the collator's own numeric mode is not
// there in every locale (the plain C one has none).
int compareNames(const QString& a, const QString& b, const QCollator& collator) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = a[i].isDigit();
        const bool digitsB = b[j].isDigit();
        qsizetype endA = i;
        while (endA < a.size() && a[endA].isDigit() == digitsA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && b[endB].isDigit() == digitsB)
            ++endB;
        int order = 0;
        if (digitsA && digitsB) {
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.mid(1);
            order = runA.size() != runB.size() ? (runA.size() < runB.size() ? -1 : 1) : runA.compare(runB);
        } else {
            order = collator.compare(QStringView(a).mid(i, endA - i), QStringView(b).mid(j, endB - j));
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

void sortWallpaperPictures(QStringList& paths) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(paths, [&collator](const QString& a, const QString& b) {
        const qsizetype depthA = a.count(u'/');
        const qsizetype depthB = b.count(u'/');
        if (depthA != depthB)
            return depthA < depthB;
        return compareNames(a.section(u'/', -1), b.section(u'/', -1), collator) < 0;
    });
}

QStringList findWallpaperPictures(const QStringList& folders) {
    QStringList found;
    // Once the list is full, each further folder still gives its first picture.
    for (const QString& folder : folders)
        Walk(found).collection(folder);
    sortWallpaperPictures(found);
    return found;
}

} // namespace talvorn
