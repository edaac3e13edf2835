/*
 * Carries out the `--reset-password` command without a window. Console input is read byte by byte,
 * with terminal echo turned off for secrets. `run` refuses when the database file is missing,
 * unreadable or owned by another user than the effective one. It then opens the database with
 * new-file creation forbidden and loads the employee by code. The new password is asked twice and
 * stored under an administrator scope named `kOperatorName`. Once `setCreationCheck` has been
 * given the refusing check, every later return puts it back to unset.
 */
#include "app/passwordreset.h"

#include "common/apperror.h"
#include "data/demodm.h"
#include "data/employeestore.h"
#include "data/operators.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void writeLine(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// One line of the standard input without its line end; nullopt at its end.
std::optional<QString> readLine()
{
    // Bytes are collected raw and decoded as local 8-bit at the end. A last line without a newline
    // is still returned; nullopt comes only when the end of input arrives before any byte. For
    // example, "abc\r\n" yields "abc".
    QByteArray line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.append(char(c));
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

std::optional<QString> readSecretLine(const QString &prompt)
{
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    // Piped input has no echo to turn off, so it is read as a plain line.
    if (!::isatty(STDIN_FILENO))
        return readLine();
    termios saved{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        // Clearing ECHO hides the typed characters, while ECHONL still echoes the Enter, so the
        // next output starts on its own line.
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // When the terminal settings could not be read, echo stays on and a newline is written to
    // stderr afterwards instead.
    const std::optional<QString> line = readLine();
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    else
        std::fputc('\n', stderr);
    return line;
}

QString userName(uid_t uid)
{
    // A uid without a passwd entry is shown as its number.
    if (const passwd *pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

} // namespace

namespace PasswordReset {

Console processConsole()
{
    return {readSecretLine, [](const QString &text) { writeLine(stdout, text); },
            [](const QString &text) { writeLine(stderr, text); }};
}

QString checkNewPassword(const QString &password, const QString &again)
{
    if (password.isEmpty() || again.isEmpty())
        return QStringLiteral("密码录入不全！");
    if (password != again)
        return QStringLiteral("密码和确认密码不相同！");
    // The limit is the size of column `mm` in `zgxxb`. A result of 0 or less means no limit; with
    // 20, a 21-character password is refused.
    const int most = Schema::textSize(QStringLiteral("zgxxb"), QStringLiteral("mm"));
    if (most > 0 && password.size() > most)
        return QStringLiteral("登录密码最多%1个字符。").arg(most);
    return QString();
}

int run(const QString &code, const Console &console)
{
    const QString path = TDemoDM::databasePath();
    const QString shown = QDir::toNativeSeparators(path);
    if (TDemoDM::databaseMissing(path)) {
        console.complain(QStringLiteral("数据库文件%1不存在或是空文件，没有可以重设的密码。").arg(shown));
        return 2;
    }
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        console.complain(QStringLiteral("无法读取数据库文件%1。").arg(shown));
        return 2;
    }
    // The owner is compared with the effective uid, and both are shown by name in the refusal.
    if (info.st_uid != ::geteuid()) {
        console.complain(QStringLiteral("只有数据文件夹的所有者（用户 %1）才能重设密码，当前用户是 %2。没有重设。")
                             .arg(userName(info.st_uid), userName(::geteuid())));
        return 1;
    }

    // The file is there: never make a new one in its place.
    TDemoDM::setCreationCheck([] { return false; });
    TDemoDM dm;
    if (!dm.open()) {
        console.complain(QStringLiteral("无法打开数据库%1：%2").arg(shown, dm.lastOpenError()));
        // The creation check is put back to unset before this return, as at the end of `run`.
        TDemoDM::setCreationCheck(nullptr);
        return 2;
    }
    int rc = 2;
    try {
        const std::optional<Operators::Operator> employee = Operators::load(dm, code);
        if (!employee) {
            console.complain(QStringLiteral("没有编号为“%1”的职员。没有重设。").arg(code));
            rc = 1;
        } else {
            console.say(QStringLiteral("重设职员%1（编号 %2）的登录密码。").arg(employee->name, employee->code));
            const std::optional<QString> password = console.readSecret(QStringLiteral("新密码："));
            // End of input at the first prompt skips the second, so both values are empty and the
            // check reports incomplete input.
            const std::optional<QString> again =
                password ? console.readSecret(QStringLiteral("再输入一次新密码：")) : std::nullopt;
            const QString problem = checkNewPassword(password.value_or(QString()), again.value_or(QString()));
            if (!problem.isEmpty()) {
                console.complain(problem + QStringLiteral("没有重设。"));
                rc = 1;
            } else {
                // An administrator's act on another employee's password, in
                // the log under the command's own name.
                const Operators::Scope as({QString(), kOperatorName, Operators::Role::Admin});
                Employees::setPassword(dm, employee->code, *password);
                console.say(QStringLiteral("登录密码已重设，请用新密码登录。"));
                rc = 0;
            }
        }
    } catch (const AppError &e) {
        console.complain(QStringLiteral("重设密码出错，没有重设：%1").arg(e.message()));
        rc = 2;
    }
    // This is reached after success, refusal or an `AppError` alike, so the database is always
    // closed before returning.
    dm.close();
    TDemoDM::setCreationCheck(nullptr);
    return rc;
}

} // namespace PasswordReset
