/*
 * Runs the monthly billing tab: it saves or prints a blank reading sheet, imports a filled sheet
 * into a checked preview, offers to create unknown households and take opening readings, stores
 * the bills, and prints or saves payment notices. File choosers, column mapping and progress boxes
 * are reached only through m_services. m_sheet holds the imported rows, m_rows their checked form,
 * m_previewKey the year, month and community they were checked for, and m_shown the indexes of
 * m_rows that the filter lists. recheck rebuilds m_rows and the key, clearPreview empties all
 * three, and showPreview derives the grid, status line and button states from them.
 */
#include "billing/billingtab.h"
#include "common/apperror.h"
#include "ui_billingtab.h"

#include "basedata/unitprices.h"
#include "billing/billingrun.h"
#include "common/rolegate.h"
#include "data/operators.h"
#include "common/dialogs.h"
#include "common/filechoosers.h"
#include "common/filterfields.h"
#include "common/gridmodel.h"
#include "common/rowsmodel.h"
#include "data/billingstore.h"
#include "data/dataevents.h"
#include "data/demodm.h"
#include "data/householdstore.h"
#include "print/listprint.h"
#include "print/noticejob.h"
#include "print/shownerrors.h"
#include "settings/global.h"
#include "text/datetext.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Asks the operator which sheet column holds each field. It returns false on cancel with map
// untouched; on OK it writes every choice back into map, -1 meaning no column.
bool askColumns(QWidget *parent, const QStringList &headings, ReadingSheet::ColumnMap &map)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("指定数据列"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("表中有的列标题无法识别，请指定各项数据所在的列："), &dialog));
    auto *form = new QFormLayout;
    layout->addLayout(form);
    QList<std::pair<int, QComboBox *>> choices;
    // Each combo lists "（无）" with data -1 followed by the headings with their zero-based index as
    // data, so an item's position is its column plus one.
    for (int c = 0; c < ReadingSheet::ColumnCount; ++c) {
        auto *box = new QComboBox(&dialog);
        box->addItem(QStringLiteral("（无）"), -1);
        for (int i = 0; i < headings.size(); ++i)
            box->addItem(QStringLiteral("第%1列：%2").arg(i + 1).arg(headings[i]), i);
        // Column 2 (the third) selects item 3, and an unmapped -1 selects item 0, "（无）".
        box->setCurrentIndex(map.column[c] + 1);
        // Required fields carry a trailing " *" in their label.
        form->addRow(ReadingSheet::headings()[c] + (ReadingSheet::isRequired(ReadingSheet::Column(c)) ? QStringLiteral(" *") : QString()), box);
        choices.append({c, box});
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Map entries are changed only after the dialog was accepted.
    for (const auto &[c, box] : choices)
        map.column[c] = box->currentData().toInt();
    return true;
}

} // namespace

