/*
 * Records the payments of a statement file in bulk: load() reads the file into m_read through
 * SheetCells and StatementImport::parse, rematch() matches those lines to households as of today
 * into m_matches, and fill() shows one table row per match, coloured by status. Lines without a
 * single match can be given a household by hand with assign(), kept in m_byHand by their statement
 * row number; such lines are recorded as prepayment. confirm() records the matched and
 * hand-assigned lines with the chosen method, drops the hand assignments and matches again, so the
 * recorded lines come back as already recorded. The table rows follow m_matches one to one, which
 * selectedLine() and assign() rely on.
 */
#include "collection/importpage.h"
#include "ui_importpage.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/operation.h"
#include "common/rolegate.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/operators.h"
#include "sheet/sheetcells.h"
#include "text/datetext.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>

namespace {

const QString kCaption = QStringLiteral("批量收费");
// Shown both as the state of a hand-assigned line and as its group in the counts.
const QString kAssignedText = QStringLiteral("已指定");

QString yuan(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// The order of the texts fill() puts in each row; Row is the line's row in the statement file.
enum Column { Row, Date, Payer, Amount, Remark, State, Household, Pays, ColumnCount };

bool assignable(StatementImport::Status s)
{
    // Only these statuses may be given a household by hand; entries of m_byHand for other lines
    // are ignored everywhere.
    return s == StatementImport::Status::Unmatched || s == StatementImport::Status::Ambiguous;
}

} // namespace

TImportPage::TImportPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TImportPage)
    , m_lines(new QStandardItemModel(0, ColumnCount, this))
{
    ui->setupUi(this);
    m_lines->setHorizontalHeaderLabels({QStringLiteral("行"), QStringLiteral("日期"), QStringLiteral("付款人"),
                                        QStringLiteral("金额"), QStringLiteral("备注"), QStringLiteral("状态"),
                                        QStringLiteral("住户"), QStringLiteral("说明")});
    ui->cImportLines->setModel(m_lines);
    ui->cImportLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QList<int> widths{44, 90, 110, 80, 160, 60, 90, 200};
    for (int c = 0; c < widths.size(); ++c)
        ui->cImportLines->setColumnWidth(c, widths[c]);
    ui->cImportMethod->addItems(StatementImport::methods());

    connect(ui->cImportChoose, &QPushButton::clicked, this, [this] { choose(); });
    connect(ui->cImportRecord, &QPushButton::clicked, this, [this] { confirm(); });
    connect(ui->cImportAssign, &QPushButton::clicked, this, [this] { assign(); });
    connect(ui->cImportClear, &QPushButton::clicked, this, [this] { clear(); });
    // Assign depends on the selected line's status, so the gate is checked again on each move.
    connect(ui->cImportLines->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { applyRole(); });
    connect(ui->cImportLines, &QAbstractItemView::doubleClicked, this, [this] { assign(); });
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, [this] { applyRole(); });
    connect(&DataEvents(), &TDataEvents::reconnected, this, [this] { clear(); });
    applyRole();
    updateCounts();
}

TImportPage::~TImportPage()
{
    delete ui;
}

void TImportPage::applyRole()
{
    const Operators::Role role = Operators::current().role;
    const bool allowed = Operators::allows(role, Operators::Action::TakePayment);
    const QString why = Operators::refusalText(role, Operators::Action::TakePayment);
    // Record needs the permission and at least one line to record; Assign needs it and a selected
    // line that may be assigned.
    RoleGate::gate(ui->cImportRecord, allowed && toRecord() > 0, why);
    const int line = selectedLine();
    RoleGate::gate(ui->cImportAssign, allowed && line >= 0 && assignable(m_matches[line].status), why);
}

void TImportPage::say(const QString &text)
{
    ui->cImportStatus->setText(text);
}

int TImportPage::selectedLine() const
{
    const QModelIndex current = ui->cImportLines->currentIndex();
    // A row number beyond m_matches gives -1, so callers may index m_matches whenever the result
    // is 0 or more.
    return current.isValid() && current.row() < m_matches.size() ? current.row() : -1;
}

