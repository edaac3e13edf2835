// The saves of the entry form without the form: what each outcome keeps in
// the database, the number a new receipt gets, when the print runs, and
// that the change is announced only once it is committed.
#include "common/apperror.h"
#include "data/dataevents.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/serials.h"
#include "faulttrigger.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <functional>

namespace {

// A receipt as the entry form shows it before a save.
ShownReceipt typedReceipt()
{
    ShownReceipt r;
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"edit41", "张三"},   {"Edit20", "3-201"}, {"Edit1", "2024-03-05"}, {"Edit4", "2024"},
             {"cbyf", "03"},       {"Edit3", "00000001"}, {"edit2", "温州"},     {"cbcbr", "王五"},
             {"Edit21", "150"},    {"Edit22", "100"},   {"Edit27", "50"},        {"Edit28", "0.5"},
             {"Edit29", "25.00"},  {"Edit30", "35"},    {"Edit31", "20"},        {"Edit32", "15"},
             {"Edit33", "2"},      {"Edit34", "30.00"}, {"Edit8", "0"},          {"Edit24", "0"},
             {"Edit36", "5"},      {"Edit37", "100"},   {"Edit35", "160.00"},    {"cbskr", "李四"},
             {"cblb", "销售单"},   {"cbfk", "已付款"}})
        r.setText(QLatin1String(field), QString::fromUtf8(text));
    return r;
}

qint64 count(const char *sql)
{
    return TestSql::value(QString::fromUtf8(sql)).toLongLong();
}