// Each service is a lambda that captures parent, so its dialog opens over the tab. The tab calls
// only these members, so a TBillingServices built another way can replace any of them.
TBillingServices TBillingServices::defaults(QWidget *parent)
{
    TBillingServices s;
    s.chooseSavePath = [parent](const QString &preset) {
        return FileChoosers::saveSpreadsheet(parent, QStringLiteral("抄表单保存到"), preset);
    };
    s.choosePdfPath = [parent](const QString &preset) {
        return FileChoosers::savePdf(parent, QStringLiteral("缴费通知单保存到"), preset);
    };
    s.chooseImportPath = [parent] {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("导入抄表数据"), QString(),
                                            QStringLiteral("抄表单 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
    };
    s.mapColumns = [parent](const QStringList &headings, ReadingSheet::ColumnMap &map) {
        return askColumns(parent, headings, map);
    };
    s.chooseExportPath = [parent](const QString &preset) {
        return QFileDialog::getSaveFileName(
            parent, QStringLiteral("预览导出到"), preset,
            QStringLiteral("Excel 2007 工作簿 (*.xlsx);;OpenDocument 电子表格 (*.ods);;Excel 工作簿 (*.xls);;"
                           "逗号分隔文件 (*.csv)"),
            nullptr, QFileDialog::DontConfirmOverwrite);   // the save itself asks before replacing a file
    };
    // Makes a fresh progress callback for one run. The box and its timer are held by shared
    // pointers, so they live as long as some copy of the returned callback does.
    s.progress = [parent](const QString &label) -> Billing::Progress {
        // The box appears once the run has taken a second; it is redrawn
        // (and its 取消 read) at most every 50 ms.
        auto box = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 1, parent);
        box->setWindowTitle(QStringLiteral("请稍候"));
        box->setWindowModality(Qt::WindowModal);
        box->setMinimumDuration(1000);
        box->setAutoClose(false);
        box->setAutoReset(false);
        auto shown = std::make_shared<QElapsedTimer>();
        shown->start();
        // Returns whether to go on. A call that is neither the first (done 0) nor the last (done
        // >= total), and comes within 50 ms of the last redraw, only reads the cancel button. For
        // example, done 1 of 200 at 10 ms returns at once, while done 200 of 200 is always drawn
        // and then hidden.
        return [box, shown](int done, int total) {
            if (done < total && shown->elapsed() < 50 && done != 0)
                return !box->wasCanceled();
            shown->restart();
            // Clamping to at least 1 keeps the range valid when total is 0. Done 0 of 0 gives
            // range 0..1, value 0, and the box is hidden at once since done >= total.
            box->setMaximum(std::max(total, 1));
            box->setValue(std::min(done, std::max(total, 1)));
            const bool goOn = !box->wasCanceled();
            // A finished run's box goes, and its timer with it: it must not
            // pop up later over a question that follows the run.
            if (done >= total) {
                box->reset();
                box->hide();
            }
            return goOn;
        };
    };
    return s;
}

