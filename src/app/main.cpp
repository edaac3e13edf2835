#include "app/orderform.h"
#include "app/passwordreset.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/apptitle.h"
#include "common/dialogs.h"
#include "data/bookcheck.h"
#include "data/dberror.h"
#include "data/databasemove.h"
#include "data/demodm.h"
#include "sheet/spreadsheetengine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

// What `verify` returns: everything holds, a finding, the file cannot be
// read (or the command line is wrong).
enum VerifyExit { kAllHolds = 0, kFinding = 1, kCannotOpen = 2 };

void print(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

QString usage()
{
    return QStringLiteral(
               "用法：%1 [命令]\n"
               "%2。不带命令时打开程序窗口。\n"
               "\n"
               "命令：\n"
               "  --help               显示本说明\n"
               "  --database 地址      本次运行使用这个数据库，不用设置文件中的数据库连接：\n"
               "                       postgresql://用户@服务器:端口/数据库 或数据库文件的路径\n"
               "  --version            显示程序名称和版本\n"
               "  --reset-password 职员编号\n"
               "                       忘记登录密码时重设该职员的密码：在终端上输入两次新密码\n"
               "                       （不显示），记入操作日志；只有数据库文件的所有者\n"
               "                       （数据文件夹所属的系统用户）可以执行，不打开窗口\n"
               "  verify [数据库文件]  核对日志的校验链、收据号码登记和每张收据的内容，\n"
               "                       （也可以是服务器上的数据库 postgresql://用户@服务器:端口/数据库）\n"
               "                       只读打开数据库，不打开窗口，把结果写到标准输出；\n"
               "                       不指定文件时核对程序自己的数据库：\n"
               "                       %3\n"
               "  move 源 目标         把整个数据库（全部表、号码登记和日志）复制到一个空的\n"
               "                       数据库：迁移到服务器（目标为 postgresql://…）或取回一份\n"
               "                       数据库文件（目标为新文件），一个事务，核对每个表的行数\n"
               "                       和校验值；退出码 0 完成，1 没有迁移，2 无法打开\n"
               "\n"
               "verify 的退出码：0 全部相符，1 发现不符，2 数据库无法打开或不是本程序的数据库。\n"
               "--reset-password 的退出码：0 已重设，1 没有重设（不是所有者、没有该职员或密码不符合要求），\n"
               "2 数据库无法打开或写入。")
        .arg(AppTitle::kName, AppTitle::kWindowTitle, TDemoDM::databasePath());
}

// Runs the book's checks on an open database and prints what they found.
int checkAndReport(QSqlDatabase &db)
{
    try {
        const BookCheck::Result result = BookCheck::run(db);
        for (const QString &line : BookCheck::reportLines(result))
            print(stdout, line);
        return result.ok() ? kAllHolds : kFinding;
    } catch (const AppError &e) {
        print(stdout, QStringLiteral("无法核对：%1").arg(e.message()));
        return kCannotOpen;
    }
}

// Checks a server database, read only, on a connection of its own.
int verifyServer(const DbConnection &c)
{
    print(stdout, QStringLiteral("核对数据库：%1").arg(c.describe()));
    const QString connection = QStringLiteral("verify");
    int rc = kCannotOpen;
    QString error;
    if (!TDemoDM::openSeparate(c, connection, &error)) {
        print(stdout, QStringLiteral("无法打开数据库：%1").arg(error));
    } else {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        QSqlQuery readOnly(db);
        if (readOnly.exec(QStringLiteral("SET default_transaction_read_only = on")))
            rc = checkAndReport(db);
        else
            print(stdout, QStringLiteral("无法核对：%1").arg(DbError::describe(readOnly.lastError())));
        readOnly.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rc;
}

// Copies a whole database into an empty one ("迁移到服务器" and back):
// `move FROM TO`, each a file or a server address.
int move(const QString &fromText, const QString &toText)
{
    DbConnection from, to;
    QString error;
    if (!DbConnection::fromUrl(fromText, &from, &error) || !DbConnection::fromUrl(toText, &to, &error)) {
        print(stderr, error);
        return kCannotOpen;
    }
    if (!from.isServer() && !QFileInfo(from.file).isFile()) {
        print(stderr, QStringLiteral("源数据库文件 %1 不存在").arg(from.file));
        return kCannotOpen;
    }
    if (!to.isServer() && !TDemoDM::databaseMissing(to.file)) {
        print(stderr, QStringLiteral("目标数据库文件 %1 已经存在：请给一个新文件").arg(to.file));
        return kCannotOpen;
    }
    print(stdout, QStringLiteral("迁移：%1 → %2").arg(from.describe(), to.describe()));
    int rc = kCannotOpen;
    {
        if (!TDemoDM::openSeparate(from, QStringLiteral("movefrom"), &error)
            || !TDemoDM::openSeparate(to, QStringLiteral("moveto"), &error)) {
            print(stderr, QStringLiteral("无法打开数据库：%1").arg(error));
        } else {
            QSqlDatabase a = QSqlDatabase::database(QStringLiteral("movefrom"), false);
            QSqlDatabase b = QSqlDatabase::database(QStringLiteral("moveto"), false);
            try {
                DatabaseMove::copy(a, b);
                for (const DatabaseMove::TableSum &sum : DatabaseMove::sums(b))
                    print(stdout, QStringLiteral("  %1：%2 行，校验 %3").arg(sum.table).arg(sum.rows).arg(sum.digest));
                print(stdout, QStringLiteral("迁移完成，两边每个表的行数和校验值一致。"));
                rc = 0;
            } catch (const AppError &e) {
                print(stderr, QStringLiteral("没有迁移：%1").arg(DbError::describe(e)));
                rc = kFinding;
            }
        }
    }
    for (const char *name : {"movefrom", "moveto"})
        if (QSqlDatabase::contains(QLatin1String(name))) {
            QSqlDatabase::database(QLatin1String(name), false).close();
            QSqlDatabase::removeDatabase(QLatin1String(name));
        }
    // A new target file that took nothing is not left behind.
    if (rc != 0 && !to.isServer())
        QFile::remove(to.file);
    return rc;
}

// Opens the file read-only on a connection of its own, checks it and says
// what it found.
int verify(const QString &path)
{
    print(stdout, QStringLiteral("核对数据库：%1").arg(path));
    if (!QFileInfo(path).isFile()) {
        print(stdout, QStringLiteral("无法打开数据库文件：文件不存在。"));
        return kCannotOpen;
    }
    const QString connection = QStringLiteral("verify");
    int rc = kCannotOpen;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            print(stdout, QStringLiteral("无法打开数据库文件：%1").arg(DbError::describe(db.lastError())));
        } else {
            rc = checkAndReport(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rc;
}

// The command line: `--help`, `--version`, `verify [DATABASE]` and
// `--reset-password CODE` are answered here, without a window and without
// a display, and without looking for a running instance. Anything else
// (no argument, or Qt's own options) starts the program's window: nullopt.
std::optional<int> runCommand(int argc, char *argv[])
{
    if (argc < 2)
        return std::nullopt;
    const QString command = QString::fromLocal8Bit(argv[1]);
    const bool help = command == QLatin1String("--help") || command == QLatin1String("-h");
    const bool version = command == QLatin1String("--version");
    const bool check = command == QLatin1String("verify");
    const bool reset = command == QLatin1String("--reset-password");
    const bool moving = command == QLatin1String("move");
    if (!help && !version && !check && !reset && !moving)
        return std::nullopt;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(AppTitle::kName);
    QCoreApplication::setApplicationVersion(QStringLiteral(MTRFEE_VERSION));
    const QStringList args = QCoreApplication::arguments().mid(2);
    if (help) {
        print(stdout, usage());
        return 0;
    }
    if (version) {
        print(stdout, QStringLiteral("%1 %2").arg(AppTitle::kWindowTitle, QCoreApplication::applicationVersion()));
        return 0;
    }
    if (reset) {
        if (args.size() != 1 || args.first().isEmpty()) {
            print(stderr, QStringLiteral("--reset-password 需要一个职员编号。\n") + usage());
            return 1;
        }
        // Whatever the command writes is the owner's alone, as the
        // program's own files are.
        ::umask(077);
        return PasswordReset::run(args.first(), PasswordReset::processConsole());
    }
    if (moving) {
        if (args.size() != 2) {
            print(stderr, QStringLiteral("move 需要源数据库和目标数据库。\n") + usage());
            return int(kCannotOpen);
        }
        return move(args[0], args[1]);
    }
    if (args.size() > 1) {
        print(stderr, QStringLiteral("verify 只接受一个数据库文件。\n") + usage());
        return int(kCannotOpen);
    }
    if (!args.isEmpty() && args.first().contains(QLatin1String("://"))) {
        DbConnection server;
        QString error;
        if (!DbConnection::fromUrl(args.first(), &server, &error) || !server.isServer()) {
            print(stdout, error.isEmpty() ? QStringLiteral("不认识的数据库地址 %1").arg(args.first()) : error);
            return int(kCannotOpen);
        }
        return verifyServer(server);
    }
    return verify(args.isEmpty() ? TDemoDM::databasePath() : QFileInfo(args.first()).absoluteFilePath());
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> rc = runCommand(argc, argv))
        return *rc;

    QApplication app(argc, argv);
    Startup::prepareApplication(app);
    TOrderForm::identifyToDesktop();
    Dialogs::installProcessTestLog();

    // "--database URL": where the data lives for this run (checked in the
    // session, before anything is opened).
    std::optional<QString> databaseUrl;
    QString optionError;
    if (!Startup::databaseOption(QCoreApplication::arguments(), &databaseUrl, &optionError)) {
        print(stderr, optionError);
        Dialogs::message(optionError);
        return 1;
    }

    // A second start on the same data brings the running window to the
    // front and ends here, before the settings or the database are touched.
    SingleInstance single(AppTitle::kName);
    if (!single.claim()) {
        print(stderr, QStringLiteral("程序已经在运行，已切换到它的窗口。"));
        return 0;
    }

    // Where the files live, ready before anything is written.
    if (!AppPaths::prepareProgramDir())
        return 1;

    const int rc = Startup::runSession(app, single, databaseUrl);
    SpreadsheetEngine::shutdown();
    return rc;
}
