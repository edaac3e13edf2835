// The workbook a restore leaves beside the backup, written through the
// spreadsheet engine before the database is replaced: what was lost, read
// back as the accountant opens it.
#include "backup/formxtbf.h"
#include "controls.h"
#include "data/demodm.h"
#include "data/numberregister.h"
#include "data/paymentstore.h"
#include "data/receiptstore.h"
#include "data/receiptterms.h"
#include "recordingdialogs.h"
#include "sheet/spreadsheetengine.h"
#include "testdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class RestoreWorkbookTest : public QObject
{
    Q_OBJECT

private slots:
    // The spreadsheet engine is shut down once, after every test slot has run.
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    void lostRowsAreReadBackFromTheWorkbook()
    {
        TestDatabase db;
        // Backup and restore copy the database file, so a server connection has nothing to copy.
        if (db.dm->isServer())
            QSKIP("the backup copies the database file: the file engine only");
        RecordingDialogs dialogs;
        const QString category = ReceiptTerms::kCategory;
        // Issues an unpaid receipt and registers its number. The month is the serial's last two
        // digits, so "00000002" gives month "02".
        const auto issue = [&](const QString &serial, double cost) {
            DemoDM().qins.run(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf, cost, fkzt) "
                                             "values(:sjxh, :lbmc, '张三', '2024', :yf, :cost, '未付款')"),
                              {{"sjxh", serial}, {"lbmc", category}, {"yf", serial.right(2)}, {"cost", cost}});
            NumberRegister::issue(DemoDM(), *Receipts::load(DemoDM(), serial, category));
        };
        issue(QStringLiteral("00000001"), 12.5);
        {
            // The backup dialog is scoped so that it is gone before the later changes. The backup
            // holds only receipt 00000001.
            TFormxtbf backup;
            control<QPushButton>(&backup, "BitBtn1")->click();
            QCOMPARE(backup.result(), int(QDialog::Accepted));
        }
        // The receipt and payment made after the backup are what the restore loses: one receipt
        // and one payment, each 30.25.
        issue(QStringLiteral("00000002"), 30.25);
        Payments::pay(DemoDM(), QStringLiteral("00000002"), category, QStringLiteral("现金"),
                      QDateTime(QDate(2024, 3, 6), QTime(9, 30)));

        TFormxtbf dlg;
        control<QRadioButton>(&dlg, "rb3")->click();
        const QString file = db.dir.file(QStringLiteral("backup/") + TDemoDM::kDatabaseFileName);
        control<QLineEdit>(&dlg, "Edit2")->setText(file);
        dialogs.answer(true);
        control<QPushButton>(&dlg, "BitBtn2")->click();
        QVERIFY2(dlg.result() == QDialog::Accepted, qPrintable(dialogs.texts().join(QLatin1Char('\n'))));

        // The workbook must lie in the folder of the restored backup and have the .xlsx suffix.
        const QString workbook = dlg.lossWorkbook();
        QCOMPARE(QFileInfo(workbook).absolutePath(), QFileInfo(file).absolutePath());
        QVERIFY(QFileInfo(workbook).fileName().endsWith(QStringLiteral(".xlsx")));
        // Each row of sheet 1 is joined with '|', so a row's cells can be matched as one string.
        const QList<QStringList> cells = SpreadsheetEngine::open(workbook)->sheetTexts(1);
        QStringList lines;
        for (const QStringList &row : cells)
            lines << row.join(QLatin1Char('|'));
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("将丢失 1 张收据（合计 30.25 元）和 1 笔收款（合计 30.25 元）")), qPrintable(all));
        // The period 2024-02 comes from year "2024" and month "02" as issued above.
        QVERIFY2(all.contains(QStringLiteral("当前|销售单|NO.00000002|张三|2024-02|30.25|")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("|销售单|NO.00000002|2024-03-06 09:30:00|")), qPrintable(all));
        QCOMPARE(NumberRegister::entry(DemoDM(), QStringLiteral("00000002"), category)->state, NumberRegister::kLost);
    }
};

QTEST_MAIN(RestoreWorkbookTest)
#include "test_restoreworkbook.moc"
