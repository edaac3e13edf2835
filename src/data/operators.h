#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class TDemoDM;

// Who works at the desk, and what each role may do. The employee who logged
// in is the operator of everything done in the session: receipts, payments,
// voids, reversals and reprints carry that name, and the stores refuse what
// the operator's role may not do (the screens disable those controls too).
namespace Operators {

enum class Role {
    Admin,     // 管理员: everything, including employees, backup and restore, prices
    Clerk,     // 收费员: entry, bills, collection, own takings, reprints
    Finance,   // 财务: reports, the register, reversals, everyone's takings; no entry
};

// "管理员", "收费员", "财务".
QString roleText(Role role);
// The role of that text; nullopt for an unknown text.
std::optional<Role> roleOf(const QString &text);
// The three role texts, in the order above.
const QStringList &roleTexts();

enum class Action {
    EnterReceipt,      // a new receipt at the desk
    ModifyReceipt,     // change an unpaid receipt
    VoidOwnReceipt,    // 作废 of a receipt the operator issued
    VoidAnyReceipt,    // 作废 of another operator's receipt
    Reverse,           // 红冲 of a paid receipt
    TakePayment,       // 收款, 预存 at the desk
    RefundBalance,     // 退款 of a household's prepaid balance
    WaiveLateFee,      // 减免 of a late fee
    UndoOwnPayment,    // 撤销收款 of a payment the operator took the same day
    UndoAnyPayment,    // 撤销收款 of any payment
    Reprint,           // a further print of a stored receipt
    Bill,              // the month's billing run, notices
    ArchiveReceipts,   // move the current receipts to the history
    AllTakings,        // the takings of every payee
    Register,          // the number register and the log check
    EditHouseholds,    // the households' data in base data (community, readings)
    ManageEmployees,
    ChangePrices,      // unit prices and the households' fees
    Backup,
    Restore,
};

struct Operator
{
    QString code;   // login code (zgxxb.py)
    QString name;   // zgxxb.zgxm: what receipts and payments record
    Role role = Role::Admin;
};

bool allows(Role role, Action action);

// "您的角色（收费员）不能作废其他收费员开具的收据。" and the like.
QString refusalText(Role role, Action action);

// Throws AppError with refusalText when the operator's role may not.
void require(const Operator &op, Action action);

// The operator of this session. Before a login (tests, command-line tools)
// it is the first employee of a new database, an administrator.
const Operator &current();
void setCurrent(const Operator &op);

// The employee with that login code as an operator; nullopt when there is none.
// An employee without a stored role is an administrator.
std::optional<Operator> load(TDemoDM &dm, const QString &code);

// Makes `op` the session's operator while it lives (tests, the command line).
class Scope
{
public:
    explicit Scope(const Operator &op);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Operator m_previous;
};

} // namespace Operators