TBillingTab::TBillingTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::TBillingTab), m_previewRows(new TRowsModel(BillingRun::previewFields(), this)),
      m_preview(new TGridModel(this)), m_services(TBillingServices::defaults(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("BillingTab"));

    // The selectors start at today's year and month. The community combo holds only the
    // all-communities entry until reload fills it.
    ui->bYear->setText(QString::number(DateText::today().year()));
    ui->bMonth->setCurrentIndex(DateText::today().month() - 1);
    ui->bCommunity->addItem(FilterFields::kAllCommunities);

    connect(ui->bSaveSheet, &QPushButton::clicked, this, &TBillingTab::saveReadingSheet);
    connect(ui->bPrintSheet, &QPushButton::clicked, this, &TBillingTab::printReadingSheet);
    connect(ui->bImport, &QPushButton::clicked, this, &TBillingTab::importReadings);
    // The button creates households without a progress box, then checks the sheet again so the new
    // households count as known.
    connect(ui->bCreateUnknown, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            const int n = BillingRun::createUnknownHouseholds(DemoDM(), m_rows);
            Dialogs::message(QStringLiteral("已新建%1户住户。").arg(n));
            recheck();
        });
    });
    connect(ui->bGenerate, &QPushButton::clicked, this, &TBillingTab::generateBills);
    connect(ui->bPrintNotices, &QPushButton::clicked, this, &TBillingTab::printNotices);
    connect(ui->bNoticesPdf, &QPushButton::clicked, this, &TBillingTab::saveNoticesPdf);
    connect(ui->bSavePrices, &QPushButton::clicked, this, &TBillingTab::savePrices);
    connect(ui->bExportPreview, &QPushButton::clicked, this, &TBillingTab::exportPreview);
    // A filter change only redraws from m_rows; nothing is checked again.
    connect(ui->bFilter, &QComboBox::currentIndexChanged, this, [this] { showPreview(); });

    // A preview is of the month and community it was imported for: another
    // choice empties it.
    connect(ui->bYear, &QLineEdit::textChanged, this, &TBillingTab::selectorsChanged);
    connect(ui->bMonth, &QComboBox::currentIndexChanged, this, &TBillingTab::selectorsChanged);
    connect(ui->bCommunity, &QComboBox::currentIndexChanged, this, &TBillingTab::selectorsChanged);

    // The prices in force; the administrators set them here.
    showPrices();
    applyRole();
    connect(&DataEvents(), &TDataEvents::operatorChanged, this, &TBillingTab::applyRole);
    connect(&DataEvents(), &TDataEvents::officeSettingsChanged, this, &TBillingTab::showPrices);

    // The preview: the rows as BillingRun lists them; a row that does not
    // become a bill in red, one that is only pointed out in yellow.
    const QStringList fields = BillingRun::previewFields();
    QList<TGridModel::Column> columns;
    for (int c = 0; c < fields.size(); ++c)
        columns.append({fields[c], fields[c], c == 0 ? 40 : 100, {}});
    columns.last().hidden = true;                   // the mark
    columns[columns.size() - 2].toolTip = true;     // the whole reason, however long
    columns[columns.size() - 2].width = 420;        // wide enough for most; the whole one below the grid
    m_preview->setColumns(columns);
    m_preview->setSourceModel(m_previewRows);
    // Rows whose hidden mark column holds kSkipped are coloured as refused, and kHinted rows take
    // the hint colour.
    m_preview->setRowMark(fields.last(), BillingRun::kSkipped);
    m_preview->addRowMark(fields.last(), BillingRun::kHinted, TGridModel::kHintColour);
    m_preview->showIn(ui->bPreview);
    // Moving the current row shows that row's full reason below the grid.
    connect(ui->bPreview->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TBillingTab::showRowResult);

    // Communities come and go with the households.
    const auto communitiesChanged = [this] {
        // Only with an open database: reload queries the households.
        if (TDemoDM::instance() && TDemoDM::instance()->isOpen())
            RunShowingErrors([this] { reload(); });
    };
    connect(&DataEvents(), &TDataEvents::householdsChanged, this, communitiesChanged);
    connect(&DataEvents(), &TDataEvents::reconnected, this, communitiesChanged);
}

TBillingTab::~TBillingTab()
{
    delete ui;
}

void TBillingTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the tab is shown, the community list, prices and role gating are refreshed, since
    // they may have changed while it was hidden.
    if (TDemoDM::instance() && TDemoDM::instance()->isOpen())
        RunShowingErrors([this] { reload(); });
    showPrices();
    applyRole();
}

// Refills the community list, then calls selectorsChanged once, which clears the preview only if
// the final choice differs from the one it was checked for.
void TBillingTab::reload()
{
    {
        // Filled again, the choice passes through other entries on the way.
        const QSignalBlocker quiet(ui->bCommunity);
        FilterFields::setCommunities(ui->bCommunity, Households::communities(DemoDM()));
    }
    selectorsChanged();
}

QString TBillingTab::year() const { return ui->bYear->text().trimmed(); }
QString TBillingTab::month() const { return ui->bMonth->currentText(); }
QString TBillingTab::community() const { return FilterFields::chosenCommunity(ui->bCommunity); }
// Identifies what a preview was checked for. With year "2011", month text M and community C it
// gives "2011|M|C", and it is compared with m_previewKey.
QString TBillingTab::periodKey() const { return year() + QLatin1Char('|') + month() + QLatin1Char('|') + community(); }

void TBillingTab::selectorsChanged()
{
    // An empty m_sheet means there is no preview to invalidate.
    if (!m_sheet.isEmpty() && periodKey() != m_previewKey)
        clearPreview(QStringLiteral("抄表月份或社区已改变，请重新导入抄表数据。"));
}

// ---------------------------------------------------------------- prices

