// One desk of several on one database, without a window: the stores as the
// entry and collection screens call them, and the month's billing as the
// billing tab runs it.
//   mtrfee_desk_driver URL 0 0      sets the database up: the households of
//                                   the billing runs (kCommunities
//                                   communities of kHouseholds each)
//   mtrfee_desk_driver URL DESK N [BILL_EVERY]
//                                   saves N receipts of households of its
//                                   own (every fourth paid at the desk),
//                                   between them pays receipts of any desk
//                                   and, after every BILL_EVERY-th save,
//                                   runs the next billing of the schedule
//                                   every desk follows (billingJob), so that
//                                   desks bill the same month at once
// Lines on standard output: "saved <number>", "paid <number>",
// "billed <number>" (a bill of a run), "billrun <community> <month>
// <stored>" (a run that went through), "refused <text>" (a payment another
// desk took first, a month already billed), "busy <text>" (the lock was
// not granted in time), and "done" at the end. Any other failure ends it
// with "error <text>" and exit code 1.
#include "billing/billingrun.h"
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/dberror.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/receiptterms.h"
#include "data/serials.h"
#include "text/numtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

ShownReceipt receiptOf(int desk, int n, bool paid, const QString &shownNumber)
{
    ShownReceipt r;
    const QString household = QStringLiteral("户%1-%2").arg(desk).arg(n);
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, QString>>{
             {"edit41", household},
             {"Edit20", QStringLiteral("%1-%2").arg(desk).arg(n)},
             {"Edit1", QStringLiteral("2024-03-05")},
             {"Edit4", QStringLiteral("2024")},
             {"cbyf", QStringLiteral("03")},
             {"Edit3", shownNumber},
             {"edit2", QStringLiteral("温州")},
             {"cbcbr", QStringLiteral("王五")},
             {"Edit21", QStringLiteral("150")},
             {"Edit22", QStringLiteral("100")},
             {"Edit27", QStringLiteral("50")},
             {"Edit28", QStringLiteral("0.5")},
             {"Edit29", QStringLiteral("25.00")},
             {"Edit30", QStringLiteral("35")},
             {"Edit31", QStringLiteral("20")},
             {"Edit32", QStringLiteral("15")},
             {"Edit33", QStringLiteral("2")},
             {"Edit34", QStringLiteral("30.00")},
             {"Edit8", QStringLiteral("0")},
             {"Edit24", QStringLiteral("0")},
             {"Edit36", QStringLiteral("5")},
             {"Edit37", QStringLiteral("100")},
             {"Edit35", QStringLiteral("160.00")},
             {"cbskr", QStringLiteral("收款员%1").arg(desk)},
             {"cblb", QStringLiteral("销售单")},
             {"cbfk", paid ? ReceiptTerms::kPaid : ReceiptTerms::kUnpaid}})
        r.setText(QLatin1String(field), text);
    return r;
}

// An unpaid receipt of any desk, picked at random among a few.
QString someUnpaid()
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
    q.exec(QStringLiteral("select sjxh from P_ORDERD where fkzt = '%1' order by iid desc limit 8").arg(ReceiptTerms::kUnpaid));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found.isEmpty() ? QString() : found[QRandomGenerator::global()->bounded(int(found.size()))];
}

constexpr int kCommunities = 4;
constexpr int kHouseholds = 12;
const QString kBillingYear = QStringLiteral("2025");

// The j-th billing run of the schedule: a community and a month of
// kBillingYear, the communities in turn.
std::pair<QString, QString> billingJob(int j)
{
    return {QStringLiteral("片区%1").arg(j % kCommunities + 1), QStringLiteral("%1").arg(j % 12 + 1, 2, 10, QLatin1Char('0'))};
}

void setUp()
{
    QSqlQuery q(QSqlDatabase::database(TDemoDM::kConnectionName));
    for (int c = 1; c <= kCommunities; ++c)
        for (int h = 1; h <= kHouseholds; ++h)
            if (!q.exec(QStringLiteral("insert into hhb(hh, hm, cmc, dd, dds) values('%1-%2', '住户%1-%2', '片区%1', %3, %4)")
                            .arg(c)
                            .arg(h)
                            .arg(100 * h)
                            .arg(10 * h)))
                throw AppError(QStringLiteral("households not set up"), q.lastError().text());
}

