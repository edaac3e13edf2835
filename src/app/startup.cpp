#include "app/startup.h"

#include "settings/global.h"
#include "app/orderform.h"
#include "app/singleinstance.h"
#include "backup/databasecopy.h"
#include "backup/formsjklj.h"
#include "common/apppaths.h"
#include "common/apptitle.h"
#include "common/dialogs.h"
#include "common/apperror.h"
#include "common/filereplace.h"
#include "data/databasefile.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/numbermark.h"
#include "login/formdl.h"
#include "login/formmmxg.h"
#include "sheet/spreadsheetengine.h"
#include "text/keyfilter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

// Password fields show "*" for every character.
class TProgramStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QString backupFolder()
{
    return AppPaths::inProgramDir(QStringLiteral("backup"));
}

} // namespace

namespace Startup {

void prepareApplication(QApplication &app)
{
    QApplication::setApplicationName(AppTitle::kName);
    QApplication::setStyle(new TProgramStyle(QStyleFactory::create(QStringLiteral("Fusion"))));

    // 宋体 at 14 pixels where it exists, otherwise the CJK font of the system.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(14);
    QApplication::setFont(font);

    // Dates and numbers of the program are formatted by its own routines;
    // the locale only chooses the language of Qt's standard dialogs.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_zh_CN", "qt_zh_CN"}) {
        auto *tr = new QTranslator(&app);
        if (tr->load(QString::fromLatin1(name), dir))
            QApplication::installTranslator(tr);
        else
            delete tr;
    }

    SetBeepHook([] { QApplication::beep(); });
}

namespace {

// The real dialogs of the start: the connection dialog before the login.
ServerReach programReach()
{
    ServerReach how;
    how.tryConnection = &TDemoDM::tryConnection;
    how.editConnection = [](const DbConnection &connection) -> std::optional<DbConnection> {
        TFormSjklj dialog;
        dialog.setConnection(connection);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.saved();
    };
    return how;
}

// Where the data lives for this run, the server reached (and its password
// asked) before anything else is opened; false when the start ends here.
bool connectionForThisRun(const std::optional<QString> &databaseUrl)
{
    DbConnection connection;
    QString message;
    if (!chooseConnection(databaseUrl, TGlobal::defaultPath(), &connection, &message)) {
        std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        Dialogs::message(message);
        return false;
    }
    if (connection.isServer() && !reachServer(&connection, programReach()))
        return false;
    TDemoDM::setConnection(connection);
    return true;
}

} // namespace

int runSession(QApplication &app, SingleInstance &single, const std::optional<QString> &databaseUrl)
{
    if (!connectionForThisRun(databaseUrl)) {
        single.release();
        return 1;
    }
    int rc = 0;
    {
        TGlobal global;            // reads the settings file; writes it when destroyed
        const QString settings = global.path();
        // A missing database is created anew only where the program never ran.
        TDemoDM::setCreationCheck([settings] { return isFirstStart(settings); });
        TDemoDM demoDM;            // the connection opens during start-up
        TOrderForm orderForm;
        TFormdl formdl(&orderForm);          // the reusable dialogs
        TFormmmxg formmmxg(&orderForm);
        // The spreadsheet application starts while the operator logs in, so
        // the first preview does not wait for it; a database that does not
        // open ends the program before it would start.
        formdl.onDatabaseOpened = [] {
            checkNumberMark();
            SpreadsheetEngine::startInBackground();
        };
        keepNumberMark();
        DatabaseFile::BackgroundCheck fileCheck;   // stopped before the data module closes
        checkFileAfterLogin(fileCheck);
        setFormdl(&formdl);
        setFormmmxg(&formmmxg);
        QObject::connect(&single, &SingleInstance::activationRequested, &orderForm,
                         &TOrderForm::bringToFront);
        // Whoever sets the caption, a desk on a server shows which one.
        QObject::connect(&orderForm, &QWidget::windowTitleChanged, &orderForm, [&orderForm](const QString &title) {
            const QString shown = titleWithPlace(title, TDemoDM::connection());
            if (shown != title)
                orderForm.setWindowTitle(shown);
        });
        orderForm.setWindowTitle(titleWithPlace(orderForm.windowTitle(), TDemoDM::connection()));
        orderForm.show();          // runs FormShow once the loop starts
        rc = app.exec();
        fileCheck.stop();
        setFormdl(nullptr);
        setFormmmxg(nullptr);
    }
    TDemoDM::setCreationCheck(nullptr);
    single.release();
    return rc;
}

QString latestBackup()
{
    const QFileInfoList files =
        QDir(backupFolder()).entryInfoList({QStringLiteral("*.db")}, QDir::Files | QDir::Readable, QDir::Time);
    for (const QFileInfo &f : files)
        if (f.size() > 0)
            return f.absoluteFilePath();
    return QString();
}

