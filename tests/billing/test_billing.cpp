// A month's readings imported at once: the checks of every row, the bills of
// the accepted ones (computed as the entry screen computes them), and the one
// transaction that stores all of them or none.
#include "billing/billingrun.h"
#include "billing/readingsheet.h"
#include "common/apperror.h"
#include "data/billingcheck.h"
#include "data/billingstore.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "data/numberregister.h"
#include "data/receiptbook.h"
#include "data/receiptterms.h"
#include "data/receiptstore.h"
#include "data/serials.h"
#include "entry/entryfield.h"
#include "entry/entrytab.h"
#include "recordingdialogs.h"
#include "scratchdir.h"
#include "faulttrigger.h"
#include "testdatabase.h"
#include "settings/global.h"
#include "text/numtext.h"
#include "controls.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMessageBox>
#include <QStringEncoder>
#include <QTest>

using Billing::Problem;
Q_DECLARE_METATYPE(QList<Billing::Problem>)

namespace {

QSqlQuery sql(const QString &text, const QVariantList &values = {})
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
    if (!q.prepare(text))
        qFatal("%s", qPrintable(text));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(text), qPrintable(q.lastError().text()));
    return q;
}

QVariant one(const QString &text, const QVariantList &values = {})
{
    QSqlQuery q = sql(text, values);
    return q.next() ? q.value(0) : QVariant();
}

// The columns of the statement's first row joined by "/", a number as %g
// shows it (the file keeps a double, the server an exact decimal).
QString joined(const QString &text)
{
    QSqlQuery q = sql(text);
    QStringList out;
    if (q.next())
        for (int c = 0; c < q.record().count(); ++c) {
            bool number = false;
            const double d = q.value(c).toString().toDouble(&number);
            out << (number ? QString::number(d, 'g', 6) : q.value(c).toString());
        }
    return out.join(QLatin1Char('/'));
}

