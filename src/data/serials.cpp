#include "data/serials.h"

#include "common/apperror.h"
#include "data/demodm.h"

namespace Serials {

QString SerialText(qint64 number)
{
    if (number < 0 || number > 99999999)
        return QString();
    return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

qint64 ReadCounter(TDemoDM &dm, const QString &category)
{
    // No row or NULL reads as 0.
    return dm.qxh.count(QStringLiteral("select max(sjxh) as expr1001 from sjxhb where lbmc= :lbmc "), {{"lbmc", category}});
}

QString NextReceiptSerial(TDemoDM &dm, const QString &category)
{
    const qint64 counter = ReadCounter(dm, category);
    if (counter == 0)
        return QStringLiteral("00000001");
    return SerialText(counter + 1);
}

bool IsSerialIssued(TDemoDM &dm, const QString &serial, const QString &category)
{
    return dm.qpd.count(QStringLiteral("select count(*) as expr1001 from bciidb where sjxh= :sjxh and lbmc= :lbmc "),
                        {{"sjxh", serial}, {"lbmc", category}})
        != 0;
}

QString FreeSerial(TDemoDM &dm, const QString &category)
{
    for (qint64 n = ReadCounter(dm, category) + 1;; ++n) {
        const QString text = SerialText(n);
        if (text.isEmpty())
            throw AppError(kSerialsUsedUp);
        if (!IsSerialIssued(dm, text, category))
            return text;
    }
}

qint64 SerialNumber(const QString &serial)
{
    bool ok = false;
    const qint64 number = serial.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("“%1”不是有效的整数").arg(serial));
    return number;
}

void RegisterSerial(TDemoDM &dm, const QString &serial, const QString &category)
{
    dm.qins.run(QStringLiteral("insert into bciidb(sjxh,lbmc) values(:sjxh,:lbmc)"), {{"sjxh", serial}, {"lbmc", category}});
}

void IssueSerial(TDemoDM &dm, const QString &serial, const QString &category)
{
    // The number must be readable before anything is written.
    const qint64 number = SerialNumber(serial);
    DbTransaction tx(dm);
    RegisterSerial(dm, serial, category);
    TNamedQuery &u = dm.qup;
    u.run(QStringLiteral("update sjxhb set sjxh= :sjxh where lbmc= :lbmc "), {{"sjxh", number}, {"lbmc", category}});
    if (u.rowsAffected() == 0) {
        // A category met for the first time gets its counter row, so the
        // counter always advances.
        u.run(QStringLiteral("insert into sjxhb(lbmc,sjxh) values(:lbmc,:sjxh)"), {{"sjxh", number}, {"lbmc", category}});
    }
    tx.commit();
}

QString SerialForNewReceipt(TDemoDM &dm, const QString &shown, const QString &category)
{
    return IsSerialIssued(dm, shown, category) ? FreeSerial(dm, category) : shown;
}

} // namespace Serials
