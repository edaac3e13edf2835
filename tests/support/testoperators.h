#pragma once

#include "data/operators.h"
#include "data/paymentstore.h"

#include <QDateTime>
#include <QString>

// The session's operator in a test: the stores record and check whoever
// it names, as they do for the employee who logged in.
class AsOperator : public Operators::Scope
{
public:
    explicit AsOperator(const QString &name, Operators::Role role = Operators::Role::Clerk)
        : Operators::Scope(Operators::Operator{name, name.trimmed(), role})
    {
    }
};

// A payment taken by the clerk `payee`.
inline Payments::Payment PayAs(const QString &payee, TDemoDM &dm, const QString &sjxh, const QString &lbmc,
                               const QString &method, const QDateTime &when)
{
    AsOperator op(payee);
    return Payments::pay(dm, sjxh, lbmc, method, when);
}