QString name(int i)
{
    return QStringLiteral("住户%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Every row of the tables the billing writes, as one text.
QString snapshot()
{
    return TestSql::snapshot({"P_ORDERD", "bciidb", "sjxhb", "hhb", "kdfb"});
}

// The problem households of the 50-household sheet.
constexpr int kUnknown = 3, kBelow = 5, kUnusual = 7, kNotANumber = 9, kTwice = 11, kBilled = 13;

} // namespace

class BillingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    TDemoDM *m_dm = nullptr;
    std::unique_ptr<TGlobal> m_global;
    std::unique_ptr<RecordingDialogs> m_dialogs;

    Billing::BillSettings settings() const
    {
        return {QStringLiteral("2024"), QStringLiteral("03"), QStringLiteral("2024-03-31"),
                QStringLiteral("0.56"), QStringLiteral("3.15"), QStringLiteral("李四"), QStringLiteral("王五")};
    }

    // 50 households (but the unknown one), with readings, remembered fees
    // for some, six earlier receipts of the unusual one, a bill of this
    // month of the billed one; and the filled sheet, one row each (the
    // one twice), as a comma-separated file.
    QByteArray fiftyHouseholds()
    {
        for (int i = 1; i <= 50; ++i) {
            if (i == kUnknown)
                continue;
            sql(QStringLiteral("insert into hhb(hh,hm,cmc,hmpy,dd,dds) values(?,?,?,?,?,?)"),
                {QStringLiteral("%1-%2").arg(i % 2 ? "A" : "B").arg(i, 3, 10, QLatin1Char('0')), name(i),
                 i % 2 ? QStringLiteral("东区") : QStringLiteral("西区"), QStringLiteral("ZH"), 1000.5 + i, 100 + i * 0.25});
            if (i % 4 == 0)
                sql(QStringLiteral("insert into kdfb(hm,kdf,hzf) values(?,?,?)"), {name(i), 12.5, 300 + i});
        }
        for (int m = 1; m <= 6; ++m)
            sql(QStringLiteral("insert into P_ORDERDBAK(bhmc,nf,yf,cjdl,cjdls,bccjd,bccjds,sjxh,lbmc) values(?,?,?,10,2,?,?,?,'销售单')"),
                {name(kUnusual), QStringLiteral("2023"), QStringLiteral("%1").arg(m + 6, 2, 10, QLatin1Char('0')),
                 1000.5 + kUnusual, 100 + kUnusual * 0.25, QStringLiteral("0000000%1").arg(m + 2)});
        sql(QStringLiteral("insert into P_ORDERD(bhmc,nf,yf,sjxh,lbmc,fkzt) values(?,'2024','03','00000009','销售单','已付款')"),
            {name(kBilled)});
        // A number used before (a receipt since deleted) is never given again.
        sql(QStringLiteral("insert into bciidb(sjxh,lbmc) values('00000002','销售单')"));
        // The receipts above come into the register as a file of an older
        // version does: the billed household's month is taken.
        TestSql::adoptReceipts();

        QByteArray csv = "抄表单 2024年03月\r\n社区,户号,户名,上月电表数,上月水表数,本月电表数,本月水表数\r\n";
        auto line = [&](int i, const QString &e, const QString &w) {
            csv += QStringLiteral("%1,%2,%3,,,%4,%5\r\n")
                       .arg(i % 2 ? "东区" : "西区", QStringLiteral("X-%1").arg(i), name(i), e, w)
                       .toUtf8();
        };
        for (int i = 1; i <= 50; ++i) {
            const double e = 1000.5 + i + 20 + i * 0.35;   // usages with halves and odd tenths
            const double w = 100 + i * 0.25 + 3.5 + (i % 3);
            if (i == kBelow)
                line(i, FloatToText(1000.5 + i - 1), FloatToText(w));
            else if (i == kUnusual)
                line(i, FloatToText(1000.5 + i + 31), FloatToText(w));   // 31 > 3 × 10
            else if (i == kNotANumber)
                line(i, QStringLiteral("12O4"), FloatToText(w));
            else
                line(i, FloatToText(e), FloatToText(w));
            if (i == kTwice)
                line(i, FloatToText(e + 1), FloatToText(w));
        }
        return csv;
    }

    QList<Billing::CheckedRow> importSheet(const QByteArray &csv)
    {
        const QList<QStringList> cells = ReadingSheet::parseCsv(csv);
        const ReadingSheet::ColumnMap map = ReadingSheet::recognise(cells);
        if (!ReadingSheet::missingFields(map).isEmpty())
            qFatal("headings not recognised");
        return BillingRun::preview(*m_dm, ReadingSheet::rowsOf(cells, map), QStringLiteral("2024"), QStringLiteral("03"));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_dm = m_db->dm.get();
        m_global = std::make_unique<TGlobal>(m_db->dir.file(QStringLiteral("mtrfee.ini")));
        m_dialogs = std::make_unique<RecordingDialogs>();
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_global.reset();
        m_dm = nullptr;
        m_db.reset();
    }

    // The sheet of 50 households with one of each problem: each is marked,
    // the others become unpaid bills whose every amount is what the entry
    // screen shows for the same readings, and the skipped rows are listed.
    void fiftyHouseholdsWithOneOfEachProblem()
    {
        const QByteArray csv = fiftyHouseholds();
        const QList<Billing::CheckedRow> rows = importSheet(csv);
        QCOMPARE(rows.size(), 51);
        QHash<QString, QList<Problem>> marked;
        for (const Billing::CheckedRow &r : rows)
            if (!r.problems.isEmpty())
                marked[r.sheet.bhmc] = r.problems;
        QCOMPARE(marked.size(), 6);
        QCOMPARE(marked.value(name(kUnknown)), QList<Problem>{Problem::UnknownHousehold});
        QCOMPARE(marked.value(name(kBelow)), QList<Problem>{Problem::BelowLastMonth});
        QCOMPARE(marked.value(name(kUnusual)), QList<Problem>{Problem::UnusualUsage});
        QCOMPARE(marked.value(name(kNotANumber)), QList<Problem>{Problem::NotANumber});
        QCOMPARE(marked.value(name(kTwice)), QList<Problem>{Problem::Duplicate});
        QCOMPARE(marked.value(name(kBilled)), QList<Problem>{Problem::AlreadyBilled});

        const BillingRun::Result result = BillingRun::generate(*m_dm, rows, settings());
        QCOMPARE(result.stored, 45);   // 50 less unknown, below, not a number, twice, billed
        QCOMPARE(result.skipped.size(), 6);   // the household twice: both of its rows
        QStringList skippedNames;
        for (const BillingRun::Skipped &s : result.skipped) {
            skippedNames << s.name;
            QVERIFY(!s.reason.isEmpty());
            QVERIFY(result.summary().contains(QStringLiteral("第%1行 %2：%3").arg(s.line).arg(s.name, s.reason)));
        }
        QCOMPARE(skippedNames, (QStringList{name(kUnknown), name(kBelow), name(kNotANumber), name(kTwice), name(kTwice),
                                           name(kBilled)}));
        QVERIFY(result.summary().startsWith(QStringLiteral("已生成45张收据，合计")));

        // Serial numbers from the counter on (which covers every number
        // used before), each registered as issued.
        QCOMPARE(result.serials.first(), QStringLiteral("00000010"));
        QCOMPARE(result.serials.at(1), QStringLiteral("00000011"));
        QCOMPARE(result.serials.last(), QStringLiteral("00000054"));
        QCOMPARE(Serials::ReadCounter(*m_dm, QStringLiteral("销售单")), 54);
        QCOMPARE(one(QStringLiteral("select count(*) from bciidb")).toInt(), 1 + 6 + 1 + 45);
        QCOMPARE(one(QStringLiteral("select count(*) from bciidb where zt='已开' and nf='2024' and yf='03'")).toInt(), 46);
        QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD where fkzt='未付款'")).toInt(), 45);
        // The current list numbers all current receipts, the bills among
        // them, in entry order.
        {
            QStringList numbers;
            TNamedQuery &list = m_dm->P_OrderDADS;
            Receipts::openList(list);
            for (bool more = list.first(); more; more = list.next())
                numbers.prepend(list.value(QStringLiteral("pxxh")).toString());
            list.close();
            QCOMPARE(numbers.join(','),
                     [] { QStringList s; for (int i = 1; i <= 46; ++i) s << QString::number(i); return s.join(','); }());
        }

        // Every bill against the entry screen fed the same readings.
        TEntryTab tab;
        tab.show();
        QWidget *f = &tab;
        QSqlQuery q = sql(QStringLiteral("select bhmc,sccjd,bccjd,shsld,dj,sccjds,bccjds,shsls,djs,qtfy,fzfy,"
                                         "cjdl,jed,cjdls,jes,cost,fkzt,nf,yf,cmc,skr,cbr,bhh from P_ORDERD where fkzt='未付款' order by iid"));
        int checked = 0;
        double total = 0;
        while (q.next()) {
            const QString who = q.value(0).toString();
            const int i = who.mid(2).toInt();
            QSqlQuery h = sql(QStringLiteral("select dd,dds,hh,cmc from hhb where hm=?"), {who});
            QVERIFY(h.next());
            // The household now holds this month's readings.
            QCOMPARE(h.value(0).toDouble(), q.value(2).toDouble());
            QCOMPARE(h.value(1).toDouble(), q.value(6).toDouble());
            QCOMPARE(q.value(22).toString(), h.value(2).toString());
            QCOMPARE(q.value(19).toString(), h.value(3).toString());
            // Last month's readings as the entry screen finds them: the
            // household's, the unusual one's too (its receipts end there).
            const double lastE = 1000.5 + i;
            QCOMPARE(q.value(1).toDouble(), lastE);
            QCOMPARE(q.value(4).toDouble(), 0.56);
            QCOMPARE(q.value(8).toDouble(), 3.15);
            QCOMPARE(q.value(9).toDouble(), i % 4 == 0 ? 12.5 : 0.0);
            QCOMPARE(q.value(10).toDouble(), i % 4 == 0 ? 300.0 + i : 0.0);
            QCOMPARE(q.value(16).toString(), QStringLiteral("未付款"));
            QCOMPARE(q.value(17).toString() + q.value(18).toString(), QStringLiteral("202403"));
            QCOMPARE(q.value(20).toString(), QStringLiteral("李四"));

            const QList<std::pair<TEntryField *, int>> inputs {
                {control<TEntryField>(f, "Edit22"), 1}, {control<TEntryField>(f, "Edit21"), 2},
                {control<TEntryField>(f, "Edit8"), 3},  {control<TEntryField>(f, "Edit28"), 4},
                {control<TEntryField>(f, "Edit31"), 5}, {control<TEntryField>(f, "Edit30"), 6},
                {control<TEntryField>(f, "Edit24"), 7}, {control<TEntryField>(f, "Edit33"), 8},
                {control<TEntryField>(f, "Edit36"), 9}, {control<TEntryField>(f, "Edit37"), 10}};
            for (const auto &[field, column] : inputs)
                field->setFieldText(FloatToText(q.value(column).toDouble()));
            tab.BitBtn2Click();
            QCOMPARE(m_dialogs->texts(Dialogs::Kind::Error), QStringList());
            QCOMPARE(q.value(11).toDouble(), control<TEntryField>(f, "Edit27")->value());
            QCOMPARE(q.value(12).toDouble(), control<TEntryField>(f, "Edit29")->value());
            QCOMPARE(q.value(13).toDouble(), control<TEntryField>(f, "Edit32")->value());
            QCOMPARE(q.value(14).toDouble(), control<TEntryField>(f, "Edit34")->value());
            QCOMPARE(q.value(15).toDouble(), control<TEntryField>(f, "Edit35")->value());
            total += q.value(15).toDouble();
            ++checked;
        }
        QCOMPARE(checked, 45);
        QCOMPARE(FormatMoney(result.total), FormatMoney(total));

        // The same sheet again: every row of this month is billed now.
        for (const Billing::CheckedRow &r : importSheet(csv))
            if (r.sheet.bhmc != name(kUnknown))
                QVERIFY2(r.problems.contains(Problem::AlreadyBilled) || !r.accepted(), qPrintable(r.sheet.bhmc));
    }

    // A fault while storing the 25th bill: no bill, no issued number, no
    // changed household is left.
    void faultInTheMiddleStoresNothing()
    {
        const QList<Billing::CheckedRow> rows = importSheet(fiftyHouseholds());
        const QString before = snapshot();
        const qint64 counter = Serials::ReadCounter(*m_dm, QStringLiteral("销售单"));
        QVERIFY(FaultTrigger::create(QStringLiteral("injected_fault"), QStringLiteral("INSERT"), QStringLiteral("P_ORDERD"),
                                     QStringLiteral("injected fault"), QStringLiteral("new.bhmc='%1'").arg(name(25))));
        bool failed = false;
        try {
            BillingRun::generate(*m_dm, rows, settings());
        } catch (const AppError &e) {
            failed = true;
            QVERIFY2(e.message().contains(QStringLiteral("injected fault")), qPrintable(e.message()));
        }
        QVERIFY(failed);
        QVERIFY(FaultTrigger::drop(QStringLiteral("injected_fault"), QStringLiteral("P_ORDERD")));
        QCOMPARE(snapshot(), before);
        QCOMPARE(Serials::ReadCounter(*m_dm, QStringLiteral("销售单")), counter);
        // And the run goes through once the fault is gone.
        QCOMPARE(BillingRun::generate(*m_dm, rows, settings()).stored, 45);
    }

    // Two desks bill the same month from the same sheet, each checked before
    // either stored (the check and the question come before the run): the
    // second run is refused inside its transaction, stores nothing, and
    // every household has one bill of the month.
    void secondRunOfTheMonthIsRefusedInsideItsTransaction()
    {
        const QByteArray csv = fiftyHouseholds();
        const QList<Billing::CheckedRow> firstDesk = importSheet(csv);
        const QList<Billing::CheckedRow> secondDesk = importSheet(csv);
        QCOMPARE(BillingRun::generate(*m_dm, firstDesk, settings()).stored, 45);
        const QString before = snapshot();
        QString refusal;
        try {
            BillingRun::generate(*m_dm, secondDesk, settings());
        } catch (const AppError &e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.contains(QStringLiteral("本次出账没有保存任何账单")), qPrintable(refusal));
        QCOMPARE(snapshot(), before);
        QCOMPARE(one(QStringLiteral("select count(*) from (select bhmc from P_ORDERD where nf='2024' and yf='03'"
                                    " group by bhmc having count(*) > 1) as twice")).toInt(), 0);
        QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD where nf='2024' and yf='03'")).toInt(), 45 + 1);
        // Checked again, the second desk's sheet has nothing left to bill.
        for (const Billing::CheckedRow &r : importSheet(csv))
            QVERIFY2(!r.accepted() || r.sheet.bhmc == name(kUnknown), qPrintable(r.sheet.bhmc));
    }

    // Creating the unknown households makes their rows billable.
    void unknownHouseholdsCreated()
    {
        const QByteArray csv = fiftyHouseholds();
        QCOMPARE(BillingRun::createUnknownHouseholds(*m_dm, importSheet(csv)), 1);
        QCOMPARE(one(QStringLiteral("select cmc from hhb where hm=?"), {name(kUnknown)}).toString(), QStringLiteral("东区"));
        for (const Billing::CheckedRow &r : importSheet(csv))
            if (r.sheet.bhmc == name(kUnknown))
                QCOMPARE(r.problems, QList<Problem>{});
    }

    // A price the month's readings need that is 0, empty or no number
    // refuses the whole run before anything is computed or stored; a price
    // of a utility nobody used this month is not needed.
    void priceRefused_data()
    {
        QTest::addColumn<QString>("dj");
        QTest::addColumn<QString>("djs");
        QTest::addColumn<bool>("waterUsed");
        QTest::addColumn<QString>("refusal");   // "" = billed
        QTest::newRow("electricity 0") << "0" << "3.15" << true << "电费单价为0，请先设置单价";
        QTest::newRow("electricity 0.00") << "0.00" << "3.15" << true << "电费单价为0，请先设置单价";
        QTest::newRow("electricity empty") << "" << "3.15" << true << "电费单价未设置，请先设置单价";
        QTest::newRow("water 0") << "0.56" << "0" << true << "水费单价为0，请先设置单价";
        QTest::newRow("water not a number") << "0.56" << "abc" << true << "水费单价“abc”不是数值，请先设置单价";
        QTest::newRow("water 0, no water used") << "0.56" << "0" << false << "";
        QTest::newRow("both set") << "0.56" << "3.15" << true << "";
    }
    void priceRefused()
    {
        QFETCH(QString, dj);
        QFETCH(QString, djs);
        QFETCH(bool, waterUsed);
        QFETCH(QString, refusal);
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('A-1','甲','东区',100,10),('A-2','乙','东区',200,20)"));
        const QByteArray csv = waterUsed ? QByteArray("户名,本月电表数,本月水表数\n甲,150,15\n乙,210,20\n")
                                         : QByteArray("户名,本月电表数,本月水表数\n甲,150,10\n乙,210,20\n");
        const QList<Billing::CheckedRow> rows = importSheet(csv);
        QCOMPARE(Billing::priceRefusal(rows, dj, djs), refusal);
        Billing::BillSettings s = settings();
        s.dj = dj;
        s.djs = djs;
        const QString before = snapshot();
        QString refused;
        try {
            QCOMPARE(BillingRun::generate(*m_dm, rows, s).stored, 2);
        } catch (const AppError &e) {
            refused = e.message();
        }
        QCOMPARE(refused, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(snapshot(), before);
    }

    // Given up while storing, the run leaves the database as it was; given
    // up while checking, there is no preview.
    void cancelledRunStoresNothing()
    {
        const QList<Billing::CheckedRow> rows = importSheet(fiftyHouseholds());
        const QString before = snapshot();
        int told = 0;
        QVERIFY_THROWS_EXCEPTION(Billing::Cancelled,
                                 BillingRun::generate(*m_dm, rows, settings(), [&](int done, int total) {
                                     ++told;
                                     return done < total / 2;
                                 }));
        QVERIFY(told > 1);
        QCOMPARE(snapshot(), before);
        QCOMPARE(one(QStringLiteral("select count(*) from P_ORDERD where fkzt='未付款'")).toInt(), 0);

        QList<Billing::SheetRow> sheet;
        for (const Billing::CheckedRow &r : rows)
            sheet.append(r.sheet);
        int checked = 0;
        QVERIFY_THROWS_EXCEPTION(Billing::Cancelled,
                                 BillingRun::preview(*m_dm, sheet, QStringLiteral("2024"), QStringLiteral("03"),
                                                     [&](int done, int) { checked = done; return done < 10; }));
        QCOMPARE(checked, 10);

        // Given up after five rows, the unknown household of the third among
        // them: it is not kept.
        QVERIFY_THROWS_EXCEPTION(Billing::Cancelled,
                                 BillingRun::createUnknownHouseholds(*m_dm, rows, [](int done, int) { return done < 5; }));
        QCOMPARE(snapshot(), before);
    }

    // The summary of a large run counts the skipped rows by kind and lists
    // the first few of each: a re-import of 600 households, all billed,
    // gives a box that fits a 768-pixel screen.
    void summaryFitsTheScreen()
    {
        BillingRun::Result result;
        for (int i = 0; i < 600; ++i)
            result.skipped.append({i + 3, QStringLiteral("住户%1").arg(i, 3, 10, QLatin1Char('0')),
                                   QStringLiteral("该住户本月的收据已经存在，跳过"),
                                   Billing::problemTitle(Problem::AlreadyBilled)});
        for (int i = 0; i < 7; ++i)
            result.skipped.append({700 + i, QStringLiteral("甲%1").arg(i), QStringLiteral("电表本月抄表数5小于上月9"),
                                   Billing::problemTitle(Problem::BelowLastMonth)});
        result.skipped.append({800, QStringLiteral("丙"), QString(200, QChar(u'长')), QStringLiteral("金额无法计算")});
        const QString summary = result.summary();
        QVERIFY2(summary.count(QLatin1Char('\n')) <= 22, qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("跳过608行")));
        QVERIFY(summary.contains(QStringLiteral("本月的收据已经存在：600行")));
        QVERIFY(summary.contains(QStringLiteral("第3行 住户000：该住户本月的收据已经存在，跳过")));
        QVERIFY(summary.contains(QStringLiteral("第7行 住户004：")));
        QVERIFY(!summary.contains(QStringLiteral("第8行")));
        QVERIFY(summary.contains(QStringLiteral("…另有595行，见预览表")));
        QVERIFY(summary.contains(QStringLiteral("本月抄表数小于上月：7行")));
        QVERIFY(summary.contains(QStringLiteral("…另有2行，见预览表")));
        QVERIFY(summary.contains(QStringLiteral("金额无法计算：1行")));

        QMessageBox box(QMessageBox::Information, QStringLiteral("生成收据"), summary, QMessageBox::Ok);
        box.ensurePolished();
        QVERIFY2(box.sizeHint().height() < 768, qPrintable(QString::number(box.sizeHint().height())));
        QVERIFY2(box.sizeHint().width() < 1366, qPrintable(QString::number(box.sizeHint().width())));
    }

    // The month a sheet is of: from its title (the one the program
    // writes, and others like it), else from the file's name.
    void sheetPeriod_data()
    {
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("month");       // "2026-10", "" = none
        QTest::addColumn<QString>("community");   // "*" = all, "-" = none named
        const QStringList h = ReadingSheet::headings();
        QTest::newRow("our title") << QList<QStringList>{{ReadingSheet::title("2026", "10", "东区")}, h} << ""
                                   << "2026-10" << "东区";
        QTest::newRow("our title, all") << QList<QStringList>{{ReadingSheet::title("2026", "09", "")}, h} << "抄表单202611.xlsx"
                                        << "2026-09" << "*";
        QTest::newRow("one digit, blanks") << QList<QStringList>{{"", "  抄表单  2026 年 9 月 "}, h} << "" << "2026-09" << "-";
        QTest::newRow("no title: file name") << QList<QStringList>{h} << "/x/2025/抄表单202611.xlsx" << "2026-11" << "-";
        QTest::newRow("file name with 年月") << QList<QStringList>{h} << "抄表单 2026年3月.csv" << "2026-03" << "-";
        QTest::newRow("no month anywhere") << QList<QStringList>{h, {"东区", "1", "甲", "2026年10月"}} << "m.csv" << "" << "-";
        QTest::newRow("month 13 is none") << QList<QStringList>{{"抄表单 2026年13月"}, h} << "" << "" << "-";
    }
    void sheetPeriod()
    {
        QFETCH(QList<QStringList>, cells);
        QFETCH(QString, file);
        QFETCH(QString, month);
        QFETCH(QString, community);
        const ReadingSheet::Period p = ReadingSheet::period(cells, file);
        QCOMPARE(p.known() ? p.nf + QLatin1Char('-') + p.yf : QString(), month);
        QCOMPARE(!p.namesCommunity ? QStringLiteral("-") : p.allCommunities ? QStringLiteral("*") : p.community, community);
    }

    // Households created from a sheet start from its last month's readings;
    // so, when asked, do existing households that have no receipt yet and
    // readings of 0. One with a receipt, or readings of its own, keeps them.
    void openingReadingsTaken()
    {
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('1','新甲','东区',0,0),('2','有票','东区',0,0),"
                           "('3','有数','东区',50,5)"));
        sql(QStringLiteral("insert into P_ORDERDBAK(bhmc,nf,yf,bccjd,bccjds,sjxh,lbmc) values('有票','2023','01',0,0,'00000001','销售单')"));
        const QByteArray csv = "社区,户号,户名,上月电表数,上月水表数,本月电表数,本月水表数\n"
                               "东区,9,新户,120.5,30,150,35\n"
                               "东区,1,新甲,80,8,90,9\n"
                               "东区,2,有票,70,7,90,9\n"
                               "东区,3,有数,60,6,90,9\n";
        QList<Billing::CheckedRow> rows = importSheet(csv);
        QCOMPARE(BillingRun::createUnknownHouseholds(*m_dm, rows), 1);
        QCOMPARE(joined(QStringLiteral("select dd, dds from hhb where hm='新户'")), QStringLiteral("120.5/30"));

        rows = importSheet(csv);
        QStringList candidates;
        for (const Billing::CheckedRow &r : BillingRun::openingCandidates(rows))
            candidates << r.sheet.bhmc;
        QCOMPARE(candidates, QStringList{QStringLiteral("新甲")});
        QCOMPARE(BillingRun::takeOpeningReadings(*m_dm, rows), 1);
        QCOMPARE(joined(QStringLiteral("select dd, dds from hhb where hm='新甲'")), QStringLiteral("80/8"));
        QCOMPARE(joined(QStringLiteral("select dd, dds from hhb where hm='有票'")), QStringLiteral("0/0"));
        QCOMPARE(joined(QStringLiteral("select dd, dds from hhb where hm='有数'")), QStringLiteral("50/5"));

        // The bills then count from the opening readings.
        const BillingRun::Result result = BillingRun::generate(*m_dm, importSheet(csv), settings());
        QCOMPARE(result.stored, 4);
        QCOMPARE(joined(QStringLiteral("select sccjd, cjdl, cjdls from P_ORDERD where bhmc='新户'")),
                 QStringLiteral("120.5/29.5/5"));
        QCOMPARE(joined(QStringLiteral("select sccjd, cjdl from P_ORDERD where bhmc='新甲'")), QStringLiteral("80/10"));
    }

    // A household made from a sheet obeys what a typed one does: its name,
    // number and community fit their columns and hold no control characters,
    // its opening readings are numbers. A row that does not is a problem of
    // the preview and is not created; the others are.
    void createdHouseholdsChecked_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("refusal");   // "" = created
        QTest::newRow("100 characters") << QStringLiteral("东区,1,%1,,,1,1").arg(QString(100, QChar(u'名'))) << "";
        QTest::newRow("101 characters") << QStringLiteral("东区,1,%1,,,1,1").arg(QString(101, QChar(u'名')))
                                        << "户名超过100个字符，不能新建住户";
        QTest::newRow("line break") << QStringLiteral("东区,1,\"甲\n乙\",,,1,1") << "户名含有控制字符（如换行），不能新建住户";
        QTest::newRow("tab in the number") << QStringLiteral("东区,1\t2,甲,,,1,1") << "户号含有控制字符（如换行），不能新建住户";
        QTest::newRow("number of 31") << QStringLiteral("东区,%1,甲,,,1,1").arg(QString(31, QLatin1Char('9')))
                                      << "户号超过30个字符，不能新建住户";
        QTest::newRow("community of 101") << QStringLiteral("%1,1,甲,,,1,1").arg(QString(101, QChar(u'区')))
                                          << "社区超过100个字符，不能新建住户";
        QTest::newRow("opening reading not a number") << QStringLiteral("东区,1,甲,x1,,1,1")
                                                      << "上月电表数“x1”不是不小于0的数值，不能新建住户";
        QTest::newRow("opening reading below 0") << QStringLiteral("东区,1,甲,,-1,1,1")
                                                 << "上月水表数“-1”不是不小于0的数值，不能新建住户";
    }
    void createdHouseholdsChecked()
    {
        QFETCH(QString, line);
        QFETCH(QString, refusal);
        const QByteArray csv = "社区,户号,户名,上月电表数,上月水表数,本月电表数,本月水表数\n" + line.toUtf8()
            + "\n东区,2,好户,,,1,1\n";
        const QList<Billing::CheckedRow> rows = importSheet(csv);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].problems.contains(Problem::CannotCreate), !refusal.isEmpty());
        if (!refusal.isEmpty())
            QVERIFY2(rows[0].reason().contains(refusal), qPrintable(rows[0].reason()));
        QCOMPARE(BillingRun::createUnknownHouseholds(*m_dm, rows), refusal.isEmpty() ? 2 : 1);
        QCOMPARE(one(QStringLiteral("select count(*) from hhb")).toInt(), refusal.isEmpty() ? 2 : 1);
        QCOMPARE(one(QStringLiteral("select count(*) from hhb where hm='好户'")).toInt(), 1);
    }

    // The checks find last month's readings as the entry screen does
    // (Households::previousReadings), whichever receipts a household has.
    void lastReadingsAsTheEntryScreen_data()
    {
        QTest::addColumn<QString>("receipts");   // "table:nf-yf:reading;..." (c = current, h = history)
        QTest::addColumn<double>("expected");
        QTest::newRow("none: the household's own") << "" << 7.0;
        QTest::newRow("current earlier month") << "c:2024-01:11;c:2024-02:12" << 12.0;
        QTest::newRow("history later than current") << "c:2023-11:21;h:2024-01:22" << 22.0;
        QTest::newRow("current later than history") << "h:2023-11:31;c:2024-02:32" << 32.0;
        QTest::newRow("same month: the current one") << "h:2024-02:41;c:2024-02:42" << 42.0;
        QTest::newRow("same month twice: the later row") << "c:2024-02:51;c:2024-02:52" << 52.0;
        QTest::newRow("this and later months ignored") << "c:2024-01:61;c:2024-03:62;h:2024-05:63" << 61.0;
        QTest::newRow("earlier year") << "h:2023-12:71;h:2022-12:72" << 71.0;
    }
    void lastReadingsAsTheEntryScreen()
    {
        QFETCH(QString, receipts);
        QFETCH(double, expected);
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('1','甲','东区',7,70)"));
        int serial = 0;
        for (const QString &r : receipts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = r.split(QLatin1Char(':'));
            sql(QStringLiteral("insert into %1(bhmc,nf,yf,bccjd,bccjds,sjxh,lbmc) values('甲',?,?,?,?,?,'销售单')")
                    .arg(p[0] == QLatin1String("c") ? "P_ORDERD" : "P_ORDERDBAK"),
                {p[1].left(4), p[1].mid(5), p[2].toDouble(), p[2].toDouble() * 10, QString::number(++serial)});
        }
        const Households::Readings entry = Households::previousReadings(*m_dm, QStringLiteral("甲"), "2024", "03");
        const Billing::HouseholdFacts facts = Billing::factsOf(*m_dm, QStringLiteral("甲"), "2024", "03");
        QCOMPARE(entry.electricity, expected);
        QCOMPARE(facts.lastElectricity, entry.electricity);
        QCOMPARE(facts.lastWater, entry.water);
    }

    // The rest of what the checks read of a household, against the stores
    // that read each fact alone: known (names compare case-blind), the mean
    // usage of its last six receipts before the month (current and history
    // alike, later months left out), any receipt at all, the live bill of
    // the month (a voided one leaves the month open) and the remembered fees.
    void otherFactsAsTheStoresGiveThem()
    {
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('1','甲','东区',7,70),('2','乙','东区',8,80),"
                           "('3','丙','东区',9,90),('4','ABC','西区',1,10)"));
        int serial = 0;
        auto receipt = [&](const char *table, const QString &who, const QString &nf, const QString &yf, double kwh) {
            sql(QStringLiteral("insert into %1(bhmc,nf,yf,cjdl,cjdls,bccjd,bccjds,sjxh,lbmc) values(?,?,?,?,?,0,0,?,'销售单')")
                    .arg(QLatin1String(table)),
                {who, nf, yf, kwh, kwh / 10, QStringLiteral("9%1").arg(++serial, 7, 10, QLatin1Char('0'))});
        };
        for (int m = 8; m <= 12; ++m)
            receipt("P_ORDERDBAK", QStringLiteral("甲"), QStringLiteral("2023"), QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')),
                    (m - 7) * 10);                                                   // 10 .. 50
        receipt("P_ORDERDBAK", QStringLiteral("甲"), QStringLiteral("2024"), QStringLiteral("01"), 60);
        receipt("P_ORDERD", QStringLiteral("甲"), QStringLiteral("2024"), QStringLiteral("02"), 100);
        receipt("P_ORDERD", QStringLiteral("甲"), QStringLiteral("2024"), QStringLiteral("04"), 999);   // after the month
        sql(QStringLiteral("insert into kdfb(hm,kdf,hzf) values('甲',12.5,300)"));

        // 乙 billed for the month, 丙 billed and the bill voided.
        ReceiptRow bill;
        bill.lbmc = ReceiptTerms::kCategory;
        bill.nf = QStringLiteral("2024");
        bill.yf = QStringLiteral("03");
        bill.fkzt = ReceiptTerms::kUnpaid;
        bill.cost = 10;
        QList<ReceiptRow> bills;
        for (const char *who : {"乙", "丙"}) {
            bill.bhmc = QString::fromUtf8(who);
            bills << bill;
        }
        const QStringList serials = Billing::storeBills(*m_dm, bills);
        ReceiptBook::voidReceipt(*m_dm, Receipts::Table::Current, serials[1], ReceiptTerms::kCategory, QStringLiteral("读数错误"));

        const QString nf = QStringLiteral("2024"), yf = QStringLiteral("03");
        for (const QString &who : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("abc"),
                                   QStringLiteral("丁")}) {
            const Billing::HouseholdFacts f = Billing::factsOf(*m_dm, who, nf, yf);
            const bool known = one(QStringLiteral("select count(*) from hhb where hm=?"), {who}).toInt() > 0;
            QCOMPARE(f.known, known);
            QCOMPARE(f.billed, NumberRegister::liveNumber(*m_dm, ReceiptTerms::kCategory, who, nf, yf).has_value());
            const std::optional<Households::Fees> fees = Households::rememberedFees(*m_dm, who);
            QCOMPARE(f.other, fees ? fees->other : 0.0);
            QCOMPARE(f.rent, fees ? fees->rent : 0.0);
            const int receipts = one(QStringLiteral("select count(*) from P_ORDERD where bhmc=?"), {who}).toInt()
                + one(QStringLiteral("select count(*) from P_ORDERDBAK where bhmc=?"), {who}).toInt();
            QCOMPARE(f.anyReceipt, known && receipts > 0);
        }
        const Billing::HouseholdFacts jia = Billing::factsOf(*m_dm, QStringLiteral("甲"), nf, yf);
        QVERIFY(jia.averageElectricity && jia.averageWater);
        QCOMPARE(*jia.averageElectricity, (100 + 60 + 50 + 40 + 30 + 20) / 6.0);
        QCOMPARE(*jia.averageWater, (10 + 6 + 5 + 4 + 3 + 2) / 6.0);
        QVERIFY(Billing::factsOf(*m_dm, QStringLiteral("乙"), nf, yf).billed);
        QVERIFY(!Billing::factsOf(*m_dm, QStringLiteral("丙"), nf, yf).billed);
        QVERIFY(Billing::factsOf(*m_dm, QStringLiteral("abc"), nf, yf).known);
        QCOMPARE(Billing::factsOf(*m_dm, QStringLiteral("abc"), nf, yf).cmc, QStringLiteral("西区"));
        const Billing::HouseholdFacts unknown = Billing::factsOf(*m_dm, QStringLiteral("丁"), nf, yf);
        QVERIFY(!unknown.known && !unknown.averageElectricity && unknown.lastElectricity == 0);
    }

    // A sheet of more households than are asked for at once, in any order,
    // names repeated in another letter case, with spaces, empty: each
    // household's facts are its own, as the fixture made them.
    void sheetOfManyHouseholdsGetsEachItsOwnFacts()
    {
        const int n = 250;
        const QString nf = QStringLiteral("2024"), yf = QStringLiteral("03");
        auto nameOf = [](int i) { return QStringLiteral("hh%1").arg(i, 3, 10, QLatin1Char('0')); };
        QList<ReceiptRow> bills;
        for (int i = 1; i <= n; ++i) {
            const QString who = nameOf(i);
            if (i % 10 != 0)
                sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values(?,?,'东区',?,?)"), {QString::number(i), who, i * 1000, i * 2000});
            if (i % 3 != 0)
                sql(QStringLiteral("insert into P_ORDERDBAK(bhmc,nf,yf,cjdl,cjdls,bccjd,bccjds,sjxh,lbmc) values(?,'2024','02',?,?,?,?,?,'销售单')"),
                    {who, i, i * 10, i + 0.5, i + 0.25, QStringLiteral("8%1").arg(i, 7, 10, QLatin1Char('0'))});
            if (i % 4 == 0)
                sql(QStringLiteral("insert into kdfb(hm,kdf,hzf) values(?,?,?)"), {who, i / 4.0, i * 3.0});
            // (A bill keeps its readings with the household: only where an
            // earlier receipt gives last month's, and of a known household.)
            if (i % 7 == 0 && i % 3 != 0 && i % 10 != 0) {
                ReceiptRow bill;
                bill.lbmc = ReceiptTerms::kCategory;
                bill.nf = nf;
                bill.yf = yf;
                bill.fkzt = ReceiptTerms::kUnpaid;
                bill.cost = 10;
                bill.bhmc = who;
                bills << bill;
            }
        }
        Billing::storeBills(*m_dm, bills);
        // The sheet: every household from the last, some twice in capitals
        // or with spaces, an empty name between.
        QStringList sheet;
        for (int i = n; i >= 1; --i) {
            sheet << nameOf(i);
            if (i % 9 == 0)
                sheet << nameOf(i / 2).toUpper() << QString() << QStringLiteral(" %1 ").arg(nameOf(i + 1));
        }
        Billing::FactsReader reader(*m_dm, nf, yf, sheet);
        for (const QString &asked : std::as_const(sheet)) {
            const QString name = asked.trimmed();
            if (name.isEmpty())
                continue;
            const int i = name.mid(2).toInt();
            const Billing::HouseholdFacts f = reader.read(name);
            QCOMPARE(f.known, i % 10 != 0);
            QCOMPARE(f.hh, f.known ? QString::number(i) : QString());
            QCOMPARE(f.lastElectricity, i % 3 != 0 ? i + 0.5 : (f.known ? i * 1000.0 : 0.0));
            QCOMPARE(f.lastWater, i % 3 != 0 ? i + 0.25 : (f.known ? i * 2000.0 : 0.0));
            QCOMPARE(f.averageElectricity.has_value(), i % 3 != 0);
            if (f.averageElectricity)
                QCOMPARE(*f.averageElectricity, double(i));
            QCOMPARE(f.anyReceipt, f.known && i % 3 != 0);
            QCOMPARE(f.billed, i % 7 == 0 && i % 3 != 0 && i % 10 != 0);
            QCOMPARE(f.other, i % 4 == 0 ? i / 4.0 : 0.0);
            QCOMPARE(f.rent, i % 4 == 0 ? i * 3.0 : 0.0);
        }
        // A name the sheet does not hold is read as well.
        QVERIFY(reader.read(QStringLiteral("HH001")).known);
        QVERIFY(!reader.read(QStringLiteral("无此户")).known);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("electricity");
        QTest::addColumn<QString>("water");
        QTest::addColumn<double>("lastE");
        QTest::addColumn<double>("average");   // < 0: no earlier receipts
        QTest::addColumn<QList<Problem>>("expected");
        using L = QList<Problem>;
        QTest::newRow("clean") << "120" << "10" << 100.0 << 10.0 << L{};
        QTest::newRow("same as last month") << "100" << "10" << 100.0 << 10.0 << L{};
        QTest::newRow("exactly three times") << "130" << "10" << 100.0 << 10.0 << L{};
        QTest::newRow("just over three times") << "130.1" << "10" << 100.0 << 10.0 << L{Problem::UnusualUsage};
        QTest::newRow("no earlier receipts") << "5000" << "10" << 100.0 << -1.0 << L{};
        QTest::newRow("average zero") << "5000" << "10" << 100.0 << 0.0 << L{};
        QTest::newRow("below") << "99.9" << "10" << 100.0 << 10.0 << L{Problem::BelowLastMonth};
        QTest::newRow("empty") << "" << "10" << 100.0 << 10.0 << L{Problem::NotANumber};
        QTest::newRow("letters") << "1o5" << "10" << 100.0 << 10.0 << L{Problem::NotANumber};
        QTest::newRow("two points") << "1.2.3" << "x" << 100.0 << 10.0 << L{Problem::NotANumber, Problem::NotANumber};
        QTest::newRow("blanks around") << " 120 " << "10" << 100.0 << 10.0 << L{};
        QTest::newRow("too large") << "1e300" << "10" << 100.0 << 10.0 << L{Problem::NotANumber};
    }
    void checks()
    {
        QFETCH(QString, electricity);
        QFETCH(QString, water);
        QFETCH(double, lastE);
        QFETCH(double, average);
        QFETCH(QList<Problem>, expected);
        Billing::HouseholdFacts facts;
        facts.known = true;
        facts.lastElectricity = lastE;
        facts.lastWater = 0;
        if (average >= 0)
            facts.averageElectricity = average;
        const QList<Billing::CheckedRow> rows =
            Billing::checkRows({{2, {}, {}, QStringLiteral("甲"), electricity, water, {}, {}}}, [&](const QString &) { return facts; });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().problems, expected);
        QCOMPARE(rows.first().messages.size(), expected.size());
        QCOMPARE(rows.first().accepted(), expected.isEmpty() || expected == QList<Problem>{Problem::UnusualUsage});
    }

    void householdTwiceIsAskedOnce()
    {
        int asked = 0;
        const QList<Billing::CheckedRow> rows = Billing::checkRows(
            {{2, {}, {}, QStringLiteral("甲"), "1", "1", {}, {}}, {3, {}, {}, QStringLiteral("乙"), "1", "1", {}, {}},
             {4, {}, {}, QStringLiteral(" 甲"), "2", "1", {}, {}}},
            [&](const QString &) { ++asked; Billing::HouseholdFacts f; f.known = true; return f; });
        QCOMPARE(asked, 2);
        QCOMPARE(rows[0].problems, QList<Problem>{Problem::Duplicate});
        QCOMPARE(rows[1].problems, QList<Problem>{});
        QCOMPARE(rows[2].problems, QList<Problem>{Problem::Duplicate});
    }

    void csv_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::newRow("plain") << QByteArray("a,b\n1,2\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("crlf, no last break") << QByteArray("a,b\r\n1,2") << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("quoted") << QByteArray("\"x,y\",\"say \"\"hi\"\"\"\n\"two\nlines\",\n")
                                << QList<QStringList>{{"x,y", "say \"hi\""}, {"two\nlines", ""}};
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF户名,本月电表数\n")
                                    << QList<QStringList>{{QStringLiteral("户名"), QStringLiteral("本月电表数")}};
        // How the program's own .csv keeps "0012" and "1-101" text.
        QTest::newRow("text kept as a formula") << QByteArray("\"=\"\"0012\"\"\",\"=\"\"1-1\"\"\"\"x\"\"\",=\"5\"\n")
                                                << QList<QStringList>{{"0012", "1-1\"x", "5"}};
        QStringEncoder gbk("GBK");
        const QByteArray gbkText = gbk.encode(QStringLiteral("户名,张三\n"));
        QTest::newRow("gbk") << gbkText << QList<QStringList>{{QStringLiteral("户名"), QStringLiteral("张三")}};
        QTest::newRow("empty") << QByteArray() << QList<QStringList>{};
        QTest::newRow("quote inside a field is text")
            << QByteArray("a,5\"3,b\n1,2,3\n") << QList<QStringList>{{"a", "5\"3", "b"}, {"1", "2", "3"}};
    }
    void csv()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<QStringList>, cells);
        QCOMPARE(ReadingSheet::parseCsv(data), cells);
    }

    // A quoted field that never ends: the file is refused with the line
    // the quote opens on, instead of its rest vanishing into one cell.
    void csvUnbalancedQuote()
    {
        QByteArray data = "户名,本月电表数,本月水表数\n";
        for (int i = 1; i <= 10; ++i)
            data += i == 3 ? QByteArray("\"甲3,1,1\n") : QStringLiteral("甲%1,1,1\n").arg(i).toUtf8();
        QString refusal;
        try {
            ReadingSheet::parseCsv(data);
        } catch (const AppError &e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.startsWith(QStringLiteral("第4行的引号没有配对")), qPrintable(refusal));
    }

    void headings_data()
    {
        QTest::addColumn<QList<QStringList>>("cells");
        QTest::addColumn<QList<int>>("columns");   // community, number, name, lastE, lastW, thisE, thisW
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<int>("headingRow");
        QTest::newRow("our own sheet") << QList<QStringList>{{"抄表单"}, ReadingSheet::headings()}
                                       << QList<int>{0, 1, 2, 3, 4, 5, 6} << QStringList{} << 1;
        QTest::newRow("other words and order")
            << QList<QStringList>{{"姓名", "本月 水表读数", "房号", "本月电度数", "小区"}}
            << QList<int>{4, 2, 0, -1, -1, 3, 1} << QStringList{} << 0;
        QTest::newRow("unrecognised reading") << QList<QStringList>{{"户名", "电", "水"}}
                                              << QList<int>{-1, -1, 0, -1, -1, -1, -1}
                                              << QStringList{QStringLiteral("本月电表数"), QStringLiteral("本月水表数")} << 0;
        QTest::newRow("no name heading") << QList<QStringList>{{"甲", "本月电表数", "本月水表数"}}
                                         << QList<int>{-1, -1, -1, -1, -1, 1, 2} << QStringList{QStringLiteral("户名")} << 0;
        // The title names 社区, but the headings for the mapping step are the
        // row below it.
        QTest::newRow("title above unknown headings")
            << QList<QStringList>{{"抄表单 2026年09月 全部社区"}, {"A", "B", "C"}, {"甲", "1", "2"}}
            << QList<int>{-1, -1, -1, -1, -1, -1, -1}
            << QStringList{QStringLiteral("户名"), QStringLiteral("本月电表数"), QStringLiteral("本月水表数")} << 1;
    }
    void headings()
    {
        QFETCH(QList<QStringList>, cells);
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, missing);
        QFETCH(int, headingRow);
        const ReadingSheet::ColumnMap map = ReadingSheet::recognise(cells);
        QList<int> got(std::begin(map.column), std::end(map.column));
        QCOMPARE(got, columns);
        QCOMPARE(ReadingSheet::missingFields(map), missing);
        QCOMPARE(map.headingRow, headingRow);
    }

    // The reading sheet lists every household of the community, sorted,
    // with last month's readings found as the entry screen finds them.
    void readingSheetRows()
    {
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('B-2','乙','东区',5,6),('A-1','甲','东区',7,8),('C-1','丙','西区',1,2)"));
        // A current receipt of an earlier month wins over the stored readings.
        sql(QStringLiteral("insert into P_ORDERD(bhmc,nf,yf,bccjd,bccjds,sjxh,lbmc) values('甲','2024','02',70.5,80,'1','销售单')"));
        const QList<QStringList> all =
            ReadingSheet::sheetRows(Billing::readingSheet(*m_dm, QString(), QStringLiteral("2024"), QStringLiteral("03")),
                                    QStringLiteral("抄表单"));
        QCOMPARE(all.size(), 5);
        QCOMPARE(all[1], ReadingSheet::headings());
        QCOMPARE(all[2], (QStringList{"东区", "A-1", "甲", "70.5", "80", "", ""}));
        QCOMPARE(all[3], (QStringList{"东区", "B-2", "乙", "5", "6", "", ""}));
        QCOMPARE(all[4], (QStringList{"西区", "C-1", "丙", "1", "2", "", ""}));
        QCOMPARE(Billing::readingSheet(*m_dm, QStringLiteral("西区"), QStringLiteral("2024"), QStringLiteral("03")).size(), 1);
        QCOMPARE(Households::communities(*m_dm), (QStringList{"东区", "西区"}));
    }

    // The saved sheet lists 户号 as people read them, not as text.
    void readingSheetInNaturalOrder()
    {
        sql(QStringLiteral("insert into hhb(hh,hm,cmc,dd,dds) values('10-202','甲','东区',0,0),('2-101','乙','东区',0,0),"
                           "('1-601','丙','东区',0,0),('1-9','丁','东区',0,0)"));
        QStringList numbers;
        for (const Billing::SheetHousehold &h : Billing::readingSheet(*m_dm, QString(), QStringLiteral("2024"), QStringLiteral("03")))
            numbers << h.hh;
        QCOMPARE(numbers, (QStringList{"1-9", "1-601", "2-101", "10-202"}));
    }
};

QTEST_MAIN(BillingTest)
#include "test_billing.moc"
