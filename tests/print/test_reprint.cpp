// Prints of stored receipts through the real spreadsheet engine and the
// test's own print queue: every print after the first is counted in the
// number register and marked on the paper, a reversing receipt prints
// negative with its reference, and a print that did not go out (or a
// preview) counts nothing.
#include "printfixture.h"

#include "common/apperror.h"
#include "data/accountstore.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/numberregister.h"
#include "data/receiptbook.h"
#include "data/receiptstore.h"
#include "print/receiptpreview.h"
#include "recordingdialogs.h"
#include "sheet/spreadsheetengine.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QPushButton>
#include <QtTest>

using namespace PrintFixture;

namespace {

const QString kCategory = QStringLiteral("销售单");

// A program folder with a database, the settings and the delivered
// template; receipts written by hand are taken into the register.
struct Fixture
{
    TestDatabase db;
    TGlobal global{db.dir.file(QStringLiteral("mtrfee.ini"))};
    bool templateInstalled = installTemplate(db.dir.path());
    RecordingDialogs dialogs;
    TReceiptPrinting printing;

    // A current receipt of 104.70 under `sjxh`, in the register as issued.
    ReceiptRow receipt(const QString &sjxh, const QString &bhmc = QStringLiteral("甲"))
    {
        TestSql::exec(QStringLiteral("insert into P_ORDERD(sjxh,lbmc,bhmc,bhh,nf,yf,rq,cost,pxxh,sccjd,bccjd,cjdl,dj,"
                                     "jed,sccjds,bccjds,cjdls,djs,jes,shsld,shsls,qtfy,fzfy,cmc,skr,cbr,fkzt)"
                                     " values(:sjxh,:lbmc,:bhmc,'h1','2024','03','2024-03-05',104.7,1,1200,1250.5,"
                                     "50.5,0.6,30.3,80,88,8,3.1,24.8,0,0,0,49.6,'温州','张三','李四','未付款')"),
                      {{"sjxh", sjxh}, {"lbmc", kCategory}, {"bhmc", bhmc}});
        TestSql::adoptReceipts();
        return *Receipts::load(DemoDM(), sjxh, kCategory);
    }

    int prints(const QString &sjxh) const { return NumberRegister::entry(DemoDM(), sjxh, kCategory)->prints; }
    int reprintEvents() const
    {
        return TestSql::value(QStringLiteral("select count(*) from czrzb where lx = :lx"),
                              {{"lx", EventLog::Kind::kReprint}})
            .toInt();
    }

    // The text of a cell of the copy the last print filled.
    QString printedCell(int row, int column) const
    {
        return SpreadsheetEngine::open(db.dir.file(kPrintFileName))->cellText(row, column);
    }
};

// The delivered template's mark cells.
constexpr int kReprintRow = 2, kReprintColumn = 10;    // J2
constexpr int kReversalRow = 6, kReversalColumn = 7;   // G6
// The payment's: A9, G9, J9, L9, N9.
constexpr int kPaidRow = 9;
const int kPaidColumns[] = {1, 7, 10, 12, 14};

// Pays `cents` of the bill `sjxh` of household `hm` at the desk.
qint64 payAtDesk(const QString &hm, const QString &sjxh, qint64 cents, const QString &method, const QDateTime &when)
{
    AsOperator op(QStringLiteral("收费员甲"));
    return Accounts::pay(DemoDM(), {hm, {sjxh + QLatin1Char('|') + kCategory}, cents, method, false, when}).jyh;
}

// The delivered template as it was before the payment row: its first
// eight rows, saved over the program folder's template.
bool installEightRowTemplate(const QString &programDir)
{
    QFile source(QStringLiteral(MTRFEE_LIST_TEMPLATE_DIR "/收据模板.fods"));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(source.readAll());
    const qsizetype row9 = text.indexOf(QStringLiteral("<table:table-row table:style-name=\"ro9\">"));
    const qsizetype end = text.indexOf(QStringLiteral("</table:table-row>"), row9);
    if (row9 < 0 || end < 0)
        return false;
    text.remove(row9, end + qsizetype(strlen("</table:table-row>")) - row9);
    text.replace(QStringLiteral("收据.A1:收据.N9"), QStringLiteral("收据.A1:收据.N8"));
    const QString fods = programDir + QStringLiteral("/eight.fods");
    QFile out(fods);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
        return false;
    out.close();
    const QString target = programDir + QLatin1Char('/') + kTemplateFileName;
    QFile::remove(target);
    auto book = SpreadsheetEngine::open(fods);
    book->saveAs(target);
    book->close();
    return QFileInfo::exists(target);
}

} // namespace

