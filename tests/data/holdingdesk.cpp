// One desk's save that stops just before its commit and waits there:
//   mtrfee_holding_desk URL
// Prints "holding <number>" once the save holds the book (its receipt and
// number written, not committed), then sleeps until it is killed. Any
// failure before that ends it with "error <text>" and exit code 1.
#include "common/apperror.h"
#include "data/demodm.h"
#include "data/dberror.h"
#include "data/operators.h"
#include "data/receiptsave.h"
#include "data/serials.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        say(QStringLiteral("error usage: mtrfee_holding_desk URL"));
        return 2;
    }
    DbConnection connection;
    QString error;
    if (!DbConnection::fromUrl(QString::fromLocal8Bit(argv[1]), &connection, &error)) {
        say(QStringLiteral("error ") + error);
        return 2;
    }
    TDemoDM::setConnection(connection);
    TDemoDM dm;
    if (!dm.open()) {
        say(QStringLiteral("error ") + dm.lastOpenError());
        return 1;
    }
    const Operators::Scope clerk(Operators::Operator{QStringLiteral("hold"), QStringLiteral("收款员乙"), Operators::Role::Clerk});
    const QString shown = Serials::NextReceiptSerial(dm, QStringLiteral("销售单"));
    TDemoDM::setCommitProbe([&](bool committed) {
        if (committed)
            return;
        say(QStringLiteral("holding ") + shown);
        for (;;)
            QThread::sleep(1);
    });
    ShownReceipt r;
    for (const auto &[field, text] : std::initializer_list<std::pair<const char *, QString>>{
             {"edit41", QStringLiteral("被中断的户")}, {"Edit20", QStringLiteral("9-9")},
             {"Edit1", QStringLiteral("2024-03-05")},  {"Edit4", QStringLiteral("2024")},
             {"cbyf", QStringLiteral("03")},           {"Edit3", shown},
             {"edit2", QStringLiteral("温州")},         {"Edit21", QStringLiteral("150")},
             {"Edit22", QStringLiteral("100")},        {"Edit27", QStringLiteral("50")},
             {"Edit28", QStringLiteral("0.5")},        {"Edit29", QStringLiteral("25.00")},
             {"Edit30", QStringLiteral("35")},         {"Edit31", QStringLiteral("20")},
             {"Edit32", QStringLiteral("15")},         {"Edit33", QStringLiteral("2")},
             {"Edit34", QStringLiteral("30.00")},      {"Edit8", QStringLiteral("0")},
             {"Edit24", QStringLiteral("0")},          {"Edit36", QStringLiteral("0")},
             {"Edit37", QStringLiteral("0")},          {"Edit35", QStringLiteral("55.00")},
             {"cblb", QStringLiteral("销售单")},        {"cbfk", QStringLiteral("未付款")}})
        r.setText(QLatin1String(field), text);
    try {
        ReceiptSave::saveNew(dm, r, {});
    } catch (const AppError &e) {
        say(QStringLiteral("error ") + DbError::describe(e));
        return 1;
    }
    say(QStringLiteral("error the save ended without holding"));
    return 1;
}
