/*
 * Checks SQLite database files for soundness on connections of their own, and records the results.
 * headerSound reads only the fixed 100-byte header and the file size. isSound runs integrity_check
 * and looks for the program's tables. runCheck runs quick_check, and fullCheck and BackgroundCheck
 * both use it. BackgroundCheck runs it on a low-priority thread that the static
 * writerStarts/writerEnded pair coordinates through g_mutex, g_writers and g_reading: an opening
 * transaction interrupts every worker in g_reading, and each worker waits until no transaction is
 * open before it reads again.
 */
#include "data/databasefile.h"

#include "data/dberror.h"
#include "data/demodm.h"
#include "data/eventlog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <functional>
#include <mutex>

namespace DatabaseFile {

bool isSound(const QString &path, QString *why)
{
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("文件 %1 不存在。").arg(path);
        return false;
    }
    // A fixed connection name, so two isSound calls running at once on different threads would
    // clash.
    static const QString kName = QStringLiteral("mtrfee_copy_check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *why = DbError::describe(db.lastError());
        } else {
            QSqlQuery q(db);
            // integrity_check returns a single row "ok" for a sound file; otherwise its first row
            // is the first fault found.
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
                *why = DbError::describe(q.lastError());
            } else if (q.value(0).toString() != QLatin1String("ok")) {
                *why = QStringLiteral("文件 %1 已损坏。\n详细信息：%2").arg(path, q.value(0).toString());
            } else {
                q.finish();
                // All four names must exist, so the count must be exactly 4; three of them, or
                // none, fails.
                if (q.exec(QStringLiteral("select count(*) from sqlite_master where type='table' "
                                          "and name in ('hhb', 'zgxxb', 'P_ORDERD', 'P_ORDERDBAK')"))
                    && q.next() && q.value(0).toInt() == 4)
                    ok = true;
                else
                    *why = QStringLiteral("文件 %1 不是本程序的数据库。").arg(path);
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(kName);
    return ok;
}

namespace {

// Reads size bytes from at as an unsigned big-endian number: bytes 0x10 0x00 at offset 16 give
// 4096.
quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 n = 0;
    for (int i = 0; i < size; ++i)
        n = (n << 8) | quint8(bytes.at(at + i));
    return n;
}

const QString kDamagedAdvice = QStringLiteral("请不要再使用这个文件，联系管理员用最近的完好备份恢复"
                                              "（数据备份与恢复），损坏的文件请保留不要删除。");

} // namespace

bool headerSound(const QString &path, QString *why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("无法读取数据库文件 %1（%2）。请确认文件存在并且可以读写，然后重新启动程序。")
                   .arg(path, f.errorString());
        return false;
    }
    const QByteArray header = f.read(100);
    const qint64 size = f.size();
    static const QByteArray kMagic("SQLite format 3\0", 16);
    // The SQLite file format begins with this 16-byte string, including its terminating zero,
    // inside a 100-byte header.
    if (header.size() < 100 || !header.startsWith(kMagic)) {
        *why = QStringLiteral("%1 不是数据库文件，或者文件开头已损坏。").arg(path) + kDamagedAdvice;
        return false;
    }
    quint32 pageSize = bigEndian(header, 16, 2);
    // The format stores a page size of 65536 as 1, because it does not fit in two bytes.
    if (pageSize == 1)
        pageSize = 65536;
    // Must be a power of two from 512 to 65536: 4096 & 4095 is 0 and passes, while 3000 fails.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        *why = QStringLiteral("数据库文件 %1 的文件头已损坏（页大小 %2）。").arg(path).arg(pageSize) + kDamagedAdvice;
        return false;
    }
    // The page count in the header is valid when the writer that set it also
    // set the change counter beside it.
    const quint32 pages = bigEndian(header, 28, 4);
    // Offset 24 is the change counter, 92 the version-valid-for number and 28 the page count. When
    // the two counters differ or the page count is 0, the size test is skipped.
    const bool counted = pages != 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    // With 10 pages of 4096 bytes the file needs at least 40960 bytes; a longer file passes this
    // test.
    if (counted && size < qint64(pages) * pageSize) {
        *why = QStringLiteral("数据库文件 %1 不完整：应有 %2 字节，只有 %3 字节（文件被截短，可能是复制没有完成）。")
                   .arg(path)
                   .arg(qint64(pages) * pageSize)
                   .arg(size)
            + kDamagedAdvice;
        return false;
    }
    return true;
}

namespace {

// sqlite3_interrupt of the engine the SQL driver loaded, looked up where
// the driver found it, so that a check can be stopped mid-statement; null
// when it cannot be found (a stop then waits for the statement's end).
using InterruptFunction = void (*)(void *);
InterruptFunction sqliteInterrupt()
{
    // Looked up once per process.
    static const InterruptFunction fn = [] {
        // RTLD_NOLOAD returns the library only if it is already loaded and never loads another
        // copy.
        void *lib = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        return lib ? reinterpret_cast<InterruptFunction>(::dlsym(lib, "sqlite3_interrupt")) : nullptr;
    }();
    return fn;
}

void *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // Only a driver handle typed as a sqlite3 pointer is usable; any other driver yields null, so
    // interrupt() does nothing.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void *const *>(v.constData());
}

