#pragma once

#include "backup/connectionfields.h"
#include "settings/dbconnection.h"

#include <QDialog>
#include <functional>

namespace Ui {
class TFormSjklj;
}

// "数据库连接": where this desk's data lives, the program's own database
// file or a PostgreSQL database that several desks share. "测试连接" tries
// the fields' connection and says "连接成功" or why not; "保存" writes the
// [数据库] section of the settings file (never the password), which the
// program uses from its next start. An administrator's dialog (the
// maintenance tab gates its button); the start offers it, before anybody
// logs in, when the configured server cannot be reached.
class TFormSjklj : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSjklj(QWidget *parent = nullptr);
    ~TFormSjklj() override;

    // The fields show this connection (its password too, when it has one).
    void setConnection(const DbConnection &connection);
    ConnectionFields::Fields fields() const;
    // The connection saved by the last "保存", with the password typed (for
    // this run only).
    const DbConnection &saved() const { return m_saved; }

    // "迁移到服务器": the same fields for the server database a desk's file
    // goes up to; "迁移" takes the fields (writes nothing) and accepts, and
    // saved() is then the target.
    void setMoveUp();
    bool movingUp() const { return m_moveUp; }

    void testClick();     // 测试连接
    void saveClick();     // 保存: written, told, and the dialog accepted
    void engineChanged(); // the server's fields only for a server

    // The settings file "保存" writes (the program's own by default).
    QString settingsPath;
    // Tries a connection (TDemoDM::tryConnection by default; tests give their own).
    std::function<bool(const DbConnection &, QString *)> tryConnection;

private:
    Ui::TFormSjklj *ui;
    DbConnection m_saved;
    bool m_moveUp = false;
};
