/*
 * Carries out the employee table's reads and changes on the data module's shared named queries.
 * Reads open qcx, qxh or qzg; columnOf, describe and passwordMatches close the query they opened
 * before returning. Each change runs its statement through qup inside a DbTransaction, in a fixed
 * order: it checks that the current operator may manage employees (setting one's own password
 * excepted), writes, re-counts the administrators so that a change leaving none throws and rolls
 * back, then appends a log row in the same transaction and commits.
 */
#include "data/employeestore.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/eventlog.h"
#include "data/passwords.h"

namespace Employees {

namespace {

// The values of one column over every row of the open query; closes it.
QStringList columnOf(TNamedQuery &q, const QString &column)
{
    // An empty result yields an empty list, because the loop stops as soon as first() gives false.
    QStringList out;
    for (bool more = q.first(); more; more = q.next())
        out << q.value(column).toString();
    q.close();
    return out;
}

// Employees whose stored role is not one of the lesser roles: an employee
// without a role (or with one the program does not know) is an
// administrator, as Operators::load reads it.
qint64 administrators(TDemoDM &dm)
{
    // coalesce and trim make a NULL, empty or blank role count as an administrator, and so does
    // any text other than exactly the clerk or finance role text. Example: three rows whose js are
    // the clerk text, '' and NULL count 2.
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from zgxxb"
                                       " where coalesce(trim(js), '') not in (:clerk, :finance)"),
                        {{"clerk", Operators::roleText(Operators::Role::Clerk)},
                         {"finance", Operators::roleText(Operators::Role::Finance)}});
}

// Inside the change's transaction, after the change: the refusal when it
// left no administrator (the transaction then takes the change back).
void keepAnAdministrator(TDemoDM &dm)
{
    // Called after the write and before commit, so the count already sees the change. The throw
    // leaves tx uncommitted, and its destructor takes the change back. In add this also refuses a
    // first employee who is not an administrator, since the count is then still zero.
    if (administrators(dm) == 0)
        throw AppError(QStringLiteral("至少要有一名%1，不能删除最后一名%1或改变他的角色；新建数据的第一名职员也须是%1。")
                           .arg(Operators::roleText(Operators::Role::Admin)));
}

// The employee who is logged in cannot remove himself: the session would
// go on under a name the table no longer holds.
void refuseRemovingOneself(TDemoDM &dm, const QString &where, const TNamedQuery::Binds &binds)
{
    // A copy, so the extra :me bind does not reach the caller's binds, which describe and the
    // delete use next.
    TNamedQuery::Binds b = binds;
    b.append({QStringLiteral("me"), Operators::current().code});
    // Uses the same where clause as the delete, narrowed to the logged-in code. A removal by name
    // that would take the current employee along with others is therefore refused as a whole.
    if (dm.qcx.count(QStringLiteral("select count(*) as expr1001 from zgxxb where ") + where + QStringLiteral(" and py= :me"), b) > 0)
        throw AppError(QStringLiteral("不能删除当前登录的职员（%1）。").arg(Operators::current().name));
}

// The employees a removal takes, as the log names them: "code name role" each.
QString describe(TDemoDM &dm, const QString &where, const TNamedQuery::Binds &binds)
{
    TNamedQuery &q = dm.qcx;
    // Must be read before the delete, while the rows still exist; ordered by iid so the log lists
    // them in entry order.
    q.openWith(QStringLiteral("select py, zgxm, bz, js from zgxxb where ") + where + QStringLiteral(" order by iid"), binds);
    QStringList out;
    for (bool more = q.first(); more; more = q.next())
        out << QStringLiteral("%1 %2 %3 %4").arg(q.value(QStringLiteral("py")).toString(),
                                                 q.value(QStringLiteral("zgxm")).toString(),
                                                 q.value(QStringLiteral("bz")).toString(),
                                                 q.value(QStringLiteral("js")).toString());
    q.close();
    return out.join(QStringLiteral("; "));
}

void removeWhere(TDemoDM &dm, const QString &where, const TNamedQuery::Binds &binds)
{
    Operators::require(Operators::current(), Operators::Action::ManageEmployees);
    // Self-removal check, description, delete, administrator check and log all run inside this one
    // transaction, so the log always names exactly the rows that were removed.
    DbTransaction tx(dm);
    refuseRemovingOneself(dm, where, binds);
    const QString removed = describe(dm, where, binds);
    dm.qup.run(QStringLiteral("delete from zgxxb where ") + where, binds);
    // Returning without commit rolls back a transaction that changed nothing.
    if (dm.qup.rowsAffected() == 0)
        return;   // nothing removed, nothing to log
    keepAnAdministrator(dm);
    EventLog::append(dm, EventLog::Kind::kEmployee, QString(), QString(),
                     {{QStringLiteral("action"), QStringLiteral("删除")}, {QStringLiteral("employees"), removed}});
    tx.commit();
}

} // namespace

QSqlQueryModel *openList(TDemoDM &dm)
{
    dm.qzg.openWith(QStringLiteral("select * from zgxxb  order by iid"));
    return dm.qzg.model();
}