void TBillingTab::showPrices()
{
    // The constructor runs this before the globals or the database may exist; without them there
    // is nothing to show.
    if (!TGlobal::instance() || !TDemoDM::instance())
        return;
    RunShowingErrors([this] {
        const UnitPrices::Prices prices = UnitPrices::current(DemoDM(), Global());
        ui->bPrice->setText(prices.electricity);
        ui->bWaterPrice->setText(prices.water);
    });
}

void TBillingTab::applyRole()
{
    const Operators::Role role = Operators::current().role;
    // Without the ChangePrices right, the save button is gated and both price fields become
    // read-only, with the refusal text as tooltip.
    const bool allowed = Operators::allows(role, Operators::Action::ChangePrices);
    const QString why = Operators::refusalText(role, Operators::Action::ChangePrices);
    RoleGate::gate(ui->bSavePrices, allowed, why);
    for (QLineEdit *edit : {ui->bPrice, ui->bWaterPrice}) {
        edit->setReadOnly(!allowed);
        edit->setToolTip(allowed ? QString() : why);
    }
}

void TBillingTab::savePrices()
{
    RunShowingErrors([this] {
        // The message reads the stored prices back from Global(). showPrices runs whether or not
        // change saved anything, so the fields then show what is in force.
        if (UnitPrices::change(DemoDM(), Global(), {ui->bPrice->text(), ui->bWaterPrice->text()}))
            Dialogs::message(QStringLiteral("单价已保存：电费%1元，水费%2元。").arg(Global().str_dj, Global().str_djs));
        showPrices();
    });
}

bool TBillingTab::checkPeriod()
{
    // The year must be exactly four digits. The month comes from a fixed combo and needs no check.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(year()).hasMatch()) {
        Dialogs::message(QStringLiteral("电费年份格式不对长度应为4位比如2011"));
        ui->bYear->setFocus();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading sheet


// The households of the sheet for the period and community shown; empty,
// with the operator told, when there are none.
QList<Billing::SheetHousehold> TBillingTab::sheetHouseholds()
{
    // Reads the households of the shown period and community. An empty result has already been
    // reported, so callers just return.
    const QList<Billing::SheetHousehold> households = Billing::readingSheet(DemoDM(), community(), year(), month());
    if (households.isEmpty())
        Dialogs::message(QStringLiteral("没有住户，无法生成抄表单。"));
    return households;
}

void TBillingTab::saveReadingSheet()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::SheetHousehold> households = sheetHouseholds();
        if (households.isEmpty())
            return;
        // Offers "抄表单<year><month>.xlsx" as the default name. An empty path means the chooser was
        // cancelled.
        QString path = m_services.chooseSavePath(QStringLiteral("抄表单%1%2.xlsx").arg(year(), month()));
        if (path.isEmpty())
            return;
        // A bare name becomes an .xlsx file; writeCells picks the format from the suffix.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        // writeCells returns false when nothing was written (too many rows, or the operator kept
        // an existing file), and no success message follows.
        if (!BillingRun::writeCells(path, ReadingSheet::sheetRows(households, ReadingSheet::title(year(), month(), community()))))
            return;
        Dialogs::message(QStringLiteral("抄表单已保存：%1（%2户）").arg(QDir::toNativeSeparators(path)).arg(households.size()));
    });
}

void TBillingTab::printReadingSheet()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::SheetHousehold> households = sheetHouseholds();
        if (households.isEmpty())
            return;
        // ListPrint::print returns the job number shown to the operator.
        const int job = ListPrint::print(ListPrint::readingSheet(households, year(), month(), community()));
        Dialogs::message(QStringLiteral("抄表单已发送到打印机（任务号%1）。").arg(job));
    });
}

// ---------------------------------------------------------------- import

void TBillingTab::importReadings()
{
    if (!checkPeriod())
        return;
    // An empty path means the operator cancelled the chooser.
    const QString path = m_services.chooseImportPath();
    if (!path.isEmpty())
        importFile(path);
}

