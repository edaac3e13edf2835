/*
 * Dialog that lists the other connections on the database server. refresh calls readConnections
 * and hands the list to setConnections; when reading throws AppError it empties the table and
 * shows the message instead. The constructor points readConnections at the data module's named
 * connection but does not fill the table; only refresh does.
 */
#include "backup/formdqlj.h"
#include "ui_formdqlj.h"

#include "common/apperror.h"
#include "data/demodm.h"

#include <QHeaderView>
#include <QSqlDatabase>
#include <QTableWidgetItem>

// Turns the server's state words into the dialog's texts. The prefix test also covers "idle in
// transaction (aborted)". Unknown states are shown as they come.
QString connectionStateText(const QString &state)
{
    if (state == QLatin1String("idle"))
        return QStringLiteral("空闲");
    if (state == QLatin1String("active"))
        return QStringLiteral("正在执行");
    if (state.startsWith(QLatin1String("idle in transaction")))
        return QStringLiteral("事务未结束");
    return state;
}

TFormDqlj::TFormDqlj(QWidget *parent) : QDialog(parent), ui(new Ui::TFormDqlj)
{
    ui->setupUi(this);
    ui->tableConnections->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->tableConnections->horizontalHeader()->setStretchLastSection(true);
    readConnections = [] {
        // false: an existing connection is looked up but not opened if it is closed.
        QSqlDatabase db = QSqlDatabase::database(TDemoDM::kConnectionName, false);
        return ServerSessions::others(db);
    };
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TFormDqlj::refresh);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TFormDqlj::~TFormDqlj()
{
    delete ui;
}

void TFormDqlj::refresh()
{
    try {
        // Without a reader the list is empty, and the summary says there are no other connections.
        setConnections(readConnections ? readConnections() : QList<ServerSessions::Connection>{});
    } catch (const AppError &e) {
        // Clearing the rows keeps an earlier list from standing beside the error.
        ui->tableConnections->setRowCount(0);
        ui->labelSummary->setText(QStringLiteral("不能读取服务器上的连接：") + e.message());
    }
}

void TFormDqlj::setConnections(const QList<ServerSessions::Connection> &connections)
{
    QTableWidget *table = ui->tableConnections;
    table->setRowCount(int(connections.size()));
    int desks = 0;
    for (int row = 0; row < connections.size(); ++row) {
        const ServerSessions::Connection &c = connections[row];
        // Only rows whose application name is exactly "mtrfee" count as desks. Example: 3
        // connections, 2 of them mtrfee, gives "还有 3 个连接，其中 2 台".
        if (c.application == QLatin1String("mtrfee"))
            ++desks;
        const QStringList cells{c.user, c.address, c.application, c.since, connectionStateText(c.state)};
        // Five cells per row: user, address, application, since and state text. The table owns the
        // new items and deletes any it replaces.
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    ui->labelSummary->setText(connections.isEmpty()
                                  ? QStringLiteral("除本机外，没有其他连接。")
                                  : QStringLiteral("除本机外还有 %1 个连接，其中 %2 台电脑在使用本程序。")
                                        .arg(connections.size())
                                        .arg(desks));
}