bool isFirstStart(const QString &settingsPath)
{
    return !TGlobal::writtenByProgram(settingsPath) && latestBackup().isEmpty();
}

bool databaseMissingAfterUse(const QString &settingsPath)
{
    // A server's database is not a file of this desk.
    if (TDemoDM::connection().isServer())
        return false;
    return TDemoDM::databaseMissing(TDemoDM::databasePath()) && !isFirstStart(settingsPath);
}

bool offerRestoreOfMissingDatabase(const QString &settingsPath)
{
    const QString database = QDir::toNativeSeparators(TDemoDM::databasePath());
    const QString intro = QStringLiteral("数据库文件%1不存在或是空文件。程序以前在这里用过，新建数据库会使收据序号重新从00000001开始，所以不新建数据库。")
                              .arg(database);
    const QString backup = latestBackup();
    if (backup.isEmpty()) {
        Dialogs::message(intro
                         + QStringLiteral("\n备份文件夹%1中没有备份。请把数据库文件放回原处后再启动程序；如果确实要从头开始，请先删除设置文件%2。")
                               .arg(QDir::toNativeSeparators(backupFolder()), QDir::toNativeSeparators(settingsPath)));
        return false;
    }
    const QString when = QFileInfo(backup).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!Dialogs::question(intro
                           + QStringLiteral("\n是否用最新的备份%1（备份于%2）恢复数据？备份以后保存的收据不在其中。")
                                 .arg(QDir::toNativeSeparators(backup), when)))
        return false;

    QString why;
    const QString incoming = TDemoDM::databasePath() + QStringLiteral(".restore");
    const bool ok = DatabaseCopy::isSoundDatabase(backup, &why) && DatabaseCopy::copyFile(backup, incoming, &why)
        && ::chmod(QFile::encodeName(incoming).constData(), 0600) == 0
        && DatabaseCopy::isSoundDatabase(incoming, &why)
        && FileReplace::replace(incoming, TDemoDM::databasePath(), &why);
    if (!ok) {
        QFile::remove(incoming);
        Dialogs::message(QStringLiteral("数据恢复出错，没有恢复。\n") + why);
        return false;
    }
    // The backup knows fewer numbers than went out: the mark beside the
    // database tells which, and they are never offered again.
    TDemoDM *dm = TDemoDM::instance();
    if (dm && QFileInfo::exists(NumberMark::pathFor(TDemoDM::databasePath())) && dm->open()) {
        checkNumberMark(QStringLiteral("数据库文件丢失，用备份%1恢复").arg(QFileInfo(backup).fileName()));
        dm->close();
    }
    Dialogs::message(QStringLiteral("数据已从备份恢复，请重新启动程序。"));
    return true;
}

void keepNumberMark()
{
    static bool kept = false;
    if (kept)
        return;
    kept = true;
    QObject::connect(&DataEvents(), &TDataEvents::receiptsChanged, [] {
        TDemoDM *dm = TDemoDM::instance();
        if (!dm || !dm->isOpen() || dm->isServer())
            return;
        QString why;
        try {
            if (!NumberMark::write(*dm, NumberMark::pathFor(TDemoDM::databasePath()), &why))
                qWarning("number mark not written: %s", qPrintable(why));
        } catch (const AppError &e) {
            qWarning("number mark not written: %s", qPrintable(e.message()));
        }
    });
    QObject::connect(&DataEvents(), &TDataEvents::reconnected, [](bool dataReplaced) {
        if (dataReplaced)
            checkNumberMark(QStringLiteral("恢复了较早的备份"));
    });
}

void checkFileAfterLogin(DatabaseFile::BackgroundCheck &check)
{
    QObject::connect(&check, &DatabaseFile::BackgroundCheck::finished, &check, &reportFileCheck);
    auto started = std::make_shared<bool>(false);
    QObject::connect(&DataEvents(), &TDataEvents::operatorChanged, &check, [&check, started] {
        TDemoDM *dm = TDemoDM::instance();
        if (*started || !dm || !dm->isOpen() || dm->isServer())
            return;
        *started = true;
        check.start(TDemoDM::databasePath());
    });
}