// Imports one filled sheet in order: read the cells, settle the sheet's period, map the columns,
// check the rows, then optionally create unknown households and take opening readings. It rechecks
// after each database change.
void TBillingTab::importFile(const QString &path)
{
    if (!checkPeriod())
        return;
    // Whatever comes of it, the preview shown so far is not this file's.
    clearPreview(QStringLiteral("正在导入：%1").arg(QFileInfo(path).fileName()));
    RunShowingErrors([&] {
        // Households and readings are committed by their own steps, so a later cancel cannot undo
        // them. This flag lets the cancel message say so.
        bool kept = false;   // households or readings committed on the way
        try {
            const QList<QStringList> cells = BillingRun::readCells(path);
            if (cells.isEmpty()) {
                clearPreview(QStringLiteral("表中没有数据。"));
                Dialogs::message(QStringLiteral("表中没有数据。"));
                return;
            }
            // The sheet's own month before anything else.
            if (!takeSheetPeriod(ReadingSheet::period(cells, path))) {
                clearPreview(QStringLiteral("已取消导入。"));
                return;
            }
            // Columns are guessed from the headings first. The operator is asked only when a
            // required field is unrecognised, and the map is checked again after the dialog.
            ReadingSheet::ColumnMap map = ReadingSheet::recognise(cells);
            if (!ReadingSheet::missingFields(map).isEmpty()) {
                // cells.value gives an empty heading list when headingRow is outside the cells.
                if (!m_services.mapColumns(cells.value(map.headingRow), map)) {
                    clearPreview(QStringLiteral("已取消导入。"));
                    return;
                }
                const QStringList missing = ReadingSheet::missingFields(map);
                if (!missing.isEmpty()) {
                    clearPreview(QStringLiteral("没有导入。"));
                    Dialogs::message(QStringLiteral("没有指定以下数据所在的列：%1").arg(missing.join(QStringLiteral("、"))));
                    return;
                }
            }
            m_sheet = ReadingSheet::rowsOf(cells, map);
            // The same progress callback, and so the same box, serves the first check and both
            // rechecks below.
            const Billing::Progress progress = m_services.progress(QStringLiteral("正在检查抄表数据…"));
            recheck(progress);
            // Counts only rows that createUnknownHouseholds can turn into households: unknown, not
            // CannotCreate, and with a name.
            const int unknown = unknownCount();
            if (unknown > 0
                && Dialogs::question(QStringLiteral("表中有%1户住户不存在，是否按表中的户号、户名和社区新建这些住户？"
                                                    "表中的上月电表数、上月水表数作为它们的起始读数。")
                                         .arg(unknown))) {
                const int n = BillingRun::createUnknownHouseholds(DemoDM(), m_rows,
                                                                  m_services.progress(QStringLiteral("正在新建住户…")));
                kept = n > 0;
                // Checked again so the created households are known rows before the opening
                // candidates are counted.
                recheck(progress);
                Dialogs::message(QStringLiteral("已新建%1户住户。").arg(n));
            }
            // Candidates are households with no receipt at all, zero readings, and non-zero
            // last-month readings on the sheet.
            const int opening = int(BillingRun::openingCandidates(m_rows).size());
            if (opening > 0
                && Dialogs::question(QStringLiteral("表中有%1户住户还没有任何收据，读数为0。"
                                                    "是否把表中的上月电表数、上月水表数作为这些住户的起始读数？")
                                         .arg(opening))) {
                const int n = BillingRun::takeOpeningReadings(DemoDM(), m_rows);
                kept = kept || n > 0;
                recheck(progress);
                Dialogs::message(QStringLiteral("已为%1户住户记下起始读数。").arg(n));
            }
        } catch (const Billing::Cancelled &e) {
            clearPreview(QStringLiteral("已取消导入。"));
            // Households created or readings taken before the cancel were
            // committed: the message must not say nothing was kept.
            Dialogs::message(kept ? QStringLiteral("已取消导入。之前新建的住户和记下的起始读数已经保存；抄表数据没有导入，请重新导入抄表单。")
                                  : e.message());
        } catch (...) {
            clearPreview(QStringLiteral("没有导入。"));
            throw;
        }
    });
}

