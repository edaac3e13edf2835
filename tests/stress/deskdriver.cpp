// One desk of several on one database, without a window: the stores as the
// entry and collection screens call them.
//   mtrfee_desk_driver URL DESK N   saves N receipts of households of its
//                                   own (every fourth paid at the desk) and
//                                   between them pays receipts of any desk
// Lines on standard output: "saved <number>", "paid <number>",
// "refused <text>" (a payment another desk took first, a month already
// billed), "busy <text>" (the lock was not granted in time), and "done" at
// the end. Any other failure ends it with "error <text>" and exit code 1.
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/dberror.h"
#include "data/operators.h"
#include "data/paymentstore.h"
#include "data/receiptsave.h"
#include "data/receiptterms.h"
#include "data/serials.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDatabase>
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        say(QStringLiteral("error usage: mtrfee_desk_driver URL DESK N"));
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
    TDemoDM::setConnection(connection);
    TDemoDM dm;
    if (!dm.open()) {
        say(QStringLiteral("error ") + dm.lastOpenError());
        return 1;
    }
    const Operators::Scope clerk(Operators::Operator{QStringLiteral("skr%1").arg(desk), QStringLiteral("收款员%1").arg(desk),
                                                     Operators::Role::Clerk});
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
