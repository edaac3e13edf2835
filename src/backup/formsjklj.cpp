/*
 * Edits one database connection in a dialog. The engine radio buttons choose between a file and a
 * server; setConnection loads the fields and fields() reads them back. Both buttons first turn the
 * fields into a DbConnection through ConnectionFields::toConnection and stop with its reason if
 * that fails. "Test" hands the connection to the replaceable tryConnection callback, and "save"
 * writes it to settingsPath and records it in m_saved. In move-up mode, "save" only records the
 * connection and accepts. engineChanged must follow any change of the checked radio button so that
 * the enabled fields match the engine.
 */
#include "backup/formsjklj.h"
#include "ui_formsjklj.h"

#include "common/dialogs.h"
#include "data/demodm.h"
#include "settings/global.h"

#include <QApplication>
#include <QCursor>
#include <QDir>

namespace {
const QString kCaption = QStringLiteral("数据库连接");
}

TFormSjklj::TFormSjklj(QWidget *parent) : QDialog(parent), ui(new Ui::TFormSjklj)
{
    ui->setupUi(this);
    // An empty file field still shows, in the platform's separators, the path the database file
    // would have.
    ui->editFile->setPlaceholderText(QDir::toNativeSeparators(TDemoDM::databasePath()));
    settingsPath = TGlobal::defaultPath();
    // The default probe; tests swap in their own before clicking.
    tryConnection = &TDemoDM::tryConnection;

    connect(ui->rbFile, &QRadioButton::toggled, this, &TFormSjklj::engineChanged);
    connect(ui->rbServer, &QRadioButton::toggled, this, &TFormSjklj::engineChanged);
    connect(ui->btnTest, &QPushButton::clicked, this, &TFormSjklj::testClick);
    connect(ui->btnSave, &QPushButton::clicked, this, &TFormSjklj::saveClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs once so that the enabled fields match the radio button the form starts with, whether or
    // not a toggled signal fired during setup.
    engineChanged();
}

TFormSjklj::~TFormSjklj()
{
    delete ui;
}

void TFormSjklj::setConnection(const DbConnection &connection)
{
    const ConnectionFields::Fields f = ConnectionFields::fromConnection(connection);
    (f.server ? ui->rbServer : ui->rbFile)->setChecked(true);
    ui->editFile->setText(f.file);
    ui->editHost->setText(f.host);
    ui->spinPort->setValue(f.port);
    ui->editDatabase->setText(f.database);
    ui->editUser->setText(f.user);
    ui->editPassword->setText(f.password);
    // Called explicitly because the enabled state must be right even when the checked button did
    // not change.
    engineChanged();
}

ConnectionFields::Fields TFormSjklj::fields() const
{
    ConnectionFields::Fields f;
    f.server = ui->rbServer->isChecked();
    f.file = ui->editFile->text();
    f.host = ui->editHost->text();
    f.port = ui->spinPort->value();
    f.database = ui->editDatabase->text();
    f.user = ui->editUser->text();
    f.password = ui->editPassword->text();
    return f;
}

void TFormSjklj::setMoveUp()
{
    // With m_moveUp set, saveClick records the fields without writing the settings file.
    m_moveUp = true;
    setWindowTitle(QStringLiteral("迁移到服务器"));
    // A move always goes to a server, so the server button is forced and the engine choice is
    // hidden.
    ui->rbServer->setChecked(true);
    ui->groupEngine->hide();
    ui->labelFile->hide();
    ui->editFile->hide();
    ui->btnSave->setText(QStringLiteral("迁移"));
    ui->labelNote->setText(QStringLiteral("把本机数据库文件中的全部数据（收据、历史、收据号登记、收款、住户、员工和操作日志）"
                                          "复制到服务器上一个新建的空数据库中。本机的数据库文件保持不变。"));
    engineChanged();
}

void TFormSjklj::engineChanged()
{
    const bool server = ui->rbServer->isChecked();
    ui->editFile->setEnabled(!server);
    // The file field and these five server fields are always enabled opposite each other.
    for (QWidget *w : {static_cast<QWidget *>(ui->editHost), static_cast<QWidget *>(ui->spinPort),
                       static_cast<QWidget *>(ui->editDatabase), static_cast<QWidget *>(ui->editUser),
                       static_cast<QWidget *>(ui->editPassword)})
        w->setEnabled(server);
}

void TFormSjklj::testClick()
{
    DbConnection c;
    QString why;
    if (!ConnectionFields::toConnection(fields(), &c, &why)) {
        Dialogs::message(why, kCaption);
        return;
    }
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // An empty tryConnection counts as a failed test instead of being called, which would throw
    // std::bad_function_call.
    const bool ok = tryConnection && tryConnection(c, &why);
    QApplication::restoreOverrideCursor();
    Dialogs::message(ok ? ConnectionFields::kConnected : QStringLiteral("无法连接：%1").arg(why), kCaption);
}

void TFormSjklj::saveClick()
{
    DbConnection c;
    QString why;
    if (!ConnectionFields::toConnection(fields(), &c, &why)) {
        Dialogs::message(why, kCaption);
        return;
    }
    if (m_moveUp) {
        // The caller reads saved() after accept(); nothing goes to the settings file here.
        m_saved = c;
        accept();
        return;
    }
    // If the write fails, m_saved keeps its earlier value and the dialog stays open.
    if (!c.write(settingsPath, &why)) {
        Dialogs::message(QStringLiteral("数据库连接没有保存。") + why, kCaption);
        return;
    }
    m_saved = c;
    Dialogs::message(QStringLiteral("数据库连接已保存：%1。%2。").arg(c.describe(), ConnectionFields::kTakesEffectAtRestart),
                     kCaption);
    accept();
}