// The month's billing of a community: the sheet of its households with
// this month's readings filled in, checked, and the accepted rows billed.
// Another desk may have billed the month first: before the check (nothing
// is accepted, nothing stored) or inside the run's transaction (refused).
void bill(TDemoDM &dm, const QString &community, const QString &month)
{
    QList<Billing::SheetRow> sheet;
    for (const Billing::SheetHousehold &h : Billing::readingSheet(dm, community, kBillingYear, month)) {
        Billing::SheetRow r;
        r.line = int(sheet.size()) + 3;
        r.cmc = h.cmc;
        r.bhh = h.hh;
        r.bhmc = h.hm;
        r.bccjd = FloatToText(h.last.electricity + 10);
        r.bccjds = FloatToText(h.last.water + 2);
        sheet << r;
    }
    const QList<Billing::CheckedRow> rows = BillingRun::preview(dm, sheet, kBillingYear, month);
    try {
        const BillingRun::Result result = BillingRun::generate(
            dm, rows, {kBillingYear, month, kBillingYear + QStringLiteral("-") + month + QStringLiteral("-28"), QStringLiteral("0.5"),
                       QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("王五")});
        for (const QString &serial : result.serials)
            say(QStringLiteral("billed ") + serial);
        say(QStringLiteral("billrun %1 %2 %3").arg(community, month).arg(result.stored));
    } catch (const AppError &e) {
        if (!e.message().contains(QStringLiteral("本次出账没有保存任何账单")))
            throw;
        say(QStringLiteral("refused ") + e.message().section(QLatin1Char('\n'), 0, 0));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        say(QStringLiteral("error usage: mtrfee_desk_driver URL DESK N [BILL_EVERY]"));
        return 2;
    }
    DbConnection connection;
    QString error;
    if (!DbConnection::fromUrl(QString::fromLocal8Bit(argv[1]), &connection, &error)) {
        say(QStringLiteral("error ") + error);
        return 2;
    }
    const int desk = QString::fromLocal8Bit(argv[2]).toInt();
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    const int billEvery = argc == 5 ? QString::fromLocal8Bit(argv[4]).toInt() : 0;
    TDemoDM::setConnection(connection);
    TDemoDM dm;
    if (!dm.open()) {
        say(QStringLiteral("error ") + dm.lastOpenError());
        return 1;
    }
    const Operators::Scope clerk(Operators::Operator{QStringLiteral("skr%1").arg(desk), QStringLiteral("收款员%1").arg(desk),
                                                     Operators::Role::Clerk});
    if (desk == 0) {
        try {
            setUp();
        } catch (const AppError &e) {
            say(QStringLiteral("error ") + DbError::describe(e));
            return 1;
        }
    }
    const QString category = QStringLiteral("销售单");
    for (int n = 1; n <= count; ++n) {
        try {
            // The number the form would show, read before the save: another
            // desk may take it first.
            const QString shown = Serials::NextReceiptSerial(dm, category);
            const ReceiptSave::Outcome out = ReceiptSave::saveNew(dm, receiptOf(desk, n, n % 4 == 0, shown), {});
            if (out.result == ReceiptSave::Outcome::Result::Stored)
                say(QStringLiteral("saved ") + out.serial);
            else
                say(QStringLiteral("refused ") + out.message);
        } catch (const AppError &e) {
            if (e.message() == DbError::kServerBusy) {
                say(QStringLiteral("busy ") + e.message());
                continue;
            }
            say(QStringLiteral("error ") + DbError::describe(e));
            return 1;
        }
        if (billEvery > 0 && n % billEvery == 0) {
            const auto [community, month] = billingJob(n / billEvery - 1);
            try {
                bill(dm, community, month);
            } catch (const AppError &e) {
                if (e.message() != DbError::kServerBusy) {
                    say(QStringLiteral("error ") + DbError::describe(e));
                    return 1;
                }
                say(QStringLiteral("busy ") + e.message());
            }
        }
        if (n % 3 != 0)
            continue;
        const QString unpaid = someUnpaid();
        if (unpaid.isEmpty())
            continue;
        try {
            Payments::pay(dm, unpaid, category, Payments::methods().first(), QDateTime::currentDateTime());
            say(QStringLiteral("paid ") + unpaid);
        } catch (const AppError &e) {
            if (e.message() == DbError::kServerBusy)
                say(QStringLiteral("busy ") + e.message());
            else if (e.message().contains(QStringLiteral("不能重复收款")))
                say(QStringLiteral("refused ") + e.message());
            else {
                say(QStringLiteral("error ") + DbError::describe(e));
                return 1;
            }
        }
    }
    say(QStringLiteral("done"));
    return 0;
}
