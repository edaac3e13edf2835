#pragma once

#include "data/restoreloss.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

namespace Ui {
class TFormxtbf;
}
class TFormDqlj;
class TFormSjklj;

// "数据备份与恢复": copies the database file into a folder (by default the
// folder "backup" beside the program) under its own name, and puts a chosen
// backup back in place of the database. On a server the server's dump
// program writes the backup (ServerBackup) and its restore program puts
// one back, with no other desk connected ("当前连接" lists them). A desk
// on its own file can move the file up to a server ("迁移到服务器").
class TFormxtbf : public QDialog
{
    Q_OBJECT
public:
    explicit TFormxtbf(QWidget *parent = nullptr);
    ~TFormxtbf() override;

    // The program's folder followed by "backup".
    static QString defaultFolder();
    // The folder of Edit1 as a full path (a relative text is taken in the
    // program's folder).
    QString targetFolder() const;

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void rb3Click();
    void BitBtn4Click();   // path chooser
    void BitBtn1Click();   // 备份
    void BitBtn2Click();   // 恢复
    void BitBtn5Click();   // choose the backup file to restore
    void BitBtn3Click();   // 关闭
    void connectionsClick(); // 当前连接… (on a server)
    void moveUpClick();      // 迁移到服务器… (on a file, administrator only)

    // Where the current database was kept by the last restore.
    QString keptCopy() const { return m_keptCopy; }
    // The workbook that keeps what the last restore lost ("" when it lost
    // nothing).
    QString lossWorkbook() const { return m_lossWorkbook; }

    // Seams: the file copy (tests make it fail) and the file chooser of the
    // restore.
    std::function<bool(const QString &source, const QString &dest, QString *why)> copyFile;
    std::function<QString(const QString &startFolder)> chooseRestoreFile;
    // Writes the workbook of what a restore loses (RowSheet::save); false or
    // a throw stops the restore before anything is replaced.
    std::function<bool(const QString &path, const QList<QStringList> &rows)> saveWorkbook;
    // The server's dump and restore programs ("pg_dump", "pg_restore": the
    // ones of the server's version by default).
    std::function<QString(const QString &tool)> serverProgram;
    // Run the "当前连接" window and the dialog of "迁移到服务器" modally
    // (tests drive them instead).
    std::function<void(TFormDqlj *)> runConnectionsWindow;
    std::function<void(TFormSjklj *)> runMoveUpDialog;
    // The settings file "迁移到服务器" switches to the server (the program's own).
    QString settingsPath;

    // Once the connection, closed for a backup or restore (which closes
    // every list), is open again, DataEvents().reconnected says so, with
    // dataReplaced after a restore.

signals:
    // A backup was restored (after its message, before the dialog closes):
    // the main window reloads what it shows.
    void restored();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The full check of the database before a backup, recorded in the log;
    // false (and the clerk told why) when the file is damaged.
    bool sourceChecked();
    bool backupInto(const QString &folder);
    bool restoreFrom(const QString &file, const RestoreLoss::Loss &loss);
    bool keepLoss(const QString &file, const RestoreLoss::Loss &loss);
    // Opens the restored database, records the restore (RestoreLoss::record)
    // and tells the lists; false with the reason (the connection closed again).
    bool reopenRestored(const RestoreLoss::Loss &loss, const QString &file, const QString &kept, QString *failure);
    void gateRestore();
    void showServerButtons();
    bool serverBackupInto(const QString &folder);
    void serverRestore(const QString &file);
    void showConnections();
    void reconnect(bool dataReplaced = false);

    Ui::TFormxtbf *ui;
    QString m_keptCopy;
    QString m_lossWorkbook;
};
