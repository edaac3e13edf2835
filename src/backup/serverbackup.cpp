#include "backup/serverbackup.h"

#include "common/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace ServerBackup {

QString program(const QString &tool, int serverMajor, const std::function<bool(const QString &)> &isExecutable)
{
    const auto executable = [&](const QString &path) {
        return isExecutable ? isExecutable(path) : QFileInfo(path).isExecutable();
    };
    // A dump program older than the server refuses to dump it, and a
    // restore program's file format follows its version: the server's own
    // version is the one that fits.
    if (serverMajor > 0) {
        const QString own = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverMajor).arg(tool);
        if (executable(own))
            return own;
    }
    return QStandardPaths::findExecutable(tool);
}

QString fileName(const DbConnection &connection)
{
    return connection.database + kSuffix;
}

namespace {

QStringList connectionArguments(const DbConnection &c)
{
    QStringList out;
    if (!c.host.isEmpty())
        out << QStringLiteral("--host=") + c.host;
    out << QStringLiteral("--port=%1").arg(c.port);
    if (!c.user.isEmpty())
        out << QStringLiteral("--username=") + c.user;
    // Never a prompt: the password comes from the environment or the
    // password file, or the program fails and says so.
    out << QStringLiteral("--no-password");
    return out;
}

// The database as a connection string: a name is never read as options.
QString databaseArgument(const DbConnection &c)
{
    QString name = c.database;
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("--dbname=dbname='%1'").arg(name);
}

} // namespace

QStringList dumpArguments(const DbConnection &connection, const QString &file)
{
    return connectionArguments(connection)
        + QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + file, databaseArgument(connection)};
}

QStringList restoreArguments(const DbConnection &connection, const QString &file)
{
    // --clean --if-exists drops what the database holds before it is made
    // again; --single-transaction makes the whole restore one transaction
    // that ends at the first error (it implies --exit-on-error).
    return connectionArguments(connection)
        + QStringList{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                      QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), databaseArgument(connection),
                      file};
}

QProcessEnvironment environment(const DbConnection &connection, const QProcessEnvironment &base)
{
    QProcessEnvironment env = base;
    if (!connection.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), connection.password);
    // Its messages come as UTF-8, whatever the desk's locale.
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    return env;
}

bool looksLikeDump(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
            int timeoutMs)
{
    if (program.isEmpty())
        return {false, QStringLiteral("本机没有安装 PostgreSQL 客户端程序（软件包 postgresql-client）")};
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(program, arguments);
    if (!child.waitForStarted())
        return {false, QStringLiteral("无法启动 %1：%2").arg(program, child.errorString())};
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return {false, QStringLiteral("%1 在 %2 分钟内没有完成，已停止").arg(QFileInfo(program).fileName()).arg(timeoutMs / 60000.0, 0, 'g', 3)};
    }
    const QString errors = QString::fromUtf8(child.readAllStandardError()).trimmed();
    const QString name = QFileInfo(program).fileName();
    if (child.exitStatus() != QProcess::NormalExit)
        return {false, QStringLiteral("%1 意外终止").arg(name) + (errors.isEmpty() ? QString() : QLatin1Char('\n') + errors)};
    if (child.exitCode() != 0)
        return {false, errors.isEmpty() ? QStringLiteral("%1 出错（退出码 %2）").arg(name).arg(child.exitCode()) : errors};
    return {true, QString()};
}

Outcome dump(const QString &program, const DbConnection &connection, const QString &target, int timeoutMs)
{
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    Outcome out = run(program, dumpArguments(connection, partial), environment(connection), timeoutMs);
    if (out.ok && !looksLikeDump(partial))
        out = {false, QStringLiteral("备份文件没有写成：%1").arg(partial)};
    if (out.ok) {
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString why;
        if (!FileReplace::replace(partial, target, &why))
            out = {false, why};
    }
    if (!out.ok)
        QFile::remove(partial);
    return out;
}

Outcome restore(const QString &program, const DbConnection &connection, const QString &file, int timeoutMs)
{
    return run(program, restoreArguments(connection, file), environment(connection), timeoutMs);
}

} // namespace ServerBackup
