// While a call to the spreadsheet engine waits (here for an engine that
// was stopped, until the time limit ends it), the window goes on with its
// events and shows "请稍候"; the call's result (here its failure) arrives
// as before, and a second call made meanwhile is refused, not run beside it.
#include "common/apperror.h"
#include "sheet/enginewait.h"
#include "sheet/spreadsheetengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>

namespace {

// The note, when one shows.
QWidget *visibleNote()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == EngineWait::kNoteName && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestEngineWait : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SpreadsheetEngine::setCallTimeoutMs(15000); }
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    void windowLivesWhileTheEngineHangs()
    {
        auto book = SpreadsheetEngine::open(QStringLiteral(MTRFEE_TEMPLATE_PATH));
        const qint64 pid = SpreadsheetEngine::processId();
        QVERIFY(pid > 0);
        QWidget window;
        window.resize(400, 300);
        window.show();

        int ticks = 0;
        QString noteText;
        QString refusal;
        QTimer timer;
        timer.setInterval(100);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            if (QWidget *note = visibleNote())
                if (QLabel *label = note->findChild<QLabel *>())
                    noteText = label->text();
            if (ticks == 5) {
                try {
                    book->cellText(1, 1);
                    refusal = QStringLiteral("(ran)");
                } catch (const AppError &e) {
                    refusal = e.message();
                }
            }
        });
        timer.start();

        SpreadsheetEngine::setCallTimeoutMs(3000);
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(EngineNotAnswering, book->cellText(1, 1));
        const qint64 took = clock.elapsed();
        ::kill(pid_t(pid), SIGCONT);
        timer.stop();

        QVERIFY2(took >= 2500, qPrintable(QString::number(took)));
        // About one tick every 100 ms of the wait.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(noteText, EngineWait::kNoteText);
        QCOMPARE(refusal, EngineWait::kBusyMessage);
        QCOMPARE(visibleNote(), nullptr);
        QVERIFY(!EngineWait::busy());
    }

    // An ordinary call: its result, and no note left.
    void resultArrives()
    {
        auto book = SpreadsheetEngine::open(QStringLiteral(MTRFEE_TEMPLATE_PATH));
        book->setCellText(10, 3, QStringLiteral("温州 12.5"));
        QCOMPARE(book->cellText(10, 3), QStringLiteral("温州 12.5"));
        QCOMPARE(visibleNote(), nullptr);
    }

    // Off the user-interface thread a call runs where it is called.
    void otherThreadRunsInPlace()
    {
        std::thread::id ranOn;
        std::thread worker([&] { EngineWait::run([&] { ranOn = std::this_thread::get_id(); }); });
        const std::thread::id workerId = worker.get_id();
        worker.join();
        QCOMPARE(ranOn, workerId);
    }
};

QTEST_MAIN(TestEngineWait)
#include "test_enginewait.moc"
