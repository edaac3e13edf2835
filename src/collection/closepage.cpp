/*
 * A page for a payee's daily close and the takings grid. showDay loads the chosen payee's day into
 * m_day and lists it by payment method. closeDay checks for a refusal, asks for confirmation,
 * closes the day, then calls showDay and printSlip in that order, because printSlip prints only
 * the m_day last loaded and only once it is closed. queryGrid fills a day-by-payee table with row
 * and column totals. applyRole runs at construction and on every operator change, and it decides
 * whether the payee box and the grid query are open. Every action body runs inside Operation::run.
 */
#include "collection/closepage.h"
#include "ui_closepage.h"

#include "common/dialogs.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "print/handoverslip.h"
#include "text/datetext.h"
#include "text/numtext.h"

#include <QStandardItemModel>

namespace {

// This is the caption of every message and question on the page.
const QString kCaption = QStringLiteral("日结");

// Number cells are right-aligned. The views forbid editing, so items stay read-only.
QStandardItem *cell(const QString &text, bool number = false)
{
    auto *item = new QStandardItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TClosePage::TClosePage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TClosePage)
    , m_methods(new QStandardItemModel(this))
    , m_gridRows(new QStandardItemModel(this))
{
    ui->setupUi(this);
    ui->cCloseMethods->setModel(m_methods);
    ui->cGrid->setModel(m_gridRows);
    ui->cCloseMethods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->cGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QDate today = DateText::today();
    ui->cCloseDate->setDate(today);
    // The grid range defaults to the current month so far: on the 17th, addDays(-16) gives the
    // 1st.
    ui->cGridFrom->setDate(today.addDays(1 - today.day()));
    ui->cGridTo->setDate(today);
    connect(ui->cCloseShow, &QPushButton::clicked, this, &TClosePage::showDay);
    connect(ui->cCloseDay, &QPushButton::clicked, this, &TClosePage::closeDay);
    connect(ui->cClosePrint, &QPushButton::clicked, this, &TClosePage::printSlip);
    connect(ui->cGridQuery, &QPushButton::clicked, this, &TClosePage::queryGrid);
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TClosePage::applyRole);
    applyRole();
}

TClosePage::~TClosePage()
{
    delete ui;
}

void TClosePage::applyRole()
{
    const Operators::Operator &op = Operators::current();
    // Only a role allowed AllTakings may choose another payee or query the grid.
    const bool everyone = Operators::allows(op.role, Operators::Action::AllTakings);
    RoleGate::gate(ui->cClosePayee, everyone, Operators::refusalText(op.role, Operators::Action::AllTakings));
    // Without that right, the payee is forced to the operator's own name. With it, the operator's
    // name only fills an empty box.
    if (!everyone || ui->cClosePayee->currentText().isEmpty())
        ui->cClosePayee->setEditText(op.name);
    RoleGate::gate(ui->cGridQuery, everyone, Operators::refusalText(op.role, Operators::Action::AllTakings));
}

void TClosePage::showDay()
{
    Operation::run([this] {
        m_day = DayClose::day(DemoDM(), ui->cClosePayee->currentText().trimmed(), ui->cCloseDate->date());
        m_methods->clear();
        m_methods->setHorizontalHeaderLabels({QStringLiteral("收款方式"), QStringLiteral("笔数"), QStringLiteral("金额")});
        const QList<QStringList> lines = HandoverSlip::lines(m_day);
        // The first line of HandoverSlip::lines is skipped. Each later line's first three entries
        // become the method, count and amount cells.
        for (qsizetype r = 1; r < lines.size(); ++r)
            m_methods->appendRow({cell(lines[r][0]), cell(lines[r][1], true), cell(lines[r][2], true)});
        // Printing is enabled only for a closed day.
        ui->cClosePrint->setEnabled(m_day.closed);
        ui->cCloseStatus->setText(m_day.closed ? QStringLiteral("%1 的 %2 已于 %3 由%4日结。")
                                                     .arg(m_day.payee, m_day.date.toString(QStringLiteral("yyyy-MM-dd")),
                                                          m_day.closedAt, m_day.closedBy)
                                               : QStringLiteral("%1 的 %2 还没有日结：共 %3 笔，%4 元。")
                                                     .arg(m_day.payee, m_day.date.toString(QStringLiteral("yyyy-MM-dd")))
                                                     .arg(m_day.count)
                                                     .arg(FormatMoney(m_day.total)));
    });
}

void TClosePage::closeDay()
{
    Operation::run([this] {
        const QString payee = ui->cClosePayee->currentText().trimmed();
        const QDate date = ui->cCloseDate->date();
        // A non-empty refusal text stops the close before anything is asked.
        if (const QString refused = DayClose::closeRefusal(DemoDM(), payee, date, DateText::today()); !refused.isEmpty()) {
            Dialogs::message(refused, kCaption);
            return;
        }
        // The day's count and total as they stand are read again so the confirmation can quote
        // them.
        const DayClose::Day open = DayClose::day(DemoDM(), payee, date);
        if (!Dialogs::question(QStringLiteral("日结 %1 的 %2：共 %3 笔，%4 元。\n日结后这一天不能再收款或退款。确定吗？")
                                   .arg(payee, date.toString(QStringLiteral("yyyy-MM-dd")))
                                   .arg(open.count)
                                   .arg(FormatMoney(open.total)),
                               kCaption))
            return;
        // The close is stamped with DateText::today()'s date and the current clock time.
        DayClose::close(DemoDM(), payee, date, QDateTime(DateText::today(), QTime::currentTime()));
        // showDay reloads m_day as closed first; without it printSlip would see the old unclosed
        // day and print nothing.
        showDay();
        printSlip();
    });
}

void TClosePage::printSlip()
{
    // The check runs before Operation::run, so an unclosed day returns silently.
    if (!m_day.closed)
        return;
    Operation::run([this] {
        const int job = HandoverSlip::print(m_day);
        // The print job number is appended to the status text already shown.
        ui->cCloseStatus->setText(ui->cCloseStatus->text() + QStringLiteral(" 交款单已发送打印（作业 %1）。").arg(job));
    });
}

void TClosePage::queryGrid()
{
    Operation::run([this] {
        m_grid = DayClose::grid(DemoDM(), ui->cGridFrom->date(), ui->cGridTo->date());
        // clear() drops the headers too, and they are set again because the payee columns change
        // with the range.
        m_gridRows->clear();
        QStringList headings{QStringLiteral("日期")};
        headings << m_grid.payees << QStringLiteral("合计");
        m_gridRows->setHorizontalHeaderLabels(headings);
        for (int d = 0; d < m_grid.days.size(); ++d) {
            QList<QStandardItem *> row{cell(m_grid.days[d].toString(QStringLiteral("yyyy-MM-dd")))};
            for (int p = 0; p < m_grid.payees.size(); ++p) {
                // sums[d][p] is day d's takings by payee p; a ✔ marks a pair that was closed.
                QStandardItem *c = cell(FormatMoney(m_grid.sums[d][p]) + (m_grid.closed[d][p] ? QStringLiteral(" ✔") : QString()), true);
                row << c;
            }
            row << cell(FormatMoney(m_grid.dayTotals[d]), true);
            m_gridRows->appendRow(row);
        }
        // The last row holds each payee's total, then the grand total under the 合计 column.
        QList<QStandardItem *> total{cell(QStringLiteral("合计"))};
        for (double v : std::as_const(m_grid.payeeTotals))
            total << cell(FormatMoney(v), true);
        total << cell(FormatMoney(m_grid.total), true);
        m_gridRows->appendRow(total);
    });
}
