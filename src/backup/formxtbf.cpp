/*
 * Backs up and restores the desk's data, either the local database file or a server database. It
 * also shows the server's connections and moves a local file up to a server. The radio buttons
 * choose between a backup into the default or a chosen folder and a restore from a chosen file,
 * and gateRestore closes choices by the operator's role. A local backup or restore closes the data
 * module's connection, copies through a temporary file, checks the copy and swaps it in. A server
 * backup or restore runs the dump and restore programs. Copying, choosing files, saving workbooks,
 * finding programs and running child dialogs go through replaceable callbacks.
 */
#include "backup/formxtbf.h"
#include "ui_formxtbf.h"

#include "backup/connectionfields.h"
#include "backup/databasecopy.h"
#include "backup/formdqlj.h"
#include "backup/formsjklj.h"
#include "backup/qdljfm.h"
#include "backup/serverbackup.h"
#include "backup/servermove.h"
#include "common/apperror.h"
#include "common/apppaths.h"
#include "common/dialogs.h"
#include "common/filereplace.h"
#include "common/rolegate.h"
#include "data/databasefile.h"
#include "data/dataevents.h"
#include "data/bookcheck.h"
#include "data/demodm.h"
#include "data/numbermark.h"
#include "data/operators.h"
#include "data/serversessions.h"
#include "data/sqlengine.h"
#include "settings/global.h"
#include "sheet/rowsheet.h"
#include "text/keyfilter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSqlDatabase>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("提示");

// Accepts ASCII digits and letters only; eventFilter swallows any other printable character typed
// into Edit1.
bool allowedInPath(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

QSqlDatabase dataModuleDatabase()
{
    // With false as the second argument the named connection is returned without being opened, in
    // whatever state the data module left it.
    return QSqlDatabase::database(TDemoDM::kConnectionName, false);
}

// A name in folder no file has yet: stem + suffix, or stem-2 + suffix, ...
QString freshName(const QDir &folder, const QString &stem, const QString &suffix)
{
    // With stem "data" and suffix ".dump" the result is data.dump, or data-2.dump if that exists,
    // then data-3.dump, and so on until the first free name.
    QString path = folder.filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral("-%1").arg(n) + suffix);
    return path;
}

} // namespace

TFormxtbf::TFormxtbf(QWidget *parent) : QDialog(parent), ui(new Ui::TFormxtbf)
{
    ui->setupUi(this);
    setFixedSize(460, 260);
    ui->lbfiles2->hide();
    ui->BitBtn9->hide();
    // Routes Edit1's key presses through eventFilter.
    ui->Edit1->installEventFilter(this);

    connect(ui->RadioButton1, &QRadioButton::toggled, this, &TFormxtbf::RadioButton1Click);
    connect(ui->RadioButton2, &QRadioButton::toggled, this, &TFormxtbf::RadioButton2Click);
    connect(ui->rb3, &QRadioButton::toggled, this, &TFormxtbf::rb3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxtbf::BitBtn4Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxtbf::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormxtbf::BitBtn2Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormxtbf::BitBtn5Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TFormxtbf::BitBtn3Click);
    connect(ui->btnConnections, &QPushButton::clicked, this, &TFormxtbf::connectionsClick);
    connect(ui->btnMoveUp, &QPushButton::clicked, this, &TFormxtbf::moveUpClick);

    copyFile = &DatabaseCopy::copyFile;
    chooseRestoreFile = [this](const QString &start) {
        // The filter is chosen each time the chooser opens, so it follows the engine in use at
        // that moment.
        const QString types = DemoDM().isServer()
                                  ? QStringLiteral("服务器数据库备份 (*%1);;所有文件 (*)").arg(ServerBackup::kSuffix)
                                  : QStringLiteral("数据库文件 (*.db);;所有文件 (*)");
        return QFileDialog::getOpenFileName(this, QStringLiteral("选择要恢复的备份文件"), start, types);
    };
    saveWorkbook = &RowSheet::save;
    serverProgram = [](const QString &tool) {
        int major = 0;
        try {
            QSqlDatabase db = dataModuleDatabase();
            // If the version query throws, major stays 0 and 0 is passed on to
            // ServerBackup::program.
            major = ServerSessions::serverMajor(db);
        } catch (const AppError &) {
            // The program on the path then; it says itself what does not fit.
        }
        return ServerBackup::program(tool, major);
    };
    runConnectionsWindow = [](TFormDqlj *window) { window->exec(); };
    runMoveUpDialog = [](TFormSjklj *dialog) { dialog->exec(); };
    settingsPath = TGlobal::defaultPath();
    // FormShow sets the starting state: default folder, backup chosen, restore fields closed.
    FormShow();
    // Only an administrator restores a backup.
    gateRestore();
    // Re-gating on each operator change keeps the buttons right when someone logs in or out while
    // the dialog is open.
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TFormxtbf::gateRestore);
}

