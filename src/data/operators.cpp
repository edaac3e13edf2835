/*
 * Keeps the session's operator in one function-local static that current(), setCurrent() and Scope
 * all read and write, so there is one operator for the whole process. Roles map to their texts by
 * position in roleTexts(), and allows() decides per role which actions are permitted. require()
 * and refusalText() turn a refusal into the message the stores throw. load() builds an operator
 * from the employee table.
 */
#include "data/operators.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/schema.h"

namespace Operators {

namespace {

// Created on first use as the first employee of a new database with the Admin role, so code run
// before any login (tests, tools) acts as an administrator.
Operator &session()
{
    static Operator op{Schema::kFirstEmployeeCode, Schema::kFirstEmployeeName, Role::Admin};
    return op;
}

// Supplies the phrase refusalText() puts after the role; an Action outside the listed values gives
// an empty phrase.
QString actionText(Action action)
{
    switch (action) {
    case Action::EnterReceipt: return QStringLiteral("录入收据");
    case Action::ModifyReceipt: return QStringLiteral("修改收据");
    case Action::VoidOwnReceipt: return QStringLiteral("作废收据");
    case Action::VoidAnyReceipt: return QStringLiteral("作废其他人开具的收据");
    case Action::Reverse: return QStringLiteral("红冲收据");
    case Action::TakePayment: return QStringLiteral("收款");
    case Action::RefundBalance: return QStringLiteral("退还预存余额");
    case Action::WaiveLateFee: return QStringLiteral("减免滞纳金");
    case Action::UndoOwnPayment: return QStringLiteral("撤销收款");
    case Action::UndoAnyPayment: return QStringLiteral("撤销其他人或以前日期的收款");
    case Action::Reprint: return QStringLiteral("补打收据");
    case Action::Bill: return QStringLiteral("出账");
    case Action::ArchiveReceipts: return QStringLiteral("转入历史单据");
    case Action::AllTakings: return QStringLiteral("查看所有收款人的收费日报");
    case Action::Register: return QStringLiteral("查看收据号码使用情况和核对日志");
    case Action::EditHouseholds: return QStringLiteral("修改住户资料");
    case Action::ManageEmployees: return QStringLiteral("维护职员");
    case Action::ChangePrices: return QStringLiteral("修改单价和费用");
    case Action::Backup: return QStringLiteral("备份数据");
    case Action::Restore: return QStringLiteral("恢复数据");
    }
    return QString();
}

} // namespace

QString roleText(Role role)
{
    // Relies on the enum's order matching the list: Admin is 0, Clerk 1, Finance 2.
    return roleTexts().at(int(role));
}

const QStringList &roleTexts()
{
    static const QStringList texts{QStringLiteral("管理员"), QStringLiteral("收费员"), QStringLiteral("财务")};
    return texts;
}

std::optional<Role> roleOf(const QString &text)
{
    // The text is trimmed before matching, so a stored " 财务 " still finds index 2 and gives
    // Finance; an unknown text gives -1 and nullopt.
    const int i = roleTexts().indexOf(text.trimmed());
    if (i < 0)
        return std::nullopt;
    return Role(i);
}

// Admin is allowed every action; Clerk and Finance each have a fixed list. VoidAnyReceipt,
// ManageEmployees, ChangePrices and Restore appear in neither list, so only Admin may do them.
// UndoOwnPayment is in both lists.
bool allows(Role role, Action action)
{
    using A = Action;
    switch (role) {
    case Role::Admin:
        return true;
    case Role::Clerk:
        switch (action) {
        case A::EnterReceipt: case A::ModifyReceipt: case A::VoidOwnReceipt: case A::TakePayment:
        case A::UndoOwnPayment: case A::Reprint: case A::Bill: case A::ArchiveReceipts: case A::Backup:
        case A::EditHouseholds:
            return true;
        default:
            return false;
        }
    case Role::Finance:
        switch (action) {
        case A::Reverse: case A::UndoOwnPayment: case A::UndoAnyPayment: case A::AllTakings: case A::Register:
        case A::RefundBalance: case A::WaiveLateFee:
            return true;
        default:
            return false;
        }
    }
    // Reached only for a Role value outside the three named ones.
    return false;
}

QString refusalText(Role role, Action action)
{
    return QStringLiteral("您的角色（%1）不能%2。").arg(roleText(role), actionText(action));
}

void require(const Operator &op, Action action)
{
    if (!allows(op.role, action))
        throw AppError(refusalText(op.role, action));
}

const Operator &current()
{
    return session();
}

void setCurrent(const Operator &op)
{
    session() = op;
}

std::optional<Operator> load(TDemoDM &dm, const QString &code)
{
    TNamedQuery &q = dm.qcx;
    // Uses the data module's shared query and closes it before returning. The role falls back to
    // Admin through value_or both when js is empty and when it holds an unrecognised text.
    q.openWith(QStringLiteral("select zgxm, py, js from zgxxb where py= :py "), {{"py", code}});
    std::optional<Operator> op;
    if (!q.isEmpty())
        op = Operator{q.value(QStringLiteral("py")).toString(), q.value(QStringLiteral("zgxm")).toString(),
                      roleOf(q.value(QStringLiteral("js")).toString()).value_or(Role::Admin)};
    q.close();
    return op;
}

// Keeps a copy of the operator that was current, so nested scopes restore in reverse order as each
// one is destroyed.
Scope::Scope(const Operator &op)
    : m_previous(current())
{
    setCurrent(op);
}

Scope::~Scope()
{
    setCurrent(m_previous);
}

} // namespace Operators
