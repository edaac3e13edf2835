#include "basedata/unitprices.h"
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/officesettings.h"
#include "data/operators.h"
#include "settings/global.h"
#include "testdatabase.h"
#include "testoperators.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTest>
#include <memory>
#include <optional>

// The unit prices and the receipt title are the office's: every desk on one
// database reads the same, a change at one desk is what the others read
// next, and a database that has none yet takes the first administrator's
// desk's (logged). Runs on both engines: the second desk is a connection of
// its own to the same file or server database.
namespace {

using OfficeSettings::Prices;
using Role = Operators::Role;

const QString kOtherDesk = QStringLiteral("otherdesk");

// Another desk's connection to the database the data module has open.
struct OtherDesk
{
    OtherDesk()
    {
        QString error;
        if (!TDemoDM::openSeparate(TDemoDM::connection(), kOtherDesk, &error))
            qFatal("the other desk cannot connect: %s", qPrintable(error));
    }
    ~OtherDesk()
    {
        QSqlDatabase::database(kOtherDesk, false).close();
        QSqlDatabase::removeDatabase(kOtherDesk);
    }
    static QSqlDatabase db() { return QSqlDatabase::database(kOtherDesk, false); }
    // The other desk's price change, committed.
    void setPrices(const QString &electricity, const QString &water) const
    {
        QSqlDatabase d = db();
        QVERIFY(d.transaction());
        OfficeSettings::store(d, OfficeSettings::kElectricityPrice, electricity);
        OfficeSettings::store(d, OfficeSettings::kWaterPrice, water);
        QVERIFY(d.commit());
    }
    static QString value(const QString &name) { return OfficeSettings::value(db(), name).value_or(QStringLiteral("(none)")); }
};

// A desk: its program folder, its settings file and its database.
struct Desk : TestDatabase
{
    std::unique_ptr<TGlobal> global;

    explicit Desk(const QString &electricity = QStringLiteral("0.5"), const QString &water = QStringLiteral("2"),
                  const QString &title = QString())
    {
        global = std::make_unique<TGlobal>(dir.file("mtrfee.ini"));
        global->str_dj = electricity;
        global->str_djs = water;
        global->str_bt = title;
        global->WriteSettings();
    }
    ~Desk()
    {
        dm.reset();
        global.reset();
    }
    QByteArray file() const
    {
        QFile f(global->path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString office() { return TestSql::snapshot({OfficeSettings::kTable, EventLog::kTable}); }
    static QString stored(const QString &name)
    {
        return OfficeSettings::value(DemoDM(), name).value_or(QStringLiteral("(none)"));
    }
};

// The price rows of the log: who, and the fields named.
QStringList priceLog(const QStringList &fields)
{
    QStringList out;
    const QVariantList who = TestSql::column(QStringLiteral("select czy from czrzb where lx = :lx order by xh"),
                                             {{"lx", EventLog::Kind::kPrice}});
    const QVariantList content = TestSql::column(QStringLiteral("select nr from czrzb where lx = :lx order by xh"),
                                                 {{"lx", EventLog::Kind::kPrice}});
    for (int i = 0; i < content.size(); ++i) {
        QStringList values{who.value(i).toString()};
        for (const QString &f : fields)
            values << f + QLatin1Char('=') + EventLog::field(content[i].toString(), f);
        out << values.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

class TestOfficePrices : public QObject
{
    Q_OBJECT

private slots:
    // A price changed at one desk is the price every other desk reads next,
    // whatever its own file says; a change reads the prices before it from
    // the database, so the log names the other desk's price it replaced.
    void aChangeAtOneDeskIsTheOthers()
    {
        Desk desk;
        AsOperator admin(QStringLiteral("管理员甲"), Role::Admin);
        OtherDesk other;
        QCOMPARE(UnitPrices::current(DemoDM(), *desk.global), (Prices{"0.5", "2"}));   // no office prices yet

        other.setPrices(QStringLiteral("0.7"), QStringLiteral("3"));
        QCOMPARE(UnitPrices::current(DemoDM(), *desk.global), (Prices{"0.7", "3"}));
        QCOMPARE(desk.global->str_dj, QStringLiteral("0.5"));   // the file's copy is not the price in force

        QVERIFY(UnitPrices::change(DemoDM(), *desk.global, {QStringLiteral("0.8"), QStringLiteral(" 3 ")}));
        QCOMPARE(other.value(OfficeSettings::kElectricityPrice), QStringLiteral("0.8"));
        QCOMPARE(other.value(OfficeSettings::kWaterPrice), QStringLiteral("3"));
        QCOMPARE(priceLog({"electricity", "water", "source"}),
                 QStringList{QStringLiteral("管理员甲 electricity=0.7 -> 0.8 water= source=")});
        // The desk's file keeps the copy it always had.
        QCOMPARE(desk.global->str_dj, QStringLiteral("0.8"));
        QVERIFY(desk.file().contains("str_dj=0.8\n"));
        QVERIFY(EventLog::checkChain(DemoDM()).ok);
    }

    // The first save of prices on a database that has none: the prices
    // before were this desk's file's, and the log says so.
    void firstSaveNamesTheDesksFile()
    {
        Desk desk;
        AsOperator admin(QStringLiteral("管理员甲"), Role::Admin);
        QVERIFY(UnitPrices::change(DemoDM(), *desk.global, {QStringLiteral("0.6"), QStringLiteral("2")}));
        QCOMPARE(Desk::stored(OfficeSettings::kElectricityPrice), QStringLiteral("0.6"));
        QCOMPARE(Desk::stored(OfficeSettings::kWaterPrice), QStringLiteral("2"));
        const QStringList log = priceLog({"electricity", "source"});
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("管理员甲 electricity=0.5 -> 0.6 source=本机设置文件")), qPrintable(log[0]));
        QVERIFY2(log[0].contains(desk.global->path()), qPrintable(log[0]));
    }

    // A role that may not change prices changes nothing: not the database,
    // not the log, not the settings, not the file; whether or not the
    // database had prices before.
    void refusalChangesNothing_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("officeHasPrices");
        QTest::newRow("收费员, office prices") << int(Role::Clerk) << true;
        QTest::newRow("财务, office prices") << int(Role::Finance) << true;
        QTest::newRow("财务, none yet") << int(Role::Finance) << false;
    }
    void refusalChangesNothing()
    {
        QFETCH(int, role);
        QFETCH(bool, officeHasPrices);
        Desk desk;
        OtherDesk other;
        if (officeHasPrices)
            other.setPrices(QStringLiteral("0.7"), QStringLiteral("3"));
        const QString office = Desk::office();
        const QByteArray file = desk.file();
        AsOperator op(QStringLiteral("甲"), Role(role));
        try {
            UnitPrices::change(DemoDM(), *desk.global, {QStringLiteral("0.9"), QStringLiteral("9")});
            QFAIL("the change went through");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("不能修改单价")), qPrintable(e.message()));
        }
        QCOMPARE(Desk::office(), office);
        QCOMPARE(desk.file(), file);
        QCOMPARE(desk.global->str_dj, QStringLiteral("0.5"));
        QCOMPARE(desk.global->str_djs, QStringLiteral("2"));
        // An administrator's login takes nothing for such a role either.
        QCOMPARE(OfficeSettings::adoptDeskValues(DemoDM(), *desk.global), QStringList());
        QCOMPARE(Desk::office(), office);
    }