void TFormxtbf::gateRestore()
{
    const Operators::Role role = Operators::current().role;
    const bool allowed = Operators::allows(role, Operators::Action::Restore);
    // The backup choice is checked before restore is closed, so the dialog never stays in restore
    // mode behind a disabled button; rb3's and RadioButton1's toggled handlers then reset the
    // fields.
    if (!allowed && ui->rb3->isChecked())
        ui->RadioButton1->setChecked(true);
    RoleGate::gate(ui->rb3, allowed, Operators::refusalText(role, Operators::Action::Restore));
    if (!allowed)
        ui->BitBtn2->setEnabled(false);
    // A role without the backup right (财务) sees the backup button closed.
    if (!Operators::allows(role, Operators::Action::Backup))
        RoleGate::gate(ui->BitBtn1, false, Operators::refusalText(role, Operators::Action::Backup));
    // Each re-gate also refreshes the server buttons and the role gate on the move.
    showServerButtons();
}

void TFormxtbf::showServerButtons()
{
    const bool server = DemoDM().isServer();
    // The connection list only means something on a server, and a move up only from a file.
    ui->btnConnections->setVisible(server);
    ui->btnMoveUp->setVisible(!server);
    const Operators::Role role = Operators::current().role;
    RoleGate::gate(ui->btnMoveUp, ConnectionFields::mayChange(role), ConnectionFields::refusalText(role));
}

TFormxtbf::~TFormxtbf()
{
    delete ui;
}

QString TFormxtbf::defaultFolder()
{
    return AppPaths::inProgramDir(QStringLiteral("backup"));
}

QString TFormxtbf::targetFolder() const
{
    // Whitespace is trimmed first; an empty field gives an empty path, which BitBtn1Click refuses.
    const QString text = ui->Edit1->text().trimmed();
    if (text.isEmpty())
        return QString();
    // Relative text is resolved against the program folder, so "bk" becomes <program folder>/bk;
    // cleanPath folds any "." and "..".
    return QDir::cleanPath(QDir(AppPaths::programDir()).absoluteFilePath(text));
}

void TFormxtbf::FormShow()
{
    // Each opening starts with the default folder.
    ui->RadioButton1->setChecked(true);
    ui->Edit1->setText(defaultFolder());
    ui->Edit1->setEnabled(false);
    ui->BitBtn4->setEnabled(false);
    ui->Edit2->setEnabled(false);
    ui->BitBtn5->setEnabled(false);
    ui->BitBtn2->setEnabled(false);
    ui->BitBtn1->setEnabled(true);
    gateRestore();
}