// Where a running check can be interrupted from another thread.
struct Interruptible
{
    std::mutex mutex;
    void *handle = nullptr;

    // Holds the mutex so the handle cannot be cleared and its connection closed while
    // sqlite3_interrupt runs on it.
    void interrupt()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (handle && sqliteInterrupt())
            sqliteInterrupt()(handle);
    }
};

CheckResult runCheck(const QString &path, Interruptible *stopper, const std::function<bool()> &interrupted)
{
    CheckResult result;
    QElapsedTimer timer;
    timer.start();
    // A fresh UUID per call keeps concurrent checks on separate connections.
    const QString name = QStringLiteral("mtrfee_full_check_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(TDemoDM::kBusyTimeoutMs));
        if (!db.open()) {
            result.error = DbError::describe(db.lastError());
        } else {
            if (stopper) {
                const std::lock_guard<std::mutex> lock(stopper->mutex);
                // Published under the mutex before the first statement, so a writer that starts
                // from here on can interrupt it.
                stopper->handle = sqliteHandle(db);
            }
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // A writer or stop that came before the handle was published is caught here, before
            // any page is read.
            if (interrupted && interrupted()) {
                result.interrupted = true;
            } else {
                // The argument caps the rows quick_check returns at kMaxFindings.
                bool done = q.exec(QStringLiteral("PRAGMA quick_check(%1)").arg(kMaxFindings));
                while (done && q.next())
                    result.findings << q.value(0).toString();
                // An interrupted or failed step shows only as lastError after next() returns
                // false.
                done = done && !q.lastError().isValid();
                if (!done) {
                    result.interrupted = interrupted && interrupted();
                    // A page the engine cannot even walk is a fault of the
                    // file; anything else (a lock held too long, a read
                    // error) says nothing about it.
                    const int code = DbError::code(q.lastError()) & 0xff;
                    if (code == DbError::kCorrupt || code == DbError::kNotADb)
                        result.findings << q.lastError().text();
                    else
                        result.error = DbError::describe(q.lastError());
                }
                // Passes only when there is no error and the sole row is "ok"; the "ok" row is
                // then dropped, so findings holds only faults.
                result.ok = result.error.isEmpty() && result.findings == QStringList{QStringLiteral("ok")};
                if (result.findings == QStringList{QStringLiteral("ok")})
                    result.findings.clear();
            }
            q.finish();
            if (stopper) {
                const std::lock_guard<std::mutex> lock(stopper->mutex);
                // Cleared before close so interrupt() never reaches a closed connection.
                stopper->handle = nullptr;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // An interrupted run reports neither faults nor errors, because it says nothing about the
    // file.
    if (result.interrupted) {
        result.ok = false;
        result.findings.clear();
        result.error.clear();
    }
    result.ms = timer.elapsed();
    return result;
}

} // namespace

CheckResult fullCheck(const QString &path)
{
    // Without a stopper or interrupt test, this run always reads to the end.
    return runCheck(path, nullptr, {});
}

QString failureText(const CheckResult &result)
{
    // No findings means the check failed for another reason, so the error is shown instead.
    if (result.findings.isEmpty())
        return QStringLiteral("数据库文件没能检查完：\n%1").arg(result.error);
    // With 5 findings the first 3 are shown, followed by a line giving the total of 5.
    QStringList shown = result.findings.mid(0, 3);
    if (result.findings.size() > shown.size())
        shown << QStringLiteral("……（共 %1 处）").arg(result.findings.size());
    return QStringLiteral("数据库文件检查发现损坏，有些收据或其他数据可能已经读不出来：\n%1\n").arg(shown.join(QLatin1Char('\n')))
        + kDamagedAdvice;
}

void record(TDemoDM &dm, const CheckResult &result, const QString &occasion)
{
    // The result field is "ok", one label when nothing was found (the check did not finish), or
    // another when faults were found.
    EventLog::Fields content{{QStringLiteral("occasion"), occasion},
                             {QStringLiteral("result"), result.ok                 ? QStringLiteral("ok")
                                                        : result.findings.isEmpty() ? QStringLiteral("未完成")
                                                                                    : QStringLiteral("损坏")},
                             {QStringLiteral("ms"), QString::number(result.ms)}};
    for (const QString &finding : result.findings)
        content.append({QStringLiteral("finding"), finding});
    if (!result.error.isEmpty())
        content.append({QStringLiteral("error"), result.error});
    // The log row is written and committed in its own transaction.
    DbTransaction tx(dm);
    EventLog::append(dm, EventLog::Kind::kIntegrity, QString(), QString(), content);
    tx.commit();
}

// ---------------------------------------------------------------- the thread

struct BackgroundCheck::Worker
{
    Interruptible stopper;
    // Set only by stop(): the thread ends without emitting.
    std::atomic<bool> stopped{false};
    // Set by writerStarts: the current read is abandoned and retried after the writers have
    // finished.
    std::atomic<bool> yielding{false};
    // Set before the result is posted: once the result arrives, the check
    // is over, even while its thread is still winding down.
    std::atomic<bool> delivered{false};
    QThread *thread = nullptr;
};

namespace {

// The outermost transactions of the data module now open, and the workers
// of the checks now reading, so that a transaction's start can stop them.
std::mutex g_mutex;
// Notified whenever g_writers falls, and by stop(), so waiting workers check their conditions
// again.
std::condition_variable g_changed;
int g_writers = 0;
QList<BackgroundCheck::Worker *> g_reading;

// After the last transaction has ended the check waits this long before it
// reads again: a save is often followed by another one at once.
constexpr int kRestartDelayMs = 500;

} // namespace

void BackgroundCheck::writerStarts()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    ++g_writers;
    for (Worker *w : std::as_const(g_reading)) {
        // yielding is set before the interrupt, so the worker sees it and treats the interrupted
        // run as one to repeat.
        w->yielding = true;
        w->stopper.interrupt();
    }
}

void BackgroundCheck::writerEnded()
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // Ignores an unmatched end, so the count never goes below zero.
        if (g_writers > 0)
            --g_writers;
    }
    g_changed.notify_all();
}