int TImportPage::toRecord() const
{
    int n = 0;
    // Adds 1 for each matched line and each assignable line assigned by hand; e.g. 3 matched, 2
    // unmatched of which 1 assigned, and 1 problem give 4.
    for (const StatementImport::Match &m : m_matches)
        n += m.status == StatementImport::Status::Matched || (assignable(m.status) && m_byHand.contains(m.line.row));
    return n;
}

void TImportPage::choose()
{
    // A chooser set in the services replaces the file dialog; an empty path means cancelled and
    // changes nothing.
    const QString path = m_services.chooseFile
                             ? m_services.chooseFile()
                             : FileChoosers::openSheet(this, QStringLiteral("选择对账单（收款明细）"));
    if (!path.isEmpty())
        load(path);
}

void TImportPage::load(const QString &path)
{
    Operation::run([this, path] {
        // Cleared first, so a file that fails to parse leaves no lines of the previous one behind.
        clear();
        const StatementImport::Parsed parsed = StatementImport::parse(SheetCells::read(path));
        if (!parsed.error.isEmpty()) {
            Dialogs::message(QStringLiteral("%1\n%2").arg(QFileInfo(path).fileName(), parsed.error), kCaption);
            return;
        }
        m_path = path;
        m_read = parsed.lines;
        ui->cImportFile->setText(QFileInfo(path).fileName());
        rematch();
        say(QStringLiteral("读入 %1 笔收款（标题在第 %2 行，另有 %3 行不是收入，已略过）。")
                .arg(m_read.size())
                .arg(parsed.headingRow)
                .arg(parsed.skipped));
    });
}

void TImportPage::rematch()
{
    // Matching is done against the data as of today; after a recording it marks the lines just
    // recorded.
    m_matches = StatementImport::match(DemoDM(), m_read, DateText::today());
    fill();
}

void TImportPage::fill()
{
    m_lines->removeRows(0, m_lines->rowCount());
    for (const StatementImport::Match &m : std::as_const(m_matches)) {
        const StatementImport::Line &l = m.line;
        const bool byHand = assignable(m.status) && m_byHand.contains(l.row);
        QString household = m.hm;
        // A matched line explains what it pays; any other shows why it was not matched.
        QString pays = m.status == StatementImport::Status::Matched ? m.pays : m.reason;
        if (m.status == StatementImport::Status::Ambiguous)
            pays += QStringLiteral("：") + m.candidates.join(QStringLiteral("、"));
        // A hand assignment overrides the match's household and explanation with the whole amount
        // going to prepayment.
        if (byHand) {
            household = m_byHand.value(l.row);
            pays = QStringLiteral("%1 元存入预存（指定）").arg(yuan(l.cents));
        }
        QString date = l.date.isValid() ? DateText::fromDate(l.date) : QString();
        if (l.time.isValid())
            date += QLatin1Char(' ') + l.time.toString(QStringLiteral("hh:mm"));
        QList<QStandardItem *> items;
        // The amount is left blank for a line whose reading had a problem.
        for (const QString &text : {QString::number(l.row), date, l.payer, l.problem.isEmpty() ? yuan(l.cents) : QString(),
                                    l.remark, byHand ? kAssignedText : StatementImport::statusText(m.status), household,
                                    pays})
            items << new QStandardItem(text);
        items[Amount]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[Row]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Matched is green, unassigned lines orange, hand-assigned ones blue, already recorded
        // grey, problems red; only the State cell is coloured.
        QColor colour;
        switch (m.status) {
        case StatementImport::Status::Matched:
            colour = QColor(0, 110, 0);
            break;
        case StatementImport::Status::Ambiguous:
        case StatementImport::Status::Unmatched:
            colour = byHand ? QColor(0, 70, 160) : QColor(170, 90, 0);
            break;
        case StatementImport::Status::AlreadyRecorded:
            colour = QColor(120, 120, 120);
            break;
        case StatementImport::Status::Problem:
            colour = QColor(180, 0, 0);
            break;
        }
        items[State]->setForeground(colour);
        m_lines->appendRow(items);
    }
    updateCounts();
    applyRole();
}