void TFormxtbf::RadioButton1Click()
{
    // toggled also fires when the button is unchecked; only the newly checked button acts.
    if (!ui->RadioButton1->isChecked())
        return;
    ui->Edit1->setText(defaultFolder());
    ui->Edit1->setEnabled(false);
    ui->Edit2->setEnabled(false);
    ui->BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click()
{
    if (!ui->RadioButton2->isChecked())
        return;
    ui->Edit1->setEnabled(true);
    ui->BitBtn4->setEnabled(true);
    // Choosing a folder means backing up, so the restore file field stays closed.
    ui->Edit2->setEnabled(false);
    ui->Edit1->setFocus();
}

void TFormxtbf::rb3Click()
{
    // A restore is chosen: the file field and its button instead of the
    // backup's folder.
    const bool restore = ui->rb3->isChecked();
    ui->Edit2->setEnabled(restore);
    ui->BitBtn5->setEnabled(restore);
    // The restore button is open only while restore is chosen, and the backup button only while it
    // is not.
    ui->BitBtn2->setEnabled(restore);
    ui->BitBtn1->setEnabled(!restore);
    // On leaving restore, Edit1 and BitBtn4 are left to the handler of the button that became
    // checked.
    if (restore) {
        ui->Edit1->setEnabled(false);
        ui->BitBtn4->setEnabled(false);
        ui->Edit2->setFocus();
    }
}

bool TFormxtbf::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        // Letters and digits only; folders come from the chooser (or are pasted).
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Backspace, keys without text, multi-character text and control characters (Ctrl+V's
        // among them) pass, so editing and pasting still work; returning true swallows the key.
        if (key->key() != Qt::Key_Backspace && text.size() == 1 && text.at(0).isPrint() && !allowedInPath(text.at(0))) {
            Beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormxtbf::BitBtn4Click()
{
    Tqdljfm chooser(this);
    // The chooser opens at the current target folder, or at the program folder when the field is
    // empty.
    chooser.setFolder(targetFolder().isEmpty() ? AppPaths::programDir() : targetFolder());
    // An accepted chooser with no folder chosen leaves Edit1 unchanged.
    if (chooser.exec() == QDialog::Accepted && !chooser.chosenFolder().isEmpty())
        ui->Edit1->setText(chooser.chosenFolder());
}

void TFormxtbf::BitBtn3Click()
{
    reject();
}

void TFormxtbf::reconnect(bool dataReplaced)
{
    // If the reopen fails, the error is shown and no reconnected signal goes out, so the main
    // window's lists stay closed.
    if (!DemoDM().open()) {
        Dialogs::error(QStringLiteral("数据库不能重新打开：") + DemoDM().lastOpenError());
        return;
    }
    // Closing the connection closed every list of the main window.
    emit DataEvents().reconnected(dataReplaced);
}

// ------------------------------------------------------------------ backup

void TFormxtbf::BitBtn1Click()
{
    // The role is checked when the button is clicked too, not only through the gate on the button.
    if (const Operators::Operator &op = Operators::current(); !Operators::allows(op.role, Operators::Action::Backup)) {
        Dialogs::message(Operators::refusalText(op.role, Operators::Action::Backup), kCaption);
        return;
    }
    const QString folder = targetFolder();
    // One level only; a folder made here is its owner's alone.
    if (folder.isEmpty() || !DatabaseCopy::makeOwnFolder(folder)) {
        Dialogs::message(QStringLiteral("路径不存在，不能备份！"), kCaption);
        return;
    }
    // The server branch leaves the data module's connection open and does not run the file check.
    if (DemoDM().isServer()) {
        if (!serverBackupInto(folder))
            return;
        Dialogs::message(QStringLiteral("数据备份完毕"), kCaption);
        accept();
        return;
    }
    const QString source = TDemoDM::databasePath();
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    // A backup into the database's own folder, or one whose target is the database file itself, is
    // refused; in either case the copy would land on the source.
    if (DatabaseCopy::sameEntry(folder, QFileInfo(source).absolutePath()) || DatabaseCopy::sameEntry(target, source)) {
        Dialogs::message(QStringLiteral("备份路径不对，不能备份！"), kCaption);
        return;
    }
    // A damaged file is never copied over a good backup: the whole file is
    // read and checked first, and the check is recorded either way.
    if (!sourceChecked())
        return;
    // backupInto closed the connection, so reconnect runs whether or not the copy succeeded.
    const bool ok = backupInto(folder);
    reconnect();
    if (!ok) {
        Dialogs::message(QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), kCaption);
        return;
    }
    Dialogs::message(QStringLiteral("数据备份完毕"), kCaption);
    accept();
}

bool TFormxtbf::sourceChecked()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DatabaseFile::CheckResult result = DatabaseFile::fullCheck(TDemoDM::databasePath());
    QApplication::restoreOverrideCursor();
    QString unrecorded;
    try {
        // A failure to record is shown only with a failed check; a sound file is still backed up
        // when its record could not be written.
        DatabaseFile::record(DemoDM(), result, QStringLiteral("备份前"));
    } catch (const AppError &e) {
        unrecorded = QStringLiteral("\n（检查结果没能记入操作日志：%1）").arg(e.message());
    }
    if (result.ok)
        return true;
    Dialogs::message(QStringLiteral("没有备份，原来的备份保持不变。\n") + DatabaseFile::failureText(result) + unrecorded,
                     kCaption);
    return false;
}

bool TFormxtbf::backupInto(const QString &folder)
{
    const QString source = TDemoDM::databasePath();
    const QString name = QFileInfo(source).fileName();
    const QString target = QDir(folder).filePath(name);
    // For demo.db the copy first goes to demo.db.part in the target folder.
    const QString partial = QDir(folder).filePath(name + QStringLiteral(".part"));

    // The connection lets go of the file while it is copied.
    DemoDM().close();
    // The former backup is replaced only by a complete copy that opens as a
    // sound database.
    QString why;
    // Each step runs only if the one before it succeeded, so why holds the first failure.
    const bool ok = copyFile(source, partial, &why) && DatabaseCopy::isSoundDatabase(partial, &why)
        && FileReplace::replace(partial, target, &why);
    // Only the leftover partial file is removed; the former backup at target is untouched.
    if (!ok && QFileInfo(partial).isFile())
        QFile::remove(partial);
    return ok;
}

bool TFormxtbf::serverBackupInto(const QString &folder)
{
    // The server's dump reads one consistent picture of the database while
    // the desks go on working: the connection stays open.
    const DbConnection connection = TDemoDM::connection();
    // The file name comes from the connection, so backups of different server databases do not
    // share a name.
    const QString target = QDir(folder).filePath(ServerBackup::fileName(connection));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerBackup::Outcome out = ServerBackup::dump(serverProgram(QStringLiteral("pg_dump")), connection, target);
    QApplication::restoreOverrideCursor();
    if (!out.ok)
        Dialogs::message(QStringLiteral("数据备份出错，原来的备份保持不变。\n") + out.message, kCaption);
    return out.ok;
}

// ----------------------------------------------------------------- restore

void TFormxtbf::BitBtn5Click()
{
    // The chooser starts in the folder of the file already named in Edit2, or in the default
    // backup folder.
    const QString start = ui->Edit2->text().isEmpty() ? defaultFolder() : QFileInfo(ui->Edit2->text()).absolutePath();
    // With no chooser callback the result is empty and Edit2 keeps its text.
    const QString file = chooseRestoreFile ? chooseRestoreFile(start) : QString();
    if (!file.isEmpty())
        ui->Edit2->setText(file);
}

void TFormxtbf::BitBtn2Click()
{
    const Operators::Operator &op = Operators::current();
    if (!Operators::allows(op.role, Operators::Action::Restore)) {
        Dialogs::message(Operators::refusalText(op.role, Operators::Action::Restore), kCaption);
        return;
    }
    const QString file = ui->Edit2->text().trimmed();
    const QString database = TDemoDM::databasePath();
    if (file.isEmpty()) {
        Dialogs::message(QStringLiteral("请先选择要恢复的备份文件！"), kCaption);
        return;
    }
    if (!QFileInfo(file).isFile()) {
        Dialogs::message(QStringLiteral("备份文件不存在，不能恢复！"), kCaption);
        return;
    }
    // Server restores branch off before the checks that compare the chosen file with the local
    // database file.
    if (DemoDM().isServer()) {
        serverRestore(file);
        return;
    }
    if (DatabaseCopy::sameEntry(file, database)) {
        Dialogs::message(QStringLiteral("所选文件就是正在使用的数据库，不能恢复！"), kCaption);
        return;
    }
    QString why;
    if (!DatabaseCopy::isSoundDatabase(file, &why)) {
        Dialogs::message(QStringLiteral("所选文件不是完好的数据备份，不能恢复！\n") + why, kCaption);
        return;
    }
    // What the backup lacks is named before anything happens.
    RestoreLoss::Loss loss;
    // Without a current database file nothing is compared and loss stays empty.
    if (QFileInfo(database).isFile()) {
        // An empty optional means the comparison itself failed, with the reason in why.
        const std::optional<RestoreLoss::Loss> found = RestoreLoss::compare(database, file, &why);
        if (!found) {
            Dialogs::message(QStringLiteral("不能比较当前数据和所选备份，没有恢复！\n") + why, kCaption);
            return;
        }
        loss = *found;
    }
    QString question = QStringLiteral("恢复将用所选备份替换当前的全部数据（当前数据先另存一份）。"
                                      "备份之后保存的收据不在恢复的数据中：");
    if (loss.empty())
        question += QStringLiteral("当前数据中没有备份里没有的收据和收款。");
    else
        question += RestoreLoss::summary(loss)
            + QStringLiteral("。它们先写入备份文件夹中的工作簿，它们的收据号登记为丢失，不会再次使用。");
    question += QStringLiteral("您确定要恢复吗？");
    if (!Dialogs::question(question))
        return;
    // Cleared so that a workbook from an earlier attempt is not named in this run's message.
    m_lossWorkbook.clear();
    // The lost receipts are written to the workbook before any file is touched; if that fails,
    // nothing is restored.
    if (!loss.empty() && !keepLoss(file, loss))
        return;
    if (!restoreFrom(file, loss))
        return;
    // m_keptCopy is set by restoreFrom only when the swap succeeded.
    QString done = QStringLiteral("数据恢复完毕，恢复前的数据已另存为：") + m_keptCopy;
    if (!m_lossWorkbook.isEmpty())
        done += QStringLiteral("\n不在备份中的收据和收款已写入：") + m_lossWorkbook;
    Dialogs::message(done, kCaption);
    emit restored();
    accept();
}

bool TFormxtbf::keepLoss(const QString &file, const RestoreLoss::Loss &loss)
{
    // Beside the backup, under a name of its own.
    const QDir folder = QFileInfo(file).absoluteDir();
    // The name is 恢复丢失- followed by the time to the second; a name already taken gets -2, -3 and
    // so on before .xlsx.
    const QString stem = QStringLiteral("恢复丢失-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.filePath(stem + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral("-%1.xlsx").arg(n));
    QString why;
    try {
        // A false return, or an empty saveWorkbook callback, reaches the message with an empty
        // reason; only an AppError supplies one.
        if (saveWorkbook && saveWorkbook(path, RestoreLoss::sheetRows(loss, file))) {
            m_lossWorkbook = path;
            return true;
        }
    } catch (const AppError &e) {
        why = e.message();
    }
    Dialogs::message(QStringLiteral("不在备份中的收据和收款不能写入工作簿，没有恢复！\n") + why, kCaption);
    return false;
}

bool TFormxtbf::reopenRestored(const RestoreLoss::Loss &loss, const QString &file, const QString &kept,
                               QString *failure)
{
    // Opens the restored data, records what the restore dropped and where the former data is kept,
    // then tells the main window that the data was replaced.
    if (!DemoDM().open()) {
        *failure = DemoDM().lastOpenError();
        return false;
    }
    try {
        RestoreLoss::record(DemoDM(), loss, file, kept, m_lossWorkbook);
        emit DataEvents().reconnected(true);
        return true;
    } catch (const AppError &e) {
        *failure = e.message();
    }
    // The connection closes again when recording fails, so the caller can put the former data back
    // onto a file no connection holds.
    DemoDM().close();
    return false;
}

bool TFormxtbf::restoreFrom(const QString &file, const RestoreLoss::Loss &loss)
{
    const QString database = TDemoDM::databasePath();
    const QFileInfo info(database);
    // A name of its own: an earlier kept copy is never overwritten.
    const QString stem = info.completeBaseName() + QStringLiteral("-恢复前-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // For demo.db the kept copy is demo-恢复前-<time>.db in the same folder, with -2, -3 and so on
    // added while a name is taken.
    QString kept = info.absoluteDir().filePath(stem + QLatin1Char('.') + info.suffix());
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = info.absoluteDir().filePath(stem + QStringLiteral("-%1.").arg(n) + info.suffix());
    // The backup is first copied beside the database under a .restore suffix, so the database is
    // replaced only by a complete, checked copy.
    const QString incoming = database + QStringLiteral(".restore");

    // Every statement and the connection end before the file is touched;
    // nothing else runs while this modal dialog works.
    DemoDM().close();
    QString why;
    // Without a current file nothing is kept, and a later put-back is impossible.
    const bool hadData = QFileInfo(database).exists();
    // The current data must be saved as a sound copy before anything replaces it.
    if (hadData && !(copyFile(database, kept, &why) && DatabaseCopy::isSoundDatabase(kept, &why))) {
        // The incomplete copy goes, and reconnect reopens the unchanged database.
        QFile::remove(kept);
        reconnect();
        Dialogs::message(QStringLiteral("数据恢复出错，当前数据没有改变！\n") + why, kCaption);
        return false;
    }
    const bool ok = copyFile(file, incoming, &why) && DatabaseCopy::isSoundDatabase(incoming, &why)
        && FileReplace::replace(incoming, database, &why);
    if (!ok) {
        QFile::remove(incoming);
        reconnect();
        Dialogs::message(QStringLiteral("数据恢复出错，当前数据没有改变！\n") + why, kCaption);
        return false;
    }
    // m_keptCopy is set only after the database has been swapped.
    m_keptCopy = kept;
    // The restored data keeps the numbering of the data it replaces: every
    // number issued after the backup is registered 丢失 and never offered
    // again, and the log says what the restore dropped.
    QString failure;
    if (reopenRestored(loss, file, kept, &failure))
        return true;
    // The restored file cannot be used here: the former data goes back.
    QString back;
    // The kept copy is copied back through the .restore file, so the kept file itself stays where
    // the message says it is.
    const bool putBack = hadData && copyFile(kept, incoming, &back) && FileReplace::replace(incoming, database, &back);
    // The data counts as replaced only when the former data could not be put back.
    reconnect(!putBack);
    Dialogs::message(QStringLiteral("恢复的数据不能打开，") + (putBack ? QStringLiteral("已还原恢复前的数据。\n")
                                                                      : QStringLiteral("恢复前的数据在：") + kept + QLatin1Char('\n'))
                         + failure,
                     kCaption);
    return false;
}

// ------------------------------------------------------- restore on a server

namespace {

const QString kOthersConnected = QStringLiteral("还有其他电脑连接着服务器上的数据库，不能恢复。请让这些电脑先退出本程序：\n");

} // namespace

void TFormxtbf::serverRestore(const QString &file)
{
    // A server's restore keeps no workbook: what it drops is in the dump
    // of the data before it.
    m_lossWorkbook.clear();
    if (!ServerBackup::looksLikeDump(file)) {
        Dialogs::message(QStringLiteral("所选文件不是服务器数据库的备份（%1 文件），不能恢复！").arg(ServerBackup::kSuffix),
                         kCaption);
        return;
    }
    // Check: no other desk, before anything is asked or done.
    QList<SqlEngine::Session> others;
    NumberMark::Marks issued;
    try {
        QSqlDatabase db = dataModuleDatabase();
        // The numbers already issued are read only when no other desk is connected, since
        // otherwise nothing is restored.
        others = SqlEngine::otherSessions(db);
        // What the database replaced has issued: numbers issued after the
        // backup are never offered again.
        if (others.isEmpty())
            issued = NumberMark::issued(DemoDM());
    } catch (const AppError &e) {
        Dialogs::message(QStringLiteral("不能读取服务器上的数据库，没有恢复！\n") + e.message(), kCaption);
        return;
    }
    if (!others.isEmpty()) {
        Dialogs::message(kOthersConnected + SqlEngine::describeSessions(others), kCaption);
        // Opens the connection list so the administrator can see whom to ask to quit.
        showConnections();
        return;
    }
    if (!Dialogs::question(QStringLiteral("恢复将用所选备份替换服务器上的全部数据（当前数据先另存一份）。"
                                          "备份之后保存的收据和收款不在恢复的数据中，它们的收据号登记为丢失，不会再次使用。"
                                          "您确定要恢复吗？")))
        return;

    const DbConnection connection = TDemoDM::connection();
    // The kept dump goes beside the chosen file: database name, -恢复前-, the time to the second and
    // the dump suffix, renumbered by freshName while the name is taken.
    const QString kept = freshName(QFileInfo(file).absoluteDir(),
                                   connection.database + QStringLiteral("-恢复前-")
                                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                   ServerBackup::kSuffix);
    // Both programs are looked up before the close, because serverProgram asks the server's
    // version through the data module's connection.
    const QString dumpProgram = serverProgram(QStringLiteral("pg_dump"));
    const QString restoreProgram = serverProgram(QStringLiteral("pg_restore"));

    // The desk lets go of the database; a connection of its own holds the
    // book, so that no desk that connects meanwhile starts a write, and
    // checks again that nobody else is there.
    DemoDM().close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ServerSessions::BookHold hold(connection);
    QString why;
    // alone stays false when the hold fails or the second check throws; why then carries the
    // reason into out.
    bool alone = false;
    if (hold.hold(&why)) {
        try {
            QSqlDatabase held = hold.database();
            others = SqlEngine::otherSessions(held);
            alone = others.isEmpty();
        } catch (const AppError &e) {
            why = e.message();
        }
    }
    ServerBackup::Outcome out{false, why};
    if (alone) {
        // The restore runs only after the current data has been dumped to kept.
        out = ServerBackup::dump(dumpProgram, connection, kept);
        if (!out.ok)
            out.message = QStringLiteral("恢复前的数据不能另存：") + out.message;
        else
            out = ServerBackup::restore(restoreProgram, connection, file);
    }
    // The hold is released whatever the outcome, before the desk reconnects.
    hold.release();
    QApplication::restoreOverrideCursor();
    // A non-empty list here means a desk connected between the first check and the hold; nothing
    // was dumped or restored.
    if (!others.isEmpty()) {
        reconnect();
        Dialogs::message(kOthersConnected + SqlEngine::describeSessions(others), kCaption);
        showConnections();
        return;
    }
    if (!out.ok) {
        // The restore is one transaction of the server: it changed nothing.
        reconnect();
        Dialogs::message(QStringLiteral("数据恢复出错，当前数据没有改变！\n") + out.message, kCaption);
        return;
    }
    m_keptCopy = kept;

    // The restored database opens as at the start (its version brought up
    // to date), the numbers issued since the backup are registered 丢失,
    // and the book is checked.
    RestoreLoss::Loss loss;
    // This loss carries only the issued numbers, so recording it registers them as 丢失.
    loss.issued = issued;
    QString failure;
    if (reopenRestored(loss, file, kept, &failure)) {
        QString checked;
        try {
            // A failed check does not undo the restore; it is only reported in the closing
            // message.
            const BookCheck::Result check = BookCheck::run(DemoDM());
            checked = QStringLiteral("收据 %1 张。").arg(check.receipts) + BookCheck::summary(check);
        } catch (const AppError &e) {
            checked = QStringLiteral("恢复后的核对没有完成：") + e.message();
        }
        Dialogs::message(QStringLiteral("数据恢复完毕，恢复前的数据已另存为：%1\n%2").arg(kept, checked), kCaption);
        emit restored();
        accept();
        return;
    }
    // The restored data cannot be used here: the former data goes back.
    const ServerBackup::Outcome back = ServerBackup::restore(restoreProgram, connection, kept);
    reconnect(true);
    Dialogs::message(QStringLiteral("恢复的数据不能使用，") +
                         (back.ok ? QStringLiteral("已还原恢复前的数据。\n")
                                  : QStringLiteral("恢复前的数据在：") + kept + QLatin1Char('\n'))
                         + failure,
                     kCaption);
}

void TFormxtbf::showConnections()
{
    TFormDqlj window(this);
    // The list is read before the window runs; with an empty callback the window is never shown.
    window.refresh();
    if (runConnectionsWindow)
        runConnectionsWindow(&window);
}

void TFormxtbf::connectionsClick()
{
    showConnections();
}

// ---------------------------------------------------------- 迁移到服务器

void TFormxtbf::moveUpClick()
{
    const Operators::Role role = Operators::current().role;
    if (!ConnectionFields::mayChange(role)) {
        Dialogs::message(ConnectionFields::refusalText(role), kCaption);
        return;
    }
    if (DemoDM().isServer()) {
        Dialogs::message(QStringLiteral("本机已经在使用服务器上的数据库。"), kCaption);
        return;
    }
    auto dialog = std::make_unique<TFormSjklj>(this);
    DbConnection start;
    // A PostgreSQL starting connection makes the fields show a server from the start.
    start.engine = DbConnection::Engine::PostgreSQL;
    dialog->setConnection(start);
    dialog->setMoveUp();
    if (runMoveUpDialog)
        runMoveUpDialog(dialog.get());
    // With an empty runMoveUpDialog the dialog never runs, its result is not Accepted, and nothing
    // is moved.
    if (dialog->result() != QDialog::Accepted)
        return;
    // Copied so that the target outlives the dialog, which is destroyed when this method returns.
    const DbConnection target = dialog->saved();
    QList<DatabaseMove::TableSum> sums;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        sums = ServerMove::moveUp(DemoDM(), target);
    } catch (const AppError &e) {
        // The cursor is restored on both paths before any message is shown.
        QApplication::restoreOverrideCursor();
        Dialogs::message(QStringLiteral("迁移到服务器没有完成。\n") + e.message(), kCaption);
        return;
    }
    QApplication::restoreOverrideCursor();
    const QString done = QStringLiteral("数据已迁移到%1，每张表的行数和内容都已核对：\n%2\n")
                             .arg(target.describe(), ServerMove::countsText(sums));
    // The move is complete whatever the answer; switching this desk to the server is a separate
    // choice.
    if (!Dialogs::question(done + QStringLiteral("是否让本机改用服务器上的这个数据库？（%1；在此之前本机保存的数据只在本机文件中。）")
                                      .arg(ConnectionFields::kTakesEffectAtRestart)))
        return;
    QString why;
    if (!target.write(settingsPath, &why)) {
        Dialogs::message(QStringLiteral("数据库连接没有保存。") + why, kCaption);
        return;
    }
    Dialogs::message(QStringLiteral("数据库连接已保存：%1。请现在重新启动本程序，%2。")
                         .arg(target.describe(), ConnectionFields::kTakesEffectAtRestart),
                     kCaption);
}
