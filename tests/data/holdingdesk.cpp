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
#include "typedreceipt.h"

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
    // A household of its own, under the number the form would show.
    ShownReceipt r = typedReceipt(9);
    r.setText(QStringLiteral("Edit3"), shown);
    try {
        ReceiptSave::saveNew(dm, r, {});
    } catch (const AppError &e) {
        say(QStringLiteral("error ") + DbError::describe(e));
        return 1;
    }
    say(QStringLiteral("error the save ended without holding"));
    return 1;
}
