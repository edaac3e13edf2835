#pragma once

#include "data/numbermark.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TDemoDM;

// What putting a backup in place of the database would lose: the receipts
// (current and history), payments and register numbers the database holds
// and the backup does not. Read before anything is replaced, written to a
// workbook, and carried into the restored database as 丢失.
namespace RestoreLoss {

struct Receipt
{
    QString where;   // "当前" or "历史"
    QString lbmc;
    QString sjxh;
    QString bhmc;
    QString nf;
    QString yf;
    double cost = 0;
    QString fkzt;
    QString rq;
};

struct Payment
{
    qint64 iid = 0;
    QString sksj;
    QString skr;
    QString skfs;
    double je = 0;
    QString sjxh;
    QString lbmc;
};

struct Number
{
    QString lbmc;
    QString sjxh;
    QString state;   // in the database that is replaced
};

struct Loss
{
    QList<Receipt> receipts;
    QList<Payment> payments;
    QList<Number> numbers;         // registered numbers the backup lacks (those of the receipts included)
    NumberMark::Marks issued;      // the highest number of each category in the database replaced

    double receiptsTotal() const;
    double paymentsTotal() const;
    bool empty() const { return receipts.isEmpty() && payments.isEmpty() && numbers.isEmpty(); }
};

// Compares the database file with the backup file, both read only through a
// connection of their own. nullopt and a reason when either cannot be read.
std::optional<Loss> compare(const QString &database, const QString &backup, QString *why);

// "将丢失 2 张收据（合计 30.00 元）和 1 笔收款（合计 10.00 元）" for the question.
QString summary(const Loss &loss);

// The rows of the workbook that keeps what is lost: a heading, the receipts,
// then the payments.
QList<QStringList> sheetRows(const Loss &loss, const QString &backup);

// In the restored database (the data module's), in one transaction by the
// session's operator: every lost number registered 丢失 with the reason (with
// its receipt's household, month and amount), each lost payment a 丢失 row of
// the log, the numbers up to what the replaced database had issued 丢失 too,
// and one 恢复备份 row naming the backup, the kept copy and the workbook.
void record(TDemoDM &dm, const Loss &loss, const QString &backup, const QString &keptCopy, const QString &workbook);

} // namespace RestoreLoss
