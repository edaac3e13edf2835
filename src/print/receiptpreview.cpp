/*
 * A window that shows a PDF receipt as one stacked image of its pages and prints it. The
 * constructor loads the file and builds the scroll view and the two buttons. Each resize draws the
 * pages again at the new width through renderPages, unless the width is unchanged. 打印 either runs
 * the caller's printAction or sends the file to the default printer. Destruction closes the
 * document and deletes the PDF file, so the file lasts only as long as the window.
 */
#include "print/receiptpreview.h"

#include "common/apperror.h"
#include "common/dialogs.h"
#include "print/defaultprinter.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QPushButton>
#include <QVBoxLayout>

TReceiptPreview::TReceiptPreview(const QString &pdfPath, const QString &title, QWidget *parent)
    : QWidget(parent, Qt::Window), m_pdfPath(pdfPath), m_title(title)
{
    setObjectName(QStringLiteral("ReceiptPreview"));
    // Closing deletes the window, and the destructor then removes the PDF file.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("单据打印预览 - %1").arg(title));

    m_document = new QPdfDocument(this);
    // A file that does not load leaves a page count of zero, and renderPages then draws nothing.
    m_document->load(pdfPath);
    m_view = new QScrollArea(this);
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view->setBackgroundRole(QPalette::Dark);
    m_pages = new QLabel;
    m_pages->setObjectName(QStringLiteral("pdfPages"));
    // The label has no parent until setWidget gives it to the scroll area, which then owns it.
    m_view->setWidget(m_pages);

    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    connect(m_print, &QPushButton::clicked, this, &TReceiptPreview::printClick);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    resize(900, 680);
}

void TReceiptPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    renderPages();
}

void TReceiptPreview::keyPressEvent(QKeyEvent *event)
{
    // Whichever control has the focus: none of them takes Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TReceiptPreview::renderPages()
{
    // The window's width, less the margins and a scroll bar.
    const int width = qMax(200, this->width() - 60);
    // A 900-wide window renders at 840, and nothing narrower than 200. A resize that keeps that
    // width does no work.
    if (width == m_renderedWidth || m_document->pageCount() <= 0)
        return;
    m_renderedWidth = width;
    const qreal ratio = devicePixelRatioF();
    QList<QImage> pages;
    int height = 0;
    for (int i = 0; i < m_document->pageCount(); ++i) {
        const QSizeF points = m_document->pagePointSize(i);
        // A page without width would divide by zero below, so it is skipped.
        if (points.width() <= 0)
            continue;
        // The height keeps the page's proportions: a 595×842-point page at 840 wide is 1188 high.
        const QSize size(width, int(width * points.height() / points.width()));
        // The page is rendered in device pixels, 1680×2376 at ratio 2, and then marked with that
        // ratio so it is drawn at its logical size.
        QImage page = m_document->render(i, size * ratio);
        page.setDevicePixelRatio(ratio);
        // Each page, the last included, is followed by a 10-pixel gap that shows the dark
        // background.
        height += size.height() + 10;
        pages << page;
    }
    QPixmap sheet(QSize(width, qMax(1, height)) * ratio);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(palette().color(QPalette::Dark));
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage &page : pages) {
        // White goes under each page first, so any transparent part of the page shows as paper.
        painter.fillRect(QRect(0, y, width, int(page.height() / ratio)), Qt::white);
        painter.drawImage(QPoint(0, y), page);
        y += int(page.height() / ratio) + 10;
    }
    painter.end();
    m_pages->setPixmap(sheet);
    // The label takes the logical size, so the scroll area's range fits the stacked pages.
    m_pages->resize(width, height);
}

TReceiptPreview::~TReceiptPreview()
{
    // The document is closed before the file is removed, so it no longer holds the file open.
    m_document->close();
    QFile::remove(m_pdfPath);
}

int TReceiptPreview::pageCount() const
{
    return m_document->pageCount();
}

void TReceiptPreview::printClick()
{
    if (printAction) {
        // The print may close this window (a new fill of the receipt does):
        // the action runs from a copy, and the window is closed only if it
        // is still there.
        const std::function<bool()> action = printAction;
        const QPointer<TReceiptPreview> self(this);
        // self is checked after the action, because the action may already have deleted this
        // window.
        if (action() && self)
            close();
        return;
    }
    try {
        const int job = DefaultPrinter::printPdf(m_pdfPath, m_title);
        // The job number is emitted before closing. A failure leaves the window open with the
        // error shown.
        emit printed(job);
        close();
    } catch (const AppError &e) {
        Dialogs::error(e.message());
    }
}