class TestReprint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(ensurePrintServices(), "the test print scheduler did not start (scripts/test-services.sh start)");
        SpreadsheetEngine::startInBackground();
    }
    void cleanupTestCase() { SpreadsheetEngine::shutdown(); }

    // The first print carries no mark; each one after it "补打（第n次）",
    // n counting the reprints; each is counted, and each reprint logged.
    void reprintsCountedAndMarked()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ReceiptRow row = fx.receipt(QStringLiteral("00000007"));
        const QStringList expected{QString(), QStringLiteral("补打（第1次）"), QStringLiteral("补打（第2次）")};
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(NumberRegister::nextPrint(DemoDM(), row.sjxh, kCategory), n);
            const int jobs = jobCount();
            const ReceiptPrintResult r = fx.printing.printStored(row);
            QVERIFY2(r.done, qPrintable(fx.dialogs.texts().join('|')));
            QCOMPARE(jobCount(), jobs + 1);
            QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), expected[n - 1]);
            QCOMPARE(fx.printedCell(2, 13), QStringLiteral("NO.00000007"));
            QCOMPARE(fx.printedCell(kReversalRow, kReversalColumn), QString());
            QCOMPARE(fx.prints(row.sjxh), n);
            QCOMPARE(fx.reprintEvents(), n - 1);
            if (const QString shots = qEnvironmentVariable("MTRFEE_SHOT_DIR"); n == 2 && !shots.isEmpty())
                QFile::copy(jobDocument(r.jobId), shots + QStringLiteral("/reprint.pdf"));
        }
        QCOMPARE(fx.dialogs.count(), 0);
        // The paper of the next reprint shows the mark.
        const ReceiptPrintResult r = fx.printing.printStored(row);
        QVERIFY(pdfText(jobDocument(r.jobId)).contains(QStringLiteral("补打（第3次）")));
    }

    // The entry screen's print of a loaded receipt is a print of the stored
    // receipt too: counted and marked the same way.
    void entryScreenPrintIsCounted()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ShownReceipt shown = sampleReceipt();   // NO.00000001
        fx.receipt(QStringLiteral("00000001"), QStringLiteral("张三"));
        QVERIFY(fx.printing.BitBtn13Click(shown).done);
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QString());
        QVERIFY(fx.printing.BitBtn13Click(shown).done);
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QStringLiteral("补打（第1次）"));
        QCOMPARE(fx.prints(QStringLiteral("00000001")), 2);
    }

    // A preview is no print: nothing counted, no mark, also for a receipt
    // printed before.
    void previewCountsNothing()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ShownReceipt shown = sampleReceipt();
        fx.receipt(QStringLiteral("00000001"), QStringLiteral("张三"));
        QVERIFY(fx.printing.BitBtn13Click(shown).done);
        QVERIFY(fx.printing.SpeedButton9Click(shown).done);
        QCOMPARE(SpreadsheetEngine::open(fx.db.dir.file(kPreviewFileName))->cellText(kReprintRow, kReprintColumn),
                 QString());
        QCOMPARE(fx.prints(QStringLiteral("00000001")), 1);
        QCOMPARE(fx.reprintEvents(), 0);
        fx.printing.closePreview();
    }

    // The preview window's 打印 is a print of the receipt like any other: a
    // stored receipt is counted and its reprint marked (the preview itself
    // never); a receipt not stored yet is not printed at all, since its
    // number was never issued.
    void previewPrintButtonIsACountedPrint()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ShownReceipt shown = sampleReceipt();   // NO.00000001
        const auto printFromPreview = [&] {
            QVERIFY(fx.printing.SpeedButton9Click(shown).done);
            QPointer<TReceiptPreview> w = fx.printing.previewWindow();
            QVERIFY(w);
            w->printButton()->click();
        };

        int jobs = jobCount();
        printFromPreview();
        QCOMPARE(fx.dialogs.texts(), QStringList{kSaveBeforePrinting});
        QCOMPARE(jobCount(), jobs);
        QVERIFY(fx.printing.previewWindow());
        fx.printing.closePreview();
        fx.dialogs.clear();

        fx.receipt(QStringLiteral("00000001"), QStringLiteral("张三"));
        for (int n = 1; n <= 2; ++n) {
            jobs = jobCount();
            printFromPreview();
            QCOMPARE(fx.dialogs.count(), 0);
            QCOMPARE(jobCount(), jobs + 1);
            QCOMPARE(fx.prints(QStringLiteral("00000001")), n);
            QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), n == 1 ? QString() : QStringLiteral("补打（第1次）"));
            QTRY_VERIFY(!fx.printing.previewWindow());
        }
    }

    // A print that did not go out is not counted, and the next one has the
    // ordinal it would have had.
    void failedPrintCountsNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("template missing") << "template";
        QTest::newRow("no scheduler") << "scheduler";
    }
    void failedPrintCountsNothing()
    {
        QFETCH(QString, failure);
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ReceiptRow row = fx.receipt(QStringLiteral("00000003"));
        QVERIFY(fx.printing.printStored(row).done);
        const int jobs = jobCount();
        {
            std::unique_ptr<NoScheduler> noScheduler;
            if (failure == QLatin1String("template"))
                QVERIFY(QFile::remove(fx.db.dir.file(kTemplateFileName)));
            else
                noScheduler = std::make_unique<NoScheduler>(fx.db.dir.file(QStringLiteral("none.sock")));
            const ReceiptPrintResult r = fx.printing.printStored(row);
            QVERIFY(!r.done);
        }
        QCOMPARE(fx.dialogs.texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(jobCount(), jobs);
        QCOMPARE(fx.prints(row.sjxh), 1);
        QCOMPARE(fx.reprintEvents(), 0);
        QCOMPARE(NumberRegister::nextPrint(DemoDM(), row.sjxh, kCategory), 2);
    }

    // The Reprint right decides a reprint, and only a reprint: a role
    // without it prints a receipt the first time and is refused the second
    // time before anything is filled. 财务 has it not: reprints are the desk's.
    void reprintNeedsTheRight_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("withRight");
        QTest::newRow("收费员") << int(Operators::Role::Clerk) << true;
        QTest::newRow("财务") << int(Operators::Role::Finance) << false;
        QTest::newRow("管理员") << int(Operators::Role::Admin) << true;
        QTest::newRow("收费员 without the right") << int(Operators::Role::Clerk) << false;
    }
    void reprintNeedsTheRight()
    {
        QFETCH(int, role);
        QFETCH(bool, withRight);
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const auto r = Operators::Role(role);
        if (!withRight && r == Operators::Role::Clerk)
            fx.printing.rights = [](Operators::Role, Operators::Action a) { return a != Operators::Action::Reprint; };
        const ReceiptRow row = fx.receipt(QStringLiteral("00000005"));
        AsOperator op(QStringLiteral("某人"), r);
        QVERIFY(fx.printing.printStored(row).done);
        QFile::remove(fx.db.dir.file(kPrintFileName));
        const int jobs = jobCount();
        const ReceiptPrintResult again = fx.printing.printStored(row);
        QCOMPARE(again.done, withRight);
        QCOMPARE(jobCount(), jobs + (withRight ? 1 : 0));
        QCOMPARE(fx.prints(row.sjxh), withRight ? 2 : 1);
        if (withRight) {
            QCOMPARE(fx.dialogs.count(), 0);
        } else {
            QCOMPARE(fx.dialogs.texts(), QStringList{Operators::refusalText(r, Operators::Action::Reprint)});
            QVERIFY(!QFileInfo::exists(fx.db.dir.file(kPrintFileName)));   // nothing was filled
        }
    }

    // A template without the mark cell (the setting names a cell it does
    // not use, or none) prints the reprint without the mark; the count is
    // kept all the same.
    void markCellNotInTemplate_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("beyond the used area") << "P20";
        QTest::newRow("no cell named") << "";
        QTest::newRow("not a cell") << "第二行";
    }
    void markCellNotInTemplate()
    {
        QFETCH(QString, cell);
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        Global().str_bdwz = cell;
        const ReceiptRow row = fx.receipt(QStringLiteral("00000009"));
        QVERIFY(fx.printing.printStored(row).done);
        const ReceiptPrintResult r = fx.printing.printStored(row);
        QVERIFY2(r.done, qPrintable(fx.dialogs.texts().join('|')));
        QCOMPARE(fx.prints(row.sjxh), 2);
        QCOMPARE(fx.reprintEvents(), 1);
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QString());
        QCOMPARE(fx.printedCell(20, 16), QString());
        QVERIFY(!pdfText(jobDocument(r.jobId)).contains(QStringLiteral("补打")));
    }

    // A paid receipt's print carries the payment in the row below the
    // signatures: the last payment's time and payee, every method, what was
    // received and 已收, or 部分付款 while some is owed. A template of eight
    // rows, as delivered before that row, prints as before.
    void paymentOnThePaper()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ReceiptRow row = fx.receipt(QStringLiteral("00000071"), QStringLiteral("乙"));
        auto paidCells = [&] {
            QStringList texts;
            for (int column : kPaidColumns)
                texts << fx.printedCell(kPaidRow, column);
            return texts;
        };
        QVERIFY(fx.printing.printStored(row).done);
        QCOMPARE(paidCells(), QStringList(5));   // unpaid: the row stays empty

        payAtDesk(row.bhmc, row.sjxh, 5000, QStringLiteral("微信"), QDateTime(QDate(2024, 3, 6), QTime(9, 5, 30)));
        QVERIFY(fx.printing.printStored(row).done);
        QCOMPARE(paidCells(), (QStringList{"收款时间：2024-03-06 09:05", "收款人：收费员甲", "收款方式：微信",
                                           "实收：50.00 元", "部分付款"}));

        const QDateTime evening(QDate(2024, 3, 7), QTime(16, 20));
        const qint64 rest = payAtDesk(row.bhmc, row.sjxh, 5470, QStringLiteral("现金"), evening);
        const ReceiptPrintResult paid = fx.printing.printStored(row);
        QVERIFY2(paid.done, qPrintable(fx.dialogs.texts().join('|')));
        const QStringList expected{"收款时间：2024-03-07 16:20", "收款人：收费员甲", "收款方式：微信、现金",
                                   "实收：104.70 元", "已收"};
        QCOMPARE(paidCells(), expected);
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QStringLiteral("补打（第2次）"));
        const QString paper = pdfText(jobDocument(paid.jobId));
        for (const QString &piece : expected)
            QVERIFY2(paper.contains(piece), qPrintable(piece + "\n" + paper));
        if (const QString shots = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !shots.isEmpty())
            QFile::copy(jobDocument(paid.jobId), shots + QStringLiteral("/paid-receipt.pdf"));

        // The rest undone: the paper says what still stands.
        {
            AsOperator op(QStringLiteral("收费员甲"));
            Accounts::undo(DemoDM(), rest, QStringLiteral("收错了"), evening.addSecs(600));
        }
        QVERIFY(fx.printing.printStored(row).done);
        QCOMPARE(paidCells(), (QStringList{"收款时间：2024-03-06 09:05", "收款人：收费员甲", "收款方式：微信",
                                           "实收：50.00 元", "部分付款"}));

        QVERIFY(installEightRowTemplate(fx.db.dir.path()));
        const ReceiptPrintResult before = fx.printing.printStored(row);
        QVERIFY2(before.done, qPrintable(fx.dialogs.texts().join('|')));
        QCOMPARE(paidCells(), QStringList(5));
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QStringLiteral("补打（第4次）"));
        const QString plain = pdfText(jobDocument(before.jobId));
        QVERIFY2(!plain.contains(QStringLiteral("已收")) && !plain.contains(QStringLiteral("实收")), qPrintable(plain));
        QVERIFY(plain.contains(QStringLiteral("补打（第4次）")));
    }

    // 红冲: the reversing receipt prints through the same template with its
    // amounts negative as stored and "红冲 No.<original>" in its own cell;
    // from the entry screen (which does not carry the reference) the
    // register names the original. Its reprint carries both marks.
    void reversingReceipt()
    {
        Fixture fx;
        QVERIFY(fx.templateInstalled);
        const ReceiptRow original = fx.receipt(QStringLiteral("00000061"));
        PayAs(QStringLiteral("收费员甲"), DemoDM(), original.sjxh, kCategory, QStringLiteral("现金"),
              QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
        const ReceiptRow reversing = ReceiptBook::reverse(DemoDM(), original.sjxh, kCategory, QStringLiteral("户名开错"),
                                                          QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
        QCOMPARE(reversing.hcdh, original.sjxh);

        const ReceiptPrintResult r = fx.printing.printStored(reversing);
        QVERIFY2(r.done, qPrintable(fx.dialogs.texts().join('|')));
        QCOMPARE(fx.printedCell(kReversalRow, kReversalColumn), QStringLiteral("红冲 No.00000061"));
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QString());
        QCOMPARE(fx.printedCell(2, 13), QStringLiteral("NO.") + reversing.sjxh);
        QCOMPARE(fx.printedCell(4, 14), QStringLiteral("-30.3"));   // N4
        QCOMPARE(fx.printedCell(5, 14), QStringLiteral("-24.8"));   // N5
        QCOMPARE(fx.printedCell(7, 11), QStringLiteral("总合计金额：-104.7 元"));
        const QString paper = pdfText(jobDocument(r.jobId));
        for (const char *piece : {"红冲 No.00000061", "-104.7", "-30.3"})
            QVERIFY2(paper.contains(QString::fromUtf8(piece)), qPrintable(QString::fromUtf8(piece) + "\n" + paper));
        // MTRFEE_SHOT_DIR keeps the papers for looking at.
        if (const QString shots = qEnvironmentVariable("MTRFEE_SHOT_DIR"); !shots.isEmpty())
            QFile::copy(jobDocument(r.jobId), shots + QStringLiteral("/hongchong.pdf"));

        // Reprinted from a row without the reference: the register gives it.
        ReceiptRow withoutReference = reversing;
        withoutReference.hcdh.clear();
        const ReceiptPrintResult again = fx.printing.printStored(withoutReference);
        QVERIFY(again.done);
        QCOMPARE(fx.printedCell(kReversalRow, kReversalColumn), QStringLiteral("红冲 No.00000061"));
        QCOMPARE(fx.printedCell(kReprintRow, kReprintColumn), QStringLiteral("补打（第1次）"));
        // The original, reversed, carries no reversal mark of its own.
        QVERIFY(fx.printing.printStored(*Receipts::load(DemoDM(), original.sjxh, kCategory)).done);
        QCOMPARE(fx.printedCell(kReversalRow, kReversalColumn), QString());
    }
};

QTEST_MAIN(TestReprint)
#include "test_reprint.moc"
