// Escape closes the receipt preview, whichever of its controls has the
// focus, as its 关闭 button does; other keys leave it open.
#include "print/receiptpreview.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

class TestPreviewKeys : public QObject
{
    Q_OBJECT

private slots:
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("window, Escape") << "" << int(Qt::Key_Escape) << true;
        QTest::newRow("打印 button, Escape") << "btnPrint" << int(Qt::Key_Escape) << true;
        QTest::newRow("关闭 button, Escape") << "btnClose" << int(Qt::Key_Escape) << true;
        QTest::newRow("page view, Escape") << "pdfView" << int(Qt::Key_Escape) << true;
        QTest::newRow("page view, Down") << "pdfView" << int(Qt::Key_Down) << false;
        QTest::newRow("window, Q") << "" << int(Qt::Key_Q) << false;
    }

    void escapeCloses()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        {
            // One blank page: the keys are what counts. (A file QtPdf cannot
            // read would do as well, but its failed load leaks in Qt 6.4.)
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
        }
        QPointer<TReceiptPreview> preview = new TReceiptPreview(pdf, QStringLiteral("NO.00000001"));
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(preview) : preview->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        if (closes) {
            QTRY_VERIFY(preview.isNull());   // closed and gone (it deletes itself)
        } else {
            QTest::qWait(50);
            QVERIFY(!preview.isNull() && preview->isVisible());
            delete preview;
        }
    }
};

QTEST_MAIN(TestPreviewKeys)
#include "test_previewkeys.moc"