bool listIsOpen(TDemoDM &dm)
{
    return dm.qzg.isOpen();
}

QStringList codes(TDemoDM &dm)
{
    dm.qcx.openWith(QStringLiteral("select * from zgxxb order by iid "));
    return columnOf(dm.qcx, QStringLiteral("py"));
}

QStringList namesOfType(TDemoDM &dm, const QString &type)
{
    dm.qxh.openWith(QStringLiteral("select * from zgxxb where bz= :bz order by iid "), {{"bz", type}});
    return columnOf(dm.qxh, QStringLiteral("zgxm"));
}

bool codeExists(TDemoDM &dm, const QString &code)
{
    return dm.qcx.count(QStringLiteral("select count(*) as expr1001 from zgxxb where py= :py"), {{"py", code}}) != 0;
}

void add(TDemoDM &dm, const Employee &employee)
{
    // Checked before the transaction begins, so a refused operator starts no transaction.
    Operators::require(Operators::current(), Operators::Action::ManageEmployees);
    const QString role = Operators::roleText(employee.role);
    DbTransaction tx(dm);
    // Only Passwords::hash of the password is stored. The log row below records code, name, type
    // and role, never the password.
    dm.qup.run(QStringLiteral("insert into zgxxb (py, zgxm, bz, mm, js) values (:py, :zgxm, :bz, :mm, :js)"),
               {{"py", employee.code},
                {"zgxm", employee.name},
                {"bz", employee.type},
                {"mm", Passwords::hash(employee.password)},
                {"js", role}});
    keepAnAdministrator(dm);
    EventLog::append(dm, EventLog::Kind::kEmployee, QString(), QString(),
                     {{QStringLiteral("action"), QStringLiteral("新增")},
                      {QStringLiteral("code"), employee.code},
                      {QStringLiteral("name"), employee.name},
                      {QStringLiteral("type"), employee.type},
                      {QStringLiteral("role"), role}});
    tx.commit();
}

void removeByName(TDemoDM &dm, const QString &name)
{
    // Takes every employee of that name; when none match, removeWhere returns without logging.
    removeWhere(dm, QStringLiteral("zgxm= :zgxm"), {{"zgxm", name}});
}

void remove(TDemoDM &dm, qint64 iid)
{
    removeWhere(dm, QStringLiteral("iid= :iid"), {{"iid", iid}});
}

std::optional<Operators::Role> roleOf(TDemoDM &dm, const QString &code)
{
    if (const auto op = Operators::load(dm, code))
        return op->role;
    return std::nullopt;
}

void setRole(TDemoDM &dm, const QString &code, Operators::Role role)
{
    Operators::require(Operators::current(), Operators::Action::ManageEmployees);
    // Read before the transaction. An unknown code throws, and an unchanged role returns with no
    // write and no log row.
    const std::optional<Operators::Role> before = roleOf(dm, code);
    if (!before)
        throw AppError(QStringLiteral("找不到编号为%1的职员。").arg(code));
    if (*before == role)
        return;
    DbTransaction tx(dm);
    dm.qup.run(QStringLiteral("update zgxxb set js= :js where py= :py"), {{"js", Operators::roleText(role)}, {"py", code}});
    keepAnAdministrator(dm);
    EventLog::append(dm, EventLog::Kind::kEmployee, QString(), QString(),
                     {{QStringLiteral("action"), QStringLiteral("角色")},
                      {QStringLiteral("code"), code},
                      {QStringLiteral("from"), Operators::roleText(*before)},
                      {QStringLiteral("to"), Operators::roleText(role)}});
    tx.commit();
}

bool passwordMatches(TDemoDM &dm, const QString &code, const QString &password)
{
    TNamedQuery &q = dm.qcx;
    q.openWith(QStringLiteral("select mm from zgxxb where py= :py "), {{"py", code}});
    bool match = false;
    // Each row with the code is tried until one verifies; no row at all gives false.
    for (bool more = q.first(); more && !match; more = q.next())
        match = Passwords::verify(q.value(QStringLiteral("mm")).toString(), password);
    q.close();
    return match;
}

void setPassword(TDemoDM &dm, const QString &code, const QString &password)
{
    // Changing one's own password (code compared without letter case) needs no permission; anyone
    // else's needs ManageEmployees.
    if (code.compare(Operators::current().code, Qt::CaseInsensitive) != 0)
        Operators::require(Operators::current(), Operators::Action::ManageEmployees);
    DbTransaction tx(dm);
    dm.qup.run(QStringLiteral("update zgxxb set mm= :mm where py= :py "), {{"mm", Passwords::hash(password)}, {"py", code}});
    // An unknown code updates no row and logs nothing; the empty transaction is still committed.
    if (dm.qup.rowsAffected() > 0)
        EventLog::append(dm, EventLog::Kind::kEmployee, QString(), QString(),
                         {{QStringLiteral("action"), QStringLiteral("密码")}, {QStringLiteral("code"), code}});
    tx.commit();
}

} // namespace Employees