// The receipts another connection sees: those committed.
qint64 committedReceipts()
{
    qint64 n = -1;
    {
        QSqlDatabase reader = QSqlDatabase::cloneDatabase(TDemoDM::kConnectionName, QStringLiteral("reader"));
        if (reader.open()) {
            QSqlQuery q(reader);
            if (q.exec(QStringLiteral("select count(*) from P_ORDERD")) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return n;
}

// The stored payment as "payee/method/amount" (the amount in two decimals:
// the file keeps a double, the server an exact decimal); "" for none.
QString paymentText()
{
    TNamedQuery &q = DemoDM().qcx;
    q.openWith(QStringLiteral("select skr, skfs, je from skjlb"));
    const QString text = q.isEmpty() ? QString()
                                     : QStringLiteral("%1/%2/%3").arg(q.value(QStringLiteral("skr")).toString(),
                                                                      q.value(QStringLiteral("skfs")).toString(),
                                                                      QString::number(q.value(QStringLiteral("je")).toDouble(), 'f', 2));
    q.close();
    return text;
}

using Spoil = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(Spoil)

class ReceiptSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void newReceiptIsStoredUnderAFreeNumber()
    {
        TestDatabase db;
        // Another receipt holds the number on the form.
        TestSql::exec(QStringLiteral("insert into bciidb(sjxh, lbmc) values('00000001', '销售单')"));
        int announced = 0;
        qint64 storedWhenAnnounced = -1;
        const QMetaObject::Connection c = QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [&] {
            ++announced;
            storedWhenAnnounced = committedReceipts();
        });
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, typedReceipt(), {});
        QObject::disconnect(c);

        QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::Stored));
        QCOMPARE(out.serial, QStringLiteral("00000002"));
        QCOMPARE(TestSql::value(QStringLiteral("select sjxh from P_ORDERD where bhmc='张三'")).toString(), out.serial);
        QCOMPARE(TestSql::value(QStringLiteral("select bzsm1 from P_ORDERD")).toString(), QStringLiteral("2024年03月电费"));
        QCOMPARE(TestSql::value(QStringLiteral("select rq from P_ORDERD")).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(TestSql::value(QStringLiteral("select cost from P_ORDERD")).toDouble(), 160.0);
        QCOMPARE(Serials::NextReceiptSerial(*db.dm, QStringLiteral("销售单")), QStringLiteral("00000003"));
        QCOMPARE(TestSql::value(QStringLiteral("select dd from hhb where hm='张三'")).toDouble(), 150.0);
        QCOMPARE(announced, 1);
        QCOMPARE(storedWhenAnnounced, 1);
    }

    // The compute step's receipt is the one stored and printed; the print
    // comes after the receipt is stored and committed, with its number.
    void printSeesTheComputedReceiptAfterItIsCommitted()
    {
        TestDatabase db;
        QString printedSerial, printedTotal;
        qint64 storedWhenPrinted = -1;
        ReceiptSave::Steps steps;
        steps.compute = [] {
            ShownReceipt r = typedReceipt();
            r.setText(QStringLiteral("Edit35"), QStringLiteral("170.00"));
            return r;
        };
        steps.print = [&](const ShownReceipt &r) {
            printedSerial = r.row.sjxh;
            printedTotal = r.text(QStringLiteral("Edit35"));
            storedWhenPrinted = committedReceipts();
            return true;
        };
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, typedReceipt(), steps);
        QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::Stored));
        QCOMPARE(printedSerial, QStringLiteral("00000001"));
        QCOMPARE(printedTotal, QStringLiteral("170.00"));
        QCOMPARE(storedWhenPrinted, 1);
        QCOMPARE(TestSql::value(QStringLiteral("select cost from P_ORDERD")).toDouble(), 170.0);
    }

    // What each way of not storing keeps: the remembered fees stay after a
    // refused month and a stopped print (the readings too after the print),
    // nothing after an amount too large. Nothing is announced.
    void saveThatStoresNoReceipt_data()
    {
        QTest::addColumn<Spoil>("setUp");
        QTest::addColumn<QString>("field");   // a field the receipt shows otherwise ("" none)
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("printStops");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("feesKept");
        QTest::addColumn<int>("readingsKept");
        const int refused = int(ReceiptSave::Outcome::Result::Refused);
        const Spoil none = [] {};
        QTest::newRow("month already entered")
            << Spoil([] {
                   TestSql::exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf) values('9', '销售单', '张三', '2024', '03')"));
                   TestSql::adoptReceipts();
               })
            << "" << "" << false << refused
            << "该用户的的电费数据，在本月已经录入了，请在列表框中找到此用户，双击可直接修改！" << 1 << 0;
        QTest::newRow("month in the history")
            << Spoil([] {
                   TestSql::exec(QStringLiteral("insert into P_ORDERDBAK(sjxh, lbmc, bhmc, nf, yf) values('9', '销售单', '张三', '2024', '03')"));
                   TestSql::adoptReceipts();
               })
            << "" << "" << false << refused
            << "历史数据表中已经存在此用户本月的记录了，请到历史单据查询界面，先删除本月用户记录,再重新录入！" << 1 << 0;
        QTest::newRow("rent too large") << none << "Edit37" << "1e16" << false << refused
                                        << "房租费用超出能保存的范围（整数部分最多15位），单据没有保存" << 0 << 0;
    }
    void saveThatStoresNoReceipt()
    {
        QFETCH(Spoil, setUp);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, printStops);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(int, feesKept);
        QFETCH(int, readingsKept);
        TestDatabase db;
        setUp();
        const qint64 receiptsBefore = count("select count(*) from P_ORDERD");
        const qint64 registeredBefore = count("select count(*) from bciidb");
        ShownReceipt receipt = typedReceipt();
        if (!field.isEmpty())
            receipt.setText(field, text);
        int prints = 0, announced = 0;
        ReceiptSave::Steps steps;
        if (printStops)
            steps.print = [&](const ShownReceipt &) { return ++prints, false; };
        const QMetaObject::Connection c =
            QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [&] { ++announced; });
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, receipt, steps);
        QObject::disconnect(c);

        QCOMPARE(int(out.result), result);
        QCOMPARE(out.message, message);
        QCOMPARE(prints, printStops ? 1 : 0);
        QCOMPARE(count("select count(*) from P_ORDERD"), receiptsBefore);
        QCOMPARE(count("select count(*) from bciidb"), registeredBefore);
        QCOMPARE(count("select count(*) from skjlb"), 0);
        QCOMPARE(count("select count(*) from kdfb where hm='张三'"), feesKept);
        QCOMPARE(count("select count(*) from hhb where hm='张三'"), readingsKept);
        QCOMPARE(announced, 0);
    }

    // A print that fails after the commit leaves the receipt stored, its
    // number issued, and says so with the number.
    void notPrintedAfterTheCommit()
    {
        TestDatabase db;
        int prints = 0;
        ReceiptSave::Steps steps;
        steps.print = [&](const ShownReceipt &) { return ++prints, false; };
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, typedReceipt(), steps);
        QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::NotPrinted));
        QCOMPARE(prints, 1);
        QCOMPARE(out.serial, QStringLiteral("00000001"));
        QVERIFY2(out.message.contains(QStringLiteral("00000001")) && out.message.contains(QStringLiteral("没有打印")),
                 qPrintable(out.message));
        QCOMPARE(committedReceipts(), 1);
        QCOMPARE(count("select count(*) from bciidb where sjxh='00000001' and zt='已开'"), 1);
        QCOMPARE(Serials::NextReceiptSerial(*db.dm, QStringLiteral("销售单")), QStringLiteral("00000002"));
    }

    // A receipt saved paid at the desk is stored with its payment: the
    // method asked (nothing asked for an unpaid one), the operator as payee,
    // in the day's takings. No method chosen: nothing of the receipt stored.
    void deskPayment_data()
    {
        QTest::addColumn<QString>("state");    // the payment state the form shows
        QTest::addColumn<QString>("answer");   // the method chosen ("" none)
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("payment");   // "payee/method/amount", "" none
        const int stored = int(ReceiptSave::Outcome::Result::Stored);
        QTest::newRow("paid, 微信") << "已付款" << "微信" << stored << 1 << "小李/微信/160.00";
        QTest::newRow("paid, 现金") << "已付款" << "现金" << stored << 1 << "小李/现金/160.00";
        QTest::newRow("paid, cancelled") << "已付款" << "" << int(ReceiptSave::Outcome::Result::Cancelled) << 1 << "";
        QTest::newRow("unpaid") << "未付款" << "" << stored << 0 << "";
    }
    void deskPayment()
    {
        QFETCH(QString, state);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(int, asked);
        QFETCH(QString, payment);
        TestDatabase db;
        AsOperator clerk(QStringLiteral("小李"));
        ShownReceipt receipt = typedReceipt();
        receipt.setText(QStringLiteral("cbfk"), state);
        int questions = 0;
        qint64 storedWhenAsked = -1;
        ReceiptSave::Steps steps;
        int lockedWhenAsked = -1;
        steps.paymentMethod = [&](const ShownReceipt &) -> std::optional<QString> {
            ++questions;
            storedWhenAsked = count("select count(*) from P_ORDERD");
            // Asked with the file not locked: another desk can save meanwhile.
            lockedWhenAsked = db.dm->transactionDepth();
            if (answer.isEmpty())
                return std::nullopt;
            return answer;
        };
        const ReceiptSave::Outcome out = ReceiptSave::saveNew(*db.dm, receipt, steps);
        QCOMPARE(int(out.result), result);
        QCOMPARE(questions, asked);
        if (asked) {
            QCOMPARE(storedWhenAsked, 0);   // asked before anything is stored
            QCOMPARE(lockedWhenAsked, 0);
        }
        QCOMPARE(paymentText(), payment);
        const bool kept = result == int(ReceiptSave::Outcome::Result::Stored);
        QCOMPARE(count("select count(*) from P_ORDERD"), kept ? 1 : 0);
        QCOMPARE(count("select count(*) from bciidb"), kept ? 1 : 0);
        // A cancelled save keeps nothing, not the household's readings either.
        QCOMPARE(count("select count(*) from hhb where hm='张三' and dd = 150"), kept ? 1 : 0);
        QCOMPARE(Serials::NextReceiptSerial(*db.dm, QStringLiteral("销售单")), kept ? QStringLiteral("00000002") : QStringLiteral("00000001"));
        if (kept)
            QCOMPARE(TestSql::value(QStringLiteral("select fkzt from P_ORDERD")).toString(), state);
        const QDate paidOn = QDate::currentDate();
        const Payments::Takings day = Payments::takings(*db.dm, {paidOn, paidOn, {}});
        QCOMPARE(day.total, payment.isEmpty() ? 0.0 : 160.0);
    }

    // A save whose storing fails (injected at the register) prints nothing:
    // no receipt, no register row, no payment, the counter where it was,
    // nothing announced, and the error goes on to the caller.
    void failedStoreIsNeverPrinted()
    {
        TestDatabase db;
        QVERIFY(FaultTrigger::create(QStringLiteral("injected"), QStringLiteral("INSERT"), QStringLiteral("bciidb"), QStringLiteral("injected")));
        int prints = 0, announced = 0;
        ReceiptSave::Steps steps;
        steps.paymentMethod = [](const ShownReceipt &) { return std::optional<QString>(QStringLiteral("现金")); };
        steps.print = [&prints](const ShownReceipt &) { return ++prints, true; };
        const QMetaObject::Connection c =
            QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [&] { ++announced; });
        bool failed = false;
        try {
            ReceiptSave::saveNew(*db.dm, typedReceipt(), steps);
        } catch (const AppError &e) {
            failed = e.message().contains(QStringLiteral("injected"));
        }
        QObject::disconnect(c);
        QVERIFY(failed);
        QCOMPARE(prints, 0);
        QCOMPARE(announced, 0);
        QCOMPARE(committedReceipts(), 0);
        QCOMPARE(count("select count(*) from P_ORDERD"), 0);
        QCOMPARE(count("select count(*) from bciidb"), 0);
        QCOMPARE(count("select count(*) from skjlb"), 0);
        QCOMPARE(Serials::NextReceiptSerial(*db.dm, QStringLiteral("销售单")), QStringLiteral("00000001"));
    }

    void changedReceipt()
    {
        TestDatabase db;
        // Stored by other means, above the counter, and taken into the register.
        TestSql::exec(QStringLiteral("insert into P_ORDERD(sjxh, lbmc, bhmc, nf, yf) values('00000007', '销售单', '张三', '2024', '03')"));
        TestSql::adoptReceipts();
        ShownReceipt receipt = typedReceipt();
        receipt.setText(QStringLiteral("Edit3"), QStringLiteral("00000007"));
        receipt.setText(QStringLiteral("Edit21"), QStringLiteral("170"));
        int announced = 0;
        const QMetaObject::Connection c =
            QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [&] { ++announced; });
        const ReceiptSave::Outcome out = ReceiptSave::saveChanges(*db.dm, receipt, {});
        QCOMPARE(int(out.result), int(ReceiptSave::Outcome::Result::Stored));
        QCOMPARE(TestSql::value(QStringLiteral("select bccjd from P_ORDERD")).toDouble(), 170.0);
        QCOMPARE(count("select count(*) from bciidb where sjxh='00000007'"), 1);
        QCOMPARE(Serials::NextReceiptSerial(*db.dm, QStringLiteral("销售单")), QStringLiteral("00000008"));
        QCOMPARE(announced, 1);

        // A receipt that is gone meanwhile: said, nothing kept, nothing announced.
        TestSql::exec(QStringLiteral("delete from P_ORDERD"));
        receipt.setText(QStringLiteral("Edit36"), QStringLiteral("9"));
        try {
            ReceiptSave::saveChanges(*db.dm, receipt, {});
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("单据号为00000007的单据已不在当前单据中，修改没有保存"));
        }
        QObject::disconnect(c);
        QCOMPARE(TestSql::value(QStringLiteral("select kdf from kdfb where hm='张三'")).toDouble(), 5.0);
        QCOMPARE(announced, 1);
    }
};

QTEST_GUILESS_MAIN(ReceiptSaveTest)
#include "test_receiptsave.moc"