// Returns true when the import may go on under the current selectors. For a sheet of another
// month, or of another listed community, it asks whether to switch to the sheet's and does so on
// the first choice.
bool TBillingTab::takeSheetPeriod(const ReadingSheet::Period &period)
{
    const bool otherMonth = period.known() && (period.nf != year() || period.yf != month());
    // A community the choice does not list (no household of it yet) cannot
    // be chosen; the sheet's rows say where each household belongs.
    const bool listed = period.allCommunities || ui->bCommunity->findText(period.community) > 0;
    const bool otherCommunity = period.namesCommunity && listed && period.community != community();
    if (!otherMonth && !otherCommunity)
        return true;
    QStringList said;
    if (otherMonth)
        said << QStringLiteral("抄表单是%1的，当前选择的是%2。")
                    .arg(DateText::monthText(period.nf, period.yf), DateText::monthText(year(), month()));
    auto communityText = [](const QString &c) { return c.isEmpty() ? FilterFields::kAllCommunities : c; };
    if (otherCommunity)
        said << QStringLiteral("抄表单是%1的，当前选择的是%2。").arg(communityText(period.community), communityText(community()));
    const QString take = otherMonth && otherCommunity ? QStringLiteral("按抄表单的月份和社区")
                         : otherMonth                 ? QStringLiteral("按抄表单的月份")
                                                      : QStringLiteral("按抄表单的社区");
    // Any answer but the first button, the switch, cancels the import.
    if (Dialogs::choose(said.join(QLatin1Char('\n')), {take, QStringLiteral("取消")}) != 0)
        return false;
    if (otherMonth) {
        ui->bYear->setText(period.nf);
        ui->bMonth->setCurrentText(period.yf);
    }
    if (otherCommunity)
        ui->bCommunity->setCurrentIndex(period.allCommunities ? 0 : ui->bCommunity->findText(period.community));
    return true;
}

void TBillingTab::recheck(const Billing::Progress &progress)
{
    // The key is taken from the selectors at check time, so a later change of month or community
    // clears this preview.
    m_rows = BillingRun::preview(DemoDM(), m_sheet, year(), month(), progress);
    m_previewKey = periodKey();
    showPreview();
}

// The status is set after showPreview, which writes its own count line, so the given text wins.
void TBillingTab::clearPreview(const QString &status)
{
    m_sheet.clear();
    m_rows.clear();
    m_previewKey.clear();
    showPreview();
    ui->bStatus->setText(status);
}

// Builds the grid lines of the rows the filter lists, in m_rows order.
QList<QStringList> TBillingTab::shownLines() const
{
    QList<QStringList> lines;
    lines.reserve(m_shown.size());
    for (int i : m_shown)
        lines.append(BillingRun::previewLine(m_rows[i]));
    return lines;
}

void TBillingTab::showPreview()
{
    // The combo's index is cast straight to Filter, so its entries must stay in the enum's order.
    const auto filter = Filter(ui->bFilter->currentIndex());
    m_shown.clear();
    int accepted = 0;
    int hinted = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Billing::CheckedRow &r = m_rows[i];
        accepted += r.accepted() ? 1 : 0;
        // A hinted row becomes a bill but has problems. With 10 rows, 7 accepted and 2 of those
        // with problems, the status reads 共10行，可生成7张收据，跳过3行，提示2行.
        hinted += r.accepted() && !r.problems.isEmpty() ? 1 : 0;
        // The Problems filter lists skipped and hinted rows alike, while the Skipped filter lists
        // only rows that do not become bills.
        if (filter == Filter::All || (filter == Filter::Problems && !r.problems.isEmpty())
            || (filter == Filter::Skipped && !r.accepted()))
            m_shown.append(i);
    }
    m_previewRows->setRows(shownLines());
    QString status = QStringLiteral("%1年%2月：共%3行，可生成%4张收据，跳过%5行（红色），提示%6行（黄色）。")
                         .arg(year(), month())
                         .arg(m_rows.size())
                         .arg(accepted)
                         .arg(m_rows.size() - accepted)
                         .arg(hinted);
    if (filter != Filter::All)
        status += QStringLiteral("列表中显示%1行（%2）。").arg(m_shown.size()).arg(ui->bFilter->currentText());
    ui->bStatus->setText(status);
    // The grid's rows were replaced, so the previous row's reason no longer applies.
    ui->bRowResult->clear();
    ui->bGenerate->setEnabled(accepted > 0);
    ui->bCreateUnknown->setEnabled(unknownCount() > 0);
    ui->bExportPreview->setEnabled(!m_rows.isEmpty());
}

