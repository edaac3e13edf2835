#include "sheet/enginewait.h"

#include "common/apperror.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <thread>

namespace EngineWait {

namespace {

std::atomic<bool> g_busy{false};

// The note: a small frame over the active window that blocks the input of
// every window while it shows.
class Note : public QFrame
{
public:
    Note() : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(kNoteName);
        setWindowModality(Qt::ApplicationModal);
        setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        auto *label = new QLabel(kNoteText, this);
        label->setObjectName(QStringLiteral("EngineBusyText"));
        layout->addWidget(label);
        adjustSize();
    }

    void showOver(QWidget *window)
    {
        if (window)
            move(window->frameGeometry().center() - rect().center());
        show();
    }
};

// The user-interface thread of a widget application that is not going.
bool onWidgetThread()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && !QCoreApplication::closingDown()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

struct Busy
{
    Busy()
    {
        if (g_busy.exchange(true))
            throw AppError(kBusyMessage);
    }
    ~Busy() { g_busy = false; }
};

} // namespace

bool busy()
{
    return g_busy;
}

void run(const std::function<void()> &call)
{
    const Busy busy;
    if (!onWidgetThread()) {
        call();
        return;
    }
    std::exception_ptr error;
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    std::unique_ptr<Note> note;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        if (done)
            return;
        note = std::make_unique<Note>();
        note->showOver(QApplication::activeWindow());
    });
    later.start(kNoteAfterMs);
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    note.reset();
    if (error)
        std::rethrow_exception(error);
}

} // namespace EngineWait
