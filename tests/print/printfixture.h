#pragma once

// Shared pieces of the printing tests: a filled-in receipt, the template in
// the scratch program folder, and the PDF files the test's own default queue
// writes (see TestPrintServer).

#include "print/defaultprinter.h"
#include "settings/global.h"
#include "print/receiptprint.h"
#include "scratchdir.h"
#include "testprintserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <cups/cups.h>
#include <memory>

namespace PrintFixture {

// A receipt as the entry form shows it, each text set on its field.
inline ShownReceipt sampleReceipt()
{
    ShownReceipt d;
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Edit1", "2024-03-05"}, {"edit2", "温州"},  {"Edit3", "00000001"}, {"edit41", "张三"},
             {"Edit21", "1250.5"},    {"Edit22", "1200"}, {"Edit8", "0"},        {"Edit27", "50.5"},
             {"Edit28", "0.6"},       {"Edit29", "30.3"}, {"Edit30", "88"},      {"Edit31", "80"},
             {"Edit24", "0"},         {"Edit32", "8"},    {"Edit33", "3.1"},     {"Edit34", "24.8"},
             {"Edit36", "1"},         {"Edit37", "100"},  {"Edit35", "156.10"},  {"cbyf", "03"},
             {"cblb", "销售单"},      {"cbskr", "李四"},  {"cbcbr", "王五"}})
        d.setText(QLatin1String(field), QString::fromUtf8(text));
    return d;
}

// Puts the built template into the (scratch) program folder.
inline bool installTemplate(const QString &programDir)
{
    const QString target = QDir(programDir).filePath(kTemplateFileName);
    QFile::remove(target);
    return QFile::copy(QStringLiteral(MTRFEE_TEMPLATE_PATH), target);
}

// A scratch program folder with its settings and the built template, for
// one test function.
class ScratchProgram
{
public:
    ScratchProgram() : m_global(m_dir.file(QStringLiteral("mtrfee.ini"))), m_templateInstalled(installTemplate(m_dir.path())) {}
    bool templateInstalled() const { return m_templateInstalled; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.file(name); }

private:
    ScratchDir m_dir;
    TGlobal m_global;
    bool m_templateInstalled;
};

// Starts this test's own scheduler (once per process) and points printing
// at its default queue; false when it could not be started.
inline bool ensurePrintServices()
{
    if (!TestPrintServer::shared().isRunning())
        qWarning("%s", qPrintable(TestPrintServer::shared().error()));
    return TestPrintServer::shared().isRunning() && !DefaultPrinter::name().isEmpty();
}

// Points printing at a scheduler that is not there while it lives: there
// is no default printer.
class NoScheduler
{
public:
    explicit NoScheduler(const QString &socket) : m_previous(qgetenv("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", socket.toUtf8());
        cupsSetServer(nullptr);   // read the variable again
    }
    ~NoScheduler()
    {
        if (m_previous.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", m_previous);
        cupsSetServer(nullptr);
    }
    NoScheduler(const NoScheduler &) = delete;
    NoScheduler &operator=(const NoScheduler &) = delete;

private:
    QByteArray m_previous;
};

// The PDF files the test queue has written.
inline QSet<QString> pdfOutputFiles()
{
    return TestPrintServer::shared().outputFiles();
}

// The new PDF files the queue has written after `before`, once every job
// sent is done (see TestPrintServer::newOutputs).
inline QStringList newPdfOutputs(const QSet<QString> &before, int timeoutMs = 30000, int settleMs = 0)
{
    return TestPrintServer::shared().newOutputs(before, timeoutMs, settleMs);
}

// The jobs the test scheduler has, finished or not: a job the program sent
// is counted as soon as the call that sent it returns.
inline int jobCount()
{
    return TestPrintServer::shared().jobCount();
}

// The document the test scheduler received for a job.
inline QString jobDocument(int jobId)
{
    return TestPrintServer::shared().jobDocument(jobId);
}

inline int pdfPageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF file as pictures (PNG, 80 dpi) named name-1.png ... in
// the screenshot folder, when MTRFEE_SHOT_DIR names one.
inline void pdfShotIfAsked(const QString &pdf, const QString &name)
{
    const QString dir = qEnvironmentVariable("MTRFEE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), pdf,
                                                   QDir(dir).filePath(name)});
}

} // namespace PrintFixture