void TBillingTab::showRowResult()
{
    // The grid row indexes m_shown, which maps to m_rows. Having no current row gives -1.
    const int shown = ui->bPreview->currentIndex().row();
    if (shown < 0 || shown >= m_shown.size()) {
        ui->bRowResult->clear();
        return;
    }
    const Billing::CheckedRow &r = m_rows[m_shown[shown]];
    ui->bRowResult->setText(QStringLiteral("第%1行 %2：%3")
                                .arg(r.sheet.line)
                                .arg(r.sheet.bhmc, r.problems.isEmpty() ? QStringLiteral("正常") : r.reason()));
}

// Exports what the grid lists (filter applied) under a heading row; the count in the message
// leaves the heading out.
void TBillingTab::exportPreview()
{
    if (m_rows.isEmpty())
        return;
    RunShowingErrors([this] {
        QString path = m_services.chooseExportPath(QStringLiteral("抄表数据预览%1%2.xlsx").arg(year(), month()));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        QList<QStringList> cells{BillingRun::previewFields()};
        cells += shownLines();
        if (!BillingRun::writeCells(path, cells))
            return;
        Dialogs::message(QStringLiteral("预览已导出：%1（%2行）").arg(QDir::toNativeSeparators(path)).arg(cells.size() - 1));
    });
}

// This count enables the create-households button and sets the number in the import question.
int TBillingTab::unknownCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Billing::CheckedRow &r) {
        return r.problems.contains(Billing::Problem::UnknownHousehold)
            && !r.problems.contains(Billing::Problem::CannotCreate) && !r.sheet.bhmc.isEmpty();
    }));
}

// ---------------------------------------------------------------- bills

