// The start up to the login dialog on ten years of history (1,000,000
// receipts, about 434 MB) beside a new database, in the same run: each read
// from the disk (cold) and from the page cache (warm). Cold without root:
// before each cold run the database file's pages are dropped from the page
// cache with posix_fadvise(POSIX_FADV_DONTNEED), which drops pages that are
// not dirty (the file is synced first); what stays resident is printed.
// Beside it the start as it was, with SQLite's check of the whole file
// before the login dialog (now made in the background after the login).
// Long the first time (the large file is built once into the user's cache
// folder, MTRFEE_BENCH_CACHE or ~/.cache/mtrfee-bench, and reused): runs only
// when named, "startup-1m".
#include "benchcommon.h"
#include "benchdb.h"

#include "app/orderform.h"
#include "app/startup.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "data/databasefile.h"
#include "data/demodm.h"
#include "login/formdl.h"
#include "settings/global.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Silent : Dialogs::Handler
{
    bool show(const Dialogs::Shown &) override { return true; }
};

QString cacheFolder()
{
    const QString set = qEnvironmentVariable("MTRFEE_BENCH_CACHE");
    return (set.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                + QStringLiteral("/mtrfee-bench")
                          : set)
        + QStringLiteral("/history-1m");
}

// The folder of the 1,000,000-row database, built when it is not there yet.
QString largeFolder()
{
    const QString folder = cacheFolder();
    const QString file = folder + QLatin1Char('/') + TDemoDM::kDatabaseFileName;
    if (QFileInfo(file).size() > 0)
        return folder;
    QDir().mkpath(folder);
    QElapsedTimer t;
    t.start();
    {
        BenchDatabase b;
        b.seedHistory(1000000);
        b.dm().close();
        const QString part = file + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(b.dir() + QLatin1Char('/') + TDemoDM::kDatabaseFileName, part) || !QFile::rename(part, file))
            std::fprintf(stderr, "bench: cannot keep the large database in %s\n", qPrintable(folder));
    }
    std::fprintf(stderr, "bench: built %s in %.1f s\n", qPrintable(file), t.elapsed() / 1000.0);
    return folder;
}

// How much of the file is in the page cache, in KB.
double residentKb(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    double kb = -1;
    if (size > 0) {
        void *map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            std::vector<unsigned char> in((size_t(size) + page - 1) / page);
            if (::mincore(map, size_t(size), in.data()) == 0) {
                size_t resident = 0;
                for (unsigned char c : in)
                    resident += c & 1;
                kb = double(resident) * double(page) / 1024.0;
            }
            ::munmap(map, size_t(size));
        }
    }
    ::close(fd);
    return kb;
}

// Drops the file's pages from the page cache (no root needed for clean pages).
void dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Settings, data module, main window and dialogs created, the login dialog
// opening the database (and checking the number mark, as the program does)
// and listing the codes, shown: what the clerk waits for before typing.
void toLoginDialog(const QString &folder)
{
    AppPaths::setProgramDir(folder);
    TGlobal global(folder + QStringLiteral("/mtrfee.ini"));
    TDemoDM dm;
    TOrderForm window;
    TFormdl login(&window);
    login.onDatabaseOpened = [] { Startup::checkNumberMark(); };
    login.show();
    QApplication::processEvents();
    if (!login.isVisible() || !dm.isOpen())
        std::fprintf(stderr, "bench: login dialog not shown: %s\n", qPrintable(dm.lastOpenError()));
}

const Bench::Register startup1m(
    QStringLiteral("startup-1m"),
    [] {
        Silent silent;
        Dialogs::setHandler(&silent);
        const QString large = largeFolder();
        const QString largeFile = large + QLatin1Char('/') + TDemoDM::kDatabaseFileName;
        QTemporaryDir small;
        {
            // A new database, as the first start makes it.
            AppPaths::setProgramDir(small.path());
            TDemoDM dm;
            dm.open();
        }
        const QString smallFile = small.path() + QLatin1Char('/') + TDemoDM::kDatabaseFileName;
        std::printf("startup-1m: %s, %.1f MB; new database %.1f MB\n", qPrintable(largeFile),
                    QFileInfo(largeFile).size() / 1048576.0, QFileInfo(smallFile).size() / 1048576.0);
        dropFromCache(largeFile);
        std::printf("startup-1m: cold runs drop the file's pages with posix_fadvise(POSIX_FADV_DONTNEED) before "
                    "each run; resident after a drop: %.0f KB\n",
                    residentKb(largeFile));
        std::fflush(stdout);

        const int reps = 5;
        for (const auto &[name, folder, file] :
             {std::tuple{QStringLiteral("startup-1m-login-dialog"), large, largeFile},
              std::tuple{QStringLiteral("startup-small-login-dialog"), QString(small.path()), smallFile}}) {
            Bench::report(name + QStringLiteral("-cold"),
                          Bench::medianMs(reps, [&] { toLoginDialog(folder); }, [&] { dropFromCache(file); }));
            toLoginDialog(folder);
            Bench::report(name + QStringLiteral("-warm"), Bench::medianMs(reps, [&] { toLoginDialog(folder); }));
        }
        dropFromCache(largeFile);
        toLoginDialog(large);
        std::printf("startup-1m: resident after one login dialog from the disk: %.0f KB\n", residentKb(largeFile));
        // The start as it was: the whole file read by SQLite's quick_check
        // before the login dialog (the same check, on a connection of its
        // own here).
        auto oldStart = [&] {
            DatabaseFile::fullCheck(largeFile);
            toLoginDialog(large);
        };
        Bench::report(QStringLiteral("startup-1m-login-dialog-with-whole-file-check-cold"),
                      Bench::medianMs(3, oldStart, [&] { dropFromCache(largeFile); }));
        Bench::report(QStringLiteral("startup-1m-login-dialog-with-whole-file-check-warm"), Bench::medianMs(3, oldStart));
        Dialogs::setHandler(nullptr);
    },
    true);

} // namespace
