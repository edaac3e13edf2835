#include "app/singleinstance.h"
#include "app/startup.h"
#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/apptitle.h"
#include "common/dialogs.h"
#include "data/bookcheck.h"
#include "data/demodm.h"
#include "sheet/spreadsheetengine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>
#include <optional>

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
               "  --version            显示程序名称和版本\n"
               "  verify [数据库文件]  核对日志的校验链、收据号码登记和每张收据的内容，\n"
               "                       只读打开数据库，不打开窗口，把结果写到标准输出；\n"
               "                       不指定文件时核对程序自己的数据库：\n"
               "                       %3\n"
               "\n"
               "verify 的退出码：0 全部相符，1 发现不符，2 数据库无法打开或不是本程序的数据库。")
        .arg(AppTitle::kName, AppTitle::kWindowTitle, TDemoDM::databasePath());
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
            print(stdout, QStringLiteral("无法打开数据库文件：%1").arg(db.lastError().text()));
        } else {
            try {
                const BookCheck::Result result = BookCheck::run(db);
                for (const QString &line : BookCheck::reportLines(result))
                    print(stdout, line);
                rc = result.ok() ? kAllHolds : kFinding;
            } catch (const AppError &e) {
                print(stdout, QStringLiteral("无法核对：%1").arg(e.message()));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rc;
}

// The command line: `--help`, `--version` and `verify [DATABASE]` are
// answered here, without a window and without a display. Anything else
// (no argument, or Qt's own options) starts the program's window: nullopt.
std::optional<int> runCommand(int argc, char *argv[])
{
    if (argc < 2)
        return std::nullopt;
    const QString command = QString::fromLocal8Bit(argv[1]);
    const bool help = command == QLatin1String("--help") || command == QLatin1String("-h");
    const bool version = command == QLatin1String("--version");
    const bool check = command == QLatin1String("verify");
    if (!help && !version && !check)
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
    if (args.size() > 1) {
        print(stderr, QStringLiteral("verify 只接受一个数据库文件。\n") + usage());
        return int(kCannotOpen);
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
    Dialogs::installProcessTestLog();

    // A second start brings the running window to the front and ends here,
    // before the settings or the database are touched.
    SingleInstance single(AppTitle::kName);
    if (!single.claim())
        return 0;

    // Where the files live, ready before anything is written.
    if (!AppPaths::prepareProgramDir())
        return 1;

    const int rc = Startup::runSession(app, single);
    SpreadsheetEngine::shutdown();
    return rc;
}
