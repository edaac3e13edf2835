/*
 * Wraps QFileDialog with a file-type filter for each kind of file the screens read or write. Each
 * function returns the chosen path, or an empty string when the operator cancels.
 */
#include "common/filechoosers.h"

#include <QFileDialog>

namespace FileChoosers {

QString saveSpreadsheet(QWidget *parent, const QString &caption, const QString &preset)
{
    // The first filter is preselected, so .xlsx is the default type. Overwrite confirmation is
    // switched off here, so a replaced file is asked about once, not twice.
    return QFileDialog::getSaveFileName(
        parent, caption, preset,
        QStringLiteral("Excel 2007 工作簿 (*.xlsx);;OpenDocument 电子表格 (*.ods);;Excel 工作簿 (*.xls)"), nullptr,
        QFileDialog::DontConfirmOverwrite);   // the save itself asks before replacing a file
}

QString openSheet(QWidget *parent, const QString &caption)
{
    // The last filter, "所有文件", lets a file with any other extension be picked.
    return QFileDialog::getOpenFileName(parent, caption, QString(),
                                        QStringLiteral("表格文件 (*.xlsx *.xls *.ods *.csv);;所有文件 (*)"));
}

QString savePdf(QWidget *parent, const QString &caption, const QString &preset)
{
    return QFileDialog::getSaveFileName(parent, caption, preset, QStringLiteral("PDF 文件 (*.pdf)"));
}

} // namespace FileChoosers
