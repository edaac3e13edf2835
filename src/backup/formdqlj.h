#pragma once

#include "data/serversessions.h"

#include <QDialog>
#include <QList>
#include <functional>

namespace Ui {
class TFormDqlj;
}

// "当前连接": the other connections to the server's database (user, the
// computer they come from, the program, since when, what they are doing),
// so that the administrator knows whom to ask to quit before a restore.
class TFormDqlj : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDqlj(QWidget *parent = nullptr);
    ~TFormDqlj() override;

    // Reads the list again (刷新); a failure is shown in the summary line.
    void refresh();
    void setConnections(const QList<ServerSessions::Connection> &connections);

    // Where the list comes from (the data module's connection by default).
    std::function<QList<ServerSessions::Connection>()> readConnections;

private:
    Ui::TFormDqlj *ui;
};

// What the state of a connection is called in the list.
QString connectionStateText(const QString &state);
