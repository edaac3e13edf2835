#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;

// The one way a document goes to paper: it is rendered as a PDF file into a
// temporary folder of its own, and that file is sent to the default printer
// as one job. Receipts, the batch, notices, reminders and lists all print
// through here.
namespace PdfPrint {

// Writes the PDF file at the path it is given. Throws AppError.
using Render = std::function<void(const QString &pdfPath)>;

// A PDF file made for printing; its temporary folder goes with it.
class RenderedPdf
{
public:
    RenderedPdf();
    RenderedPdf(RenderedPdf &&) noexcept;
    RenderedPdf &operator=(RenderedPdf &&) noexcept;
    ~RenderedPdf();

    // "" when nothing was rendered.
    QString path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }

private:
    friend RenderedPdf render(const QString &, const Render &);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// The render step: checks first that there is a default printer (AppError
// when there is none, before anything is rendered), then lets `write` make
// the file, named pdfName, in a new temporary folder.
RenderedPdf render(const QString &pdfName, const Render &write);

// The send step: sends a rendered file to the default printer as one job
// titled `title` and returns the job's number. Throws AppError when there
// is no default printer or the job is refused.
int send(const RenderedPdf &pdf, const QString &title);

// Both steps at once.
int print(const QString &title, const QString &pdfName, const Render &write);

// Prints the first worksheet of the workbook at path once, titled with the
// workbook's file name. Throws EngineUnavailable / AppError.
int printFirstSheet(const QString &workbookPath);

} // namespace PdfPrint
