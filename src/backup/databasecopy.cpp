/*
 * File-level helpers for backup and restore: a copy readable only by its owner and flushed to
 * disk, a folder created for the owner only, a soundness check handed to DatabaseFile::isSound,
 * and a test of whether two paths are the same entry.
 */
#include "backup/databasecopy.h"

#include "data/databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseCopy {

bool copyFile(const QString &source, const QString &dest, QString *why)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    // Copies of the database hold every password and receipt: nobody but
    // the owner reads them, also when dest existed before with wider rights.
    QFile out(dest);
    // The permissions given to open apply only when the file is created. fchmod then narrows a
    // file that already existed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *why = out.errorString();
        return false;
    }
    if (::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QByteArray buffer;
    while (!in.atEnd()) {
        // Reads in blocks of 1 MiB (1 << 20 = 1048576 bytes), so a large database is never held in
        // memory whole.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError) {
            *why = in.errorString();
            return false;
        }
        if (out.write(buffer) != buffer.size()) {
            *why = out.errorString();
            return false;
        }
    }
    // flush hands Qt's buffer to the system; fsync makes the system write it to the disk before
    // the copy counts as done.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        *why = out.errorString();
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *why = out.errorString();
        return false;
    }
    return true;
}

bool isSoundDatabase(const QString &path, QString *why)
{
    return DatabaseFile::isSound(path, why);
}

bool makeOwnFolder(const QString &path)
{
    // Creates only the last level. A path that exists as a plain file is left alone, and isDir
    // then returns false.
    if (!QFileInfo(path).exists())
        QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(path).isDir();
}

bool sameEntry(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so two missing paths never count
    // as the same.
    return !ca.isEmpty() && ca == cb;
}

} // namespace DatabaseCopy
