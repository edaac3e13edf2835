/*
 * Starts a print scheduler of the test's own through the test services script and points this
 * process's CUPS client at its socket and default queue, through CUPS_SERVER and LPDEST. The
 * constructor makes a folder, runs the script's start step, sets both variables, then asks the
 * scheduler whether the queue exists. Any failure leaves m_error set and m_running false, so
 * callers check isRunning() before printing. Tests take outputFiles() before printing and call
 * newOutputs() after it; newOutputs() waits for the active job count to reach zero before
 * comparing the folder. stop() ends the scheduler and restores both variables, and shared() keeps
 * one instance per process.
 */
#include "testprintserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cups/cups.h>
#include <memory>
#include <sys/un.h>

namespace {

// The script's path is fixed when the code is compiled, from MTRFEE_TEST_SERVICES.
QString scriptPath()
{
    return QStringLiteral(MTRFEE_TEST_SERVICES);
}

// A folder for the scheduler: in the temporary folder, unless the socket's
// path would be too long for a socket there, or the path holds white space
// (the scheduler's configuration names its folders without quotes).
QString makeFolder()
{
    // The system's temporary folder is tried first and /tmp second; the first base that passes
    // both checks and where mkdtemp succeeds is used.
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (std::any_of(base.cbegin(), base.cend(), [](QChar c) { return c.isSpace(); }))
            continue;
        QByteArray pattern = QFile::encodeName(QDir(base).filePath(QStringLiteral("mtrfee-cups-XXXXXX")));
        // mkdtemp keeps the name's length, and sizeof counts the string's terminating zero, so the
        // socket's full path fits. Where sun_path holds 108 bytes, a pattern longer than 97 bytes
        // is skipped.
        if (size_t(pattern.size()) + sizeof("/cups.sock") > sizeof(sockaddr_un::sun_path))
            continue;
        // mkdtemp fills in the X's in place, so on success pattern names the folder it created.
        if (::mkdtemp(pattern.data()))
            return QFile::decodeName(pattern);
    }
    // An empty result makes the constructor record an error and start nothing.
    return {};
}

} // namespace

TestPrintServer::TestPrintServer()
{
    // Whether each variable was set is kept apart from its value, because stop() must unset a
    // variable that was absent rather than set it to empty.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_oldServer = qgetenv("CUPS_SERVER");
    m_hadDest = qEnvironmentVariableIsSet("LPDEST");
    m_oldDest = qgetenv("LPDEST");
    m_dir = makeFolder();
    if (m_dir.isEmpty()) {
        m_error = QStringLiteral("no folder for the test scheduler");
        return;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(scriptPath(), {QStringLiteral("start"), m_dir});
    // The script gets up to 60 s. A timeout, crash or nonzero exit records the merged output;
    // stop() then runs the stop step on the folder and puts back the variables, which are still
    // unchanged at this point.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 start failed: %2").arg(scriptPath(), QString::fromLocal8Bit(p.readAll()));
        stop();
        return;
    }
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    // Before the user's own default (lpoptions) too.
    qputenv("LPDEST", queueName().toUtf8());
    // Passing null makes the CUPS client drop the server it remembered, so later calls use the new
    // CUPS_SERVER.
    cupsSetServer(nullptr);   // read the variable again
    // Asked of the scheduler itself (LPDEST alone would name the queue).
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // The queue must be in the scheduler's own list, which proves that the scheduler answers on
    // the socket.
    m_running = cupsGetDest(queueName().toUtf8().constData(), nullptr, count, dests) != nullptr;
    cupsFreeDests(count, dests);
    if (!m_running)
        m_error = QStringLiteral("the test scheduler at %1 has no queue %2").arg(socketPath(), queueName());
}

TestPrintServer::~TestPrintServer()
{
    stop();
}

// The empty folder is the guard: after a failed start or a first stop(), later calls, including
// the destructor's, do nothing.
void TestPrintServer::stop()
{
    if (m_dir.isEmpty())
        return;
    // execute() waits for the script to end, and its exit code is not checked.
    QProcess::execute(scriptPath(), {QStringLiteral("stop"), m_dir});
    m_dir.clear();
    m_running = false;
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_oldServer);
    else
        qunsetenv("CUPS_SERVER");
    if (m_hadDest)
        qputenv("LPDEST", m_oldDest);
    else
        qunsetenv("LPDEST");
    cupsSetServer(nullptr);
}

QString TestPrintServer::socketPath() const
{
    return m_dir + QStringLiteral("/cups.sock");
}

QString TestPrintServer::outputDir() const
{
    return m_dir + QStringLiteral("/pdf");
}

QSet<QString> TestPrintServer::outputFiles() const
{
    QSet<QString> files;
    const auto entries = QDir(outputDir()).entryInfoList({QStringLiteral("job_*.pdf")}, QDir::Files);
    for (const QFileInfo &fi : entries)
        files.insert(fi.absoluteFilePath());
    return files;
}

QStringList TestPrintServer::newOutputs(const QSet<QString> &before, int timeoutMs, int settleMs) const
{
    // A timeout is not reported here; the folder is listed anyway.
    waitUntilIdle(timeoutMs);
    if (settleMs > 0)
        QTest::qWait(settleMs);
    QStringList out;
    for (const QString &f : outputFiles())
        if (!before.contains(f))
            out << f;   // written whole under another name, then moved
    out.sort();
    return out;
}

namespace {

int countJobs(int which)
{
    cups_job_t *jobs = nullptr;
    // With no destination and all users, this counts the jobs of every queue on the scheduler;
    // only the count is kept, and the list is freed at once.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, which);
    cupsFreeJobs(n, jobs);
    return n;
}

} // namespace

int TestPrintServer::jobCount() const
{
    return countJobs(CUPS_WHICHJOBS_ALL);
}

int TestPrintServer::activeJobCount() const
{
    return countJobs(CUPS_WHICHJOBS_ACTIVE);
}

bool TestPrintServer::waitUntilIdle(int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (activeJobCount() > 0) {
        if (t.elapsed() >= timeoutMs)
            return false;
        // qWait keeps handling events between the 20 ms polls.
        QTest::qWait(20);
    }
    return true;
}

QString TestPrintServer::jobDocument(int jobId) const
{
    // The job id is padded to five digits: job 42 gives spool/d00042-001.
    return m_dir + QStringLiteral("/spool/d%1-001").arg(jobId, 5, 10, QLatin1Char('0'));
}

TestPrintServer &TestPrintServer::shared()
{
    // If the first start failed, that same failed instance is returned on every later call. The
    // post routine destroys it when the application object goes, which runs stop().
    static std::unique_ptr<TestPrintServer> server;
    if (!server) {
        server = std::make_unique<TestPrintServer>();
        qAddPostRoutine([] { server.reset(); });
    }
    return *server;
}