    // A database without prices (or title) takes the desk's file's when an
    // administrator logs in, logged with who and from which file; nothing
    // for other roles, for a file that holds no usable prices, or when
    // another desk was first.
    void databaseWithoutValuesTakesTheDesks_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("electricity");
        QTest::addColumn<QString>("water");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("otherWasFirst");
        QTest::addColumn<QString>("storedPrices");   // "electricity/water" in the database afterwards
        QTest::addColumn<QString>("storedTitle");
        QTest::addColumn<bool>("logged");
        QTest::newRow("administrator") << int(Role::Admin) << "0.5" << "2" << "收据" << false << "0.5/2" << "收据" << true;
        QTest::newRow("no water charged") << int(Role::Admin) << "0.5" << "0" << "" << false << "0.5/0" << "(none)" << true;
        QTest::newRow("收费员") << int(Role::Clerk) << "0.5" << "2" << "收据" << false << "(none)/(none)" << "(none)" << false;
        QTest::newRow("财务") << int(Role::Finance) << "0.5" << "2" << "收据" << false << "(none)/(none)" << "(none)" << false;
        QTest::newRow("file without prices") << int(Role::Admin) << "0" << "0" << "收据" << false << "(none)/(none)" << "收据" << false;
        QTest::newRow("price not a number") << int(Role::Admin) << "0.5" << "abc" << "" << false << "(none)/(none)" << "(none)" << false;
        QTest::newRow("another desk first") << int(Role::Admin) << "0.5" << "2" << "" << true << "0.7/3" << "(none)" << false;
    }
    void databaseWithoutValuesTakesTheDesks()
    {
        QFETCH(int, role);
        QFETCH(QString, electricity);
        QFETCH(QString, water);
        QFETCH(QString, title);
        QFETCH(bool, otherWasFirst);
        QFETCH(QString, storedPrices);
        QFETCH(QString, storedTitle);
        QFETCH(bool, logged);
        Desk desk(electricity, water, title);
        OtherDesk other;
        if (otherWasFirst)
            other.setPrices(QStringLiteral("0.7"), QStringLiteral("3"));
        AsOperator op(QStringLiteral("王经理"), Role(role));
        OfficeSettings::adoptDeskValues(DemoDM(), *desk.global);
        QCOMPARE(other.value(OfficeSettings::kElectricityPrice) + QLatin1Char('/') + other.value(OfficeSettings::kWaterPrice),
                 storedPrices);
        QCOMPARE(other.value(OfficeSettings::kReceiptTitle), storedTitle);
        const QStringList log = priceLog({"electricity", "water", "source"});
        QCOMPARE(log.size(), logged ? 1 : 0);
        if (logged) {
            QVERIFY2(log[0].startsWith(QStringLiteral("王经理 electricity=%1 water=%2 source=本机设置文件").arg(electricity, water)),
                     qPrintable(log[0]));
            QVERIFY2(log[0].contains(desk.global->path()), qPrintable(log[0]));
        }
        // Taken once: the next login stores and logs nothing more.
        const QString office = Desk::office();
        QCOMPARE(OfficeSettings::adoptDeskValues(DemoDM(), *desk.global), QStringList());
        QCOMPARE(Desk::office(), office);
        // What the desk reads from now on.
        if (storedTitle != QLatin1String("(none)"))
            QCOMPARE(OfficeSettings::receiptTitle(DemoDM(), *desk.global), storedTitle);
        if (otherWasFirst)
            QCOMPARE(UnitPrices::current(DemoDM(), *desk.global), (Prices{"0.7", "3"}));
    }

    // The title the office stored is every desk's, whatever a desk's file
    // says; a database without one shows the file's.
    void receiptTitleIsTheOffices()
    {
        Desk desk(QStringLiteral("0.5"), QStringLiteral("2"), QStringLiteral("本机标题"));
        QCOMPARE(OfficeSettings::receiptTitle(DemoDM(), *desk.global), QStringLiteral("本机标题"));
        OtherDesk other;
        OfficeSettings::store(OtherDesk::db(), OfficeSettings::kReceiptTitle, QStringLiteral("阳光物业收据"));
        QCOMPARE(OfficeSettings::receiptTitle(DemoDM(), *desk.global), QStringLiteral("阳光物业收据"));
    }

    // The entry form's start prices: the desk's last used within the
    // session, until the office's change (here or at another desk).
    void entryFormFollowsTheOffice()
    {
        Desk desk;
        OtherDesk other;
        OfficeSettings::PriceFollower follower;
        QVERIFY(!follower.follow(DemoDM(), *desk.global));   // no office prices: the file's stay
        QCOMPARE(desk.global->str_dj, QStringLiteral("0.5"));

        other.setPrices(QStringLiteral("0.6"), QStringLiteral("2.5"));
        QVERIFY(follower.follow(DemoDM(), *desk.global));
        QCOMPARE((Prices{desk.global->str_dj, desk.global->str_djs}), (Prices{"0.6", "2.5"}));

        desk.global->str_dj = QStringLiteral("0.9");   // typed on a receipt and saved
        QVERIFY(!follower.follow(DemoDM(), *desk.global));
        QCOMPARE(desk.global->str_dj, QStringLiteral("0.9"));

        other.setPrices(QStringLiteral("0.65"), QStringLiteral("2.5"));
        QVERIFY(follower.follow(DemoDM(), *desk.global));
        QCOMPARE((Prices{desk.global->str_dj, desk.global->str_djs}), (Prices{"0.65", "2.5"}));
    }

    // The statements on dwszb: a value is stored, replaced and read back as
    // text, exactly (no number conversion), on both engines.
    void valuesAreKeptAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << "0.5";
        QTest::newRow("trailing zeros") << "0.500";
        QTest::newRow("many decimals") << "1.23456789012345678";
        QTest::newRow("chinese") << "阳光小区物业水电费收据";
        QTest::newRow("empty") << "";
    }
    void valuesAreKeptAsText()
    {
        QFETCH(QString, text);
        Desk desk;
        OfficeSettings::store(DemoDM(), QStringLiteral("x"), QStringLiteral("before"));
        OfficeSettings::store(DemoDM(), QStringLiteral("x"), text);
        QCOMPARE(OfficeSettings::value(DemoDM(), QStringLiteral("x")), std::optional<QString>(text));
        QCOMPARE(TestSql::value(QStringLiteral("select count(*) from dwszb where mc = 'x'")).toInt(), 1);
        QCOMPARE(OfficeSettings::value(DemoDM(), QStringLiteral("y")), std::optional<QString>());
    }
};

QTEST_MAIN(TestOfficePrices)
#include "test_officeprices.moc"