QString reportFileCheck(const DatabaseFile::CheckResult &result)
{
    if (result.interrupted)
        return QString();
    TDemoDM *dm = TDemoDM::instance();
    QString unrecorded;
    if (dm && dm->isOpen()) {
        try {
            DatabaseFile::record(*dm, result, QStringLiteral("登录后"));
        } catch (const AppError &e) {
            unrecorded = QStringLiteral("\n（检查结果没能记入操作日志：%1）").arg(e.message());
        }
    }
    if (result.ok)
        return QString();
    // A check that could not read the file to the end (held back by another
    // program) runs again at the next start; only a damaged file is news.
    if (result.findings.isEmpty()) {
        qWarning("database check not finished: %s", qPrintable(result.error));
        return QString();
    }
    const QString text = DatabaseFile::failureText(result) + unrecorded;
    Dialogs::message(text);
    return text;
}

QString checkNumberMark(const QString &reason)
{
    // The mark keeps one desk's file honest; a server's numbers are shared
    // by every desk and kept by the server alone.
    TDemoDM *dm = TDemoDM::instance();
    if (!dm || !dm->isOpen() || dm->isServer())
        return QString();
    const QString mark = NumberMark::pathFor(TDemoDM::databasePath());
    QString text;
    try {
        const NumberMark::Recovery found = NumberMark::recover(
            *dm, NumberMark::read(mark),
            reason.isEmpty() ? QStringLiteral("数据库被较早的副本替换，这些号码已开出但不在数据库中") : reason);
        text = NumberMark::gapText(found);
        QString why;
        if (!NumberMark::write(*dm, mark, &why))
            qWarning("number mark not written: %s", qPrintable(why));
    } catch (const AppError &e) {
        text = QStringLiteral("收据号码记录核对出错：") + e.message();
    }
    if (!text.isEmpty())
        Dialogs::message(text);
    return text;
}

bool databaseOption(const QStringList &arguments, std::optional<QString> *url, QString *error)
{
    const QString name = QStringLiteral("--database");
    std::optional<QString> found;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        std::optional<QString> value;
        if (a == name) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                *error = QStringLiteral("--database 后面需要数据库地址，例如 postgresql://用户@服务器:5432/数据库");
                return false;
            }
            value = arguments.at(++i);
        } else if (a.startsWith(name + QLatin1Char('='))) {
            value = a.mid(name.size() + 1);
        } else {
            continue;
        }
        if (found) {
            *error = QStringLiteral("--database 只能给出一次");
            return false;
        }
        found = value;
    }
    *url = found;
    return true;
}

bool chooseConnection(const std::optional<QString> &url, const QString &settingsPath, DbConnection *out,
                      QString *message)
{
    QString why;
    if (url) {
        if (DbConnection::fromUrl(*url, out, &why))
            return true;
        *message = QStringLiteral("无法使用命令行参数 --database 给出的数据库：%1。\n请改正这个地址，或不带 --database 启动程序。")
                       .arg(why);
        return false;
    }
    if (DbConnection::read(settingsPath, out, &why))
        return true;
    *message = QStringLiteral("无法使用设置的数据库连接：%1。\n请改正设置文件中的这一节，或删除这一节以使用本机数据库文件。")
                   .arg(why);
    return false;
}

bool needsPassword(const QString &error)
{
    return error.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive);
}

bool passwordRefused(const QString &error)
{
    // The server says it in its own language: English, or Chinese where
    // its messages are.
    return error.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive)
        || error.contains(QStringLiteral("Password 认证失败"), Qt::CaseInsensitive);
}

bool reachServer(DbConnection *connection, const ServerReach &how)
{
    while (connection->isServer()) {
        QString why;
        if (how.tryConnection && how.tryConnection(*connection, &why))
            return true;
        if (needsPassword(why) || passwordRefused(why)) {
            QString text = passwordRefused(why) ? QStringLiteral("密码不正确，请重新输入。\n") : QString();
            text += QStringLiteral("连接%1需要密码：").arg(connection->describe());
            const std::optional<QString> typed = Dialogs::askPassword(text, QStringLiteral("数据库密码"));
            if (!typed || typed->isEmpty())
                return false;
            connection->password = *typed;
            continue;
        }
        // The data module's reason names the server already; a bare one is given its place.
        const QString reason = why.contains(connection->describe())
            ? why
            : QStringLiteral("无法连接数据库服务器（%1）：%2").arg(connection->describe(), why);
        if (!Dialogs::question(reason + QStringLiteral("\n\n是否修改数据库连接？不修改则退出程序。")))
            return false;
        const std::optional<DbConnection> edited = how.editConnection ? how.editConnection(*connection) : std::nullopt;
        if (!edited)
            return false;
        *connection = *edited;
    }
    return true;
}

QString titleWithPlace(const QString &title, const DbConnection &connection)
{
    if (!connection.isServer())
        return title;
    const QString place = connection.describe();
    if (title.endsWith(place))
        return title;
    return QStringLiteral("%1 — %2").arg(title, place);
}

} // namespace Startup
