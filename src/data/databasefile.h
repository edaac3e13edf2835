#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TDemoDM;

// Checks and steps on a database file other than the open one (a backup, a
// file about to be restored), and the checks of the open one that run on a
// connection of their own. Each leaves the data module's connection alone.
namespace DatabaseFile {

// Whether the file opens as a sound database of this program: SQLite's
// integrity check passes and the household, employee and receipt tables are
// there. Opens the file read only. False and a reason otherwise.
bool isSound(const QString &path, QString *why);

// The check at every start, which reads the first 100 bytes and the file's
// size and nothing else, so it costs the same on any size of file: SQLite's
// header is there, its page size is one SQLite writes, and the file is as
// long as the pages the header counts (a file cut short or grown by a
// foreign write fails). A file whose header does not count its pages (an
// old writer) passes when its length is a whole number of pages. False and
// a reason (in Chinese, with what to do) otherwise.
bool headerSound(const QString &path, QString *why);

// What the full check of a file found.
struct CheckResult
{
    bool ok = false;
    bool interrupted = false;   // stopped before the end: says nothing about the file
    QStringList findings;       // the first faults SQLite reported
    QString error;              // why the file could not be read to the end (not a fault of the file)
    qint64 ms = 0;              // how long it read
};

// At most this many faults are reported (and recorded).
constexpr int kMaxFindings = 10;

// The full check: SQLite's quick_check reads every page of the file (on a
// large file, seconds). Runs on a read-only connection of its own, so it
// may run on any thread while the data module works.
CheckResult fullCheck(const QString &path);

// The clerk's text for a check that did not pass: what was found (or why
// the file could not be read) and what to do.
QString failureText(const CheckResult &result);

// Records a finished check in the event log (kind 完整性检查) in a
// transaction of its own, by the session's operator. Throws AppError when
// the row cannot be written (on a damaged file it may not).
void record(TDemoDM &dm, const CheckResult &result, const QString &occasion);

// The full check on a thread of its own: start() returns at once, finished
// is emitted on the thread the object lives on. A transaction of the data
// module (a save) makes the check stop reading and start again once the
// transaction has ended, so that its read lock never holds back a commit.
// Destroying the object interrupts a check still running and waits for its
// thread.
class BackgroundCheck : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundCheck(QObject *parent = nullptr);
    ~BackgroundCheck() override;

    void start(const QString &path);
    bool isRunning() const;
    // Interrupts a running check and waits for its thread (finished is not emitted).
    void stop();

    // The data module calls these around every outermost transaction.
    static void writerStarts();
    static void writerEnded();

    struct Worker;   // one check's thread and its stop flags

signals:
    void finished(const DatabaseFile::CheckResult &result);

private:
    std::shared_ptr<Worker> m_worker;
};

} // namespace DatabaseFile

Q_DECLARE_METATYPE(DatabaseFile::CheckResult)