void TImportPage::updateCounts()
{
    using StatementImport::Status;
    if (m_matches.isEmpty()) {
        ui->cImportCounts->setText(QString());
        return;
    }
    // Hand-assigned lines are counted apart from their status, so they are not in Unmatched or
    // Ambiguous.
    QHash<Status, std::pair<int, qint64>> per;
    std::pair<int, qint64> byHand{0, 0};
    for (const StatementImport::Match &m : std::as_const(m_matches)) {
        if (assignable(m.status) && m_byHand.contains(m.line.row)) {
            ++byHand.first;
            byHand.second += m.line.cents;
            continue;
        }
        auto &p = per[m.status];
        ++p.first;
        p.second += m.line.cents;
    }
    QStringList parts;
    for (Status s : {Status::Matched, Status::Ambiguous, Status::Unmatched, Status::AlreadyRecorded, Status::Problem}) {
        const auto p = per.value(s);
        // Problem lines are given by count only, without a sum.
        if (s == Status::Problem)
            parts << QStringLiteral("%1 %2 笔").arg(StatementImport::statusText(s)).arg(p.first);
        else
            parts << QStringLiteral("%1 %2 笔 %3 元").arg(StatementImport::statusText(s)).arg(p.first).arg(yuan(p.second));
        // The hand-assigned group is listed right after the matched ones, and only when there is
        // one.
        if (s == Status::Matched && byHand.first > 0)
            parts << QStringLiteral("%1 %2 笔 %3 元").arg(kAssignedText).arg(byHand.first).arg(yuan(byHand.second));
    }
    ui->cImportCounts->setText(parts.join(QStringLiteral("；")));
}

void TImportPage::assign()
{
    const int line = selectedLine();
    if (line < 0 || !assignable(m_matches[line].status))
        return;
    Operation::run([this, line] {
        // fill() below rebuilds only the table, so m_matches and this reference stay valid.
        const StatementImport::Match &m = m_matches[line];
        QString text = QStringLiteral("第 %1 行：%2 %3 元（%4）\n存入哪一户的预存？请输入户名（留空则取消指定）：")
                           .arg(m.line.row)
                           .arg(m.line.payer, yuan(m.line.cents), m.line.remark);
        if (!m.candidates.isEmpty())
            text += QStringLiteral("\n可能是：") + m.candidates.join(QStringLiteral("、"));
        const std::optional<QString> name = Dialogs::askText(text, kCaption, false);
        if (!name)
            return;
        // An empty name takes a line's hand assignment away.
        if (name->isEmpty()) {
            m_byHand.remove(m.line.row);
        } else {
            // A non-empty refusal text means the name may not be used; the line stays as it was.
            const QString why = StatementImport::assignRefusal(DemoDM(), *name);
            if (!why.isEmpty()) {
                Dialogs::message(why, kCaption);
                return;
            }
            m_byHand.insert(m.line.row, *name);
        }
        fill();
        // The table was rebuilt, so the same line is selected again.
        ui->cImportLines->setCurrentIndex(m_lines->index(line, 0));
    });
}

void TImportPage::confirm()
{
    const int n = toRecord();
    if (n == 0) {
        say(QStringLiteral("没有可以导入的收款。"));
        return;
    }
    qint64 cents = 0;
    // Same test as toRecord(), so the sum asked about covers exactly the lines that are recorded.
    for (const StatementImport::Match &m : std::as_const(m_matches))
        if (m.status == StatementImport::Status::Matched || (assignable(m.status) && m_byHand.contains(m.line.row)))
            cents += m.line.cents;
    const QString method = ui->cImportMethod->currentText();
    if (!Dialogs::question(QStringLiteral("按“%1”导入 %2 笔收款，共 %3 元？").arg(method).arg(n).arg(yuan(cents)), kCaption))
        return;
    Operation::run([this, method] {
        const StatementImport::Result done = StatementImport::record(DemoDM(), m_matches, method, m_byHand);
        emit DataEvents().paymentsChanged();
        // The hand assignments are dropped after recording; the new matching shows the recorded
        // lines by their new status.
        m_byHand.clear();
        rematch();
        say(done.summary());
        Dialogs::message(done.summary(), kCaption);
    });
}

void TImportPage::clear()
{
    // m_path, m_read and the matches are cleared together, so no table row is left without its
    // match.
    m_path.clear();
    m_read.clear();
    m_matches.clear();
    m_byHand.clear();
    ui->cImportFile->clear();
    m_lines->removeRows(0, m_lines->rowCount());
    updateCounts();
    applyRole();
    say(QStringLiteral("选择银行、微信或支付宝的收款明细文件。"));
}