BackgroundCheck::BackgroundCheck(QObject *parent) : QObject(parent)
{
    // Registers CheckResult as a metatype so finished can carry it across threads on queued
    // connections.
    qRegisterMetaType<DatabaseFile::CheckResult>();
}

BackgroundCheck::~BackgroundCheck()
{
    stop();
}

bool BackgroundCheck::isRunning() const
{
    // Turns false as soon as the result is posted, before the thread has actually finished.
    return m_worker && m_worker->thread && !m_worker->delivered && !m_worker->thread->isFinished();
}

void BackgroundCheck::start(const QString &path)
{
    // One object runs one check at a time; a new start ends the previous one first.
    stop();
    auto worker = std::make_shared<Worker>();
    // The lambda holds a copy of the shared_ptr, so the Worker outlives m_worker.reset() until the
    // thread returns.
    worker->thread = QThread::create([this, worker, path] {
        Worker *w = worker.get();
        for (;;) {
            {
                // A check never starts while a transaction is open, nor
                // right after one ended.
                std::unique_lock<std::mutex> lock(g_mutex);
                for (;;) {
                    // Sleeps while any transaction is open. On a first pass yielding is false, so
                    // the read begins as soon as there are no writers.
                    g_changed.wait(lock, [w] { return w->stopped.load() || g_writers == 0; });
                    if (w->stopped || !w->yielding)
                        break;
                    w->yielding = false;
                    // After a yield, waits kRestartDelayMs more. A new writer in that time sets
                    // yielding again and the outer wait repeats, so a burst of saves delays the
                    // read until it ends.
                    g_changed.wait_for(lock, std::chrono::milliseconds(kRestartDelayMs),
                                       [w] { return w->stopped.load() || g_writers > 0; });
                    w->yielding = g_writers > 0;
                    if (!w->yielding)
                        break;
                }
                if (w->stopped)
                    return;
                // Joins g_reading under the same lock that writerStarts takes, so no writer can
                // slip in unseen between the wait and the read.
                g_reading.append(w);
            }
            const CheckResult result = runCheck(path, &w->stopper, [w] { return w->stopped || w->yielding; });
            {
                const std::lock_guard<std::mutex> lock(g_mutex);
                g_reading.removeAll(w);
            }
            if (w->stopped)
                return;
            // A run cut short by a writer goes back to waiting; a run interrupted for any other
            // reason is delivered.
            if (result.interrupted && w->yielding)
                continue;
            // Emitted on the object's own thread; dropped if it is gone by then.
            w->delivered = true;
            // Using this as the context object means the call is dropped if the object has already
            // been destroyed.
            QMetaObject::invokeMethod(this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
            return;
        }
    });
    m_worker = worker;
    m_worker->thread->start(QThread::LowPriority);
}

void BackgroundCheck::stop()
{
    if (!m_worker)
        return;
    // stopped is set before notify_all, so a worker waiting on g_changed wakes and sees it.
    m_worker->stopped = true;
    g_changed.notify_all();
    // Interrupts a running statement so the wait below does not last the whole check.
    m_worker->stopper.interrupt();
    m_worker->thread->wait();
    delete m_worker->thread;
    m_worker.reset();
}

} // namespace DatabaseFile