void TBillingTab::generateBills()
{
    // Without rows there is nothing to bill; the check runs before any dialog or database work.
    if (m_rows.isEmpty()) {
        Dialogs::message(QStringLiteral("请先导入抄表数据。"));
        return;
    }
    RunShowingErrors([this] {
        try {
            // Checked again for the month shown: receipts may have been
            // stored since the import.
            recheck(m_services.progress(QStringLiteral("正在检查抄表数据…")));
            const int accepted =
                int(std::count_if(m_rows.begin(), m_rows.end(), [](const Billing::CheckedRow &r) { return r.accepted(); }));
            TGlobal &g = Global();
            // The office's prices as they are now: another desk may have
            // changed them since this tab showed them.
            const UnitPrices::Prices prices = UnitPrices::current(DemoDM(), g);
            ui->bPrice->setText(prices.electricity);
            ui->bWaterPrice->setText(prices.water);
            // A missing price that the rows need stops the run before the confirmation question,
            // and nothing is computed.
            if (const QString refused = Billing::priceRefusal(m_rows, prices.electricity, prices.water); !refused.isEmpty()) {
                Dialogs::message(refused, QStringLiteral("生成收据"));
                return;
            }
            if (!Dialogs::question(QStringLiteral("将为%1生成%2张未付款收据，电费单价%3元，水费单价%4元，确定吗？")
                                       .arg(DateText::monthText(year(), month()))
                                       .arg(accepted)
                                       .arg(BillingRun::priceText(prices.electricity), BillingRun::priceText(prices.water))))
                return;
            // The bills are dated today at midnight. Their prices are the ones just read, the same
            // ones the question named.
            const Billing::BillSettings settings{year(), month(),
                                                 DateText::fromDateTime(QDateTime(DateText::today(), QTime(0, 0))),
                                                 prices.electricity, prices.water, g.str_skr, g.str_cbr};
            BillingRun::Result result;
            try {
                result = BillingRun::generate(DemoDM(), m_rows, settings,
                                              m_services.progress(QStringLiteral("正在生成收据…")));
            } catch (const Billing::Cancelled &) {
                throw;
            } catch (const AppError &e) {
                // Refused inside the storing transaction (another desk billed
                // the month since the check): nothing is stored; the list shows
                // what the database holds now.
                recheck();
                Dialogs::message(QStringLiteral("没有生成收据：") + e.message()
                                     + QStringLiteral("\n列表已按数据库中的现状重新检查，已出账的住户标为“%1”。")
                                           .arg(BillingRun::kSkipped),
                                 QStringLiteral("生成收据"));
                return;
            }
            // Rechecked after storing so the rows just billed show as they now stand in the
            // database.
            recheck();
            Dialogs::message(result.summary(), QStringLiteral("生成收据"));
        } catch (const Billing::Cancelled &e) {
            Dialogs::message(e.message(), QStringLiteral("生成收据"));
            // This has its own RunShowingErrors because it runs inside a catch block, and it has
            // no progress box, so it cannot be cancelled.
            RunShowingErrors([this] { recheck(); });
        }
    });
}

// ---------------------------------------------------------------- notices

QList<Billing::OwedBill> TBillingTab::noticeBills()
{
    QList<Billing::OwedBill> bills;
    // An empty community means all of them; other communities are matched without regard to case.
    const QString only = community();
    for (const Billing::OwedBill &b : Billing::owedBills(DemoDM(), year(), month()))
        if (only.isEmpty() || b.row.cmc.compare(only, Qt::CaseInsensitive) == 0)
            bills.append(b);
    if (bills.isEmpty())
        Dialogs::message(QStringLiteral("%1年%2月没有未付款的收据。").arg(year(), month()));
    return bills;
}

void TBillingTab::printNotices()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::OwedBill> bills = noticeBills();
        if (bills.isEmpty())
            return;
        // All notices go out as one print job, and the message reports how many the job holds.
        NoticeJob job;
        const QString today = DateText::fromDate(DateText::today());
        for (const Billing::OwedBill &b : bills)
            job.add(b.row, today, b.paid);
        job.print(QStringLiteral("缴费通知单 %1年%2月").arg(year(), month()));
        Dialogs::message(QStringLiteral("已将%1张缴费通知单作为一个打印任务发送到打印机。").arg(job.count()));
    });
}

void TBillingTab::saveNoticesPdf()
{
    if (!checkPeriod())
        return;
    RunShowingErrors([this] {
        const QList<Billing::OwedBill> bills = noticeBills();
        if (bills.isEmpty())
            return;
        QString path = m_services.choosePdfPath(QStringLiteral("缴费通知单%1%2.pdf").arg(year(), month()));
        if (path.isEmpty())
            return;
        // Any suffix other than pdf, in any case, gets ".pdf" added: "notices.txt" becomes
        // "notices.txt.pdf".
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            path += QStringLiteral(".pdf");
        NoticeJob job;
        const QString today = DateText::fromDate(DateText::today());
        for (const Billing::OwedBill &b : bills)
            job.add(b.row, today, b.paid);
        job.exportPdf(path);
        Dialogs::message(QStringLiteral("已保存%1张缴费通知单：%2").arg(job.count()).arg(QDir::toNativeSeparators(path)));
    });
}
