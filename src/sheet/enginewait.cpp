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
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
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
    std::mutex mutex;
    std::condition_variable finished;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    auto waitFor = [&](std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex);
        finished.wait_for(lock, ms, [&] { return done.load(); });
    };
    // Most calls are over in a few milliseconds: the window is not run for
    // them, which would cost more than the call.
    waitFor(std::chrono::milliseconds(kQuietWaitMs));
    std::unique_ptr<Note> note;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        if (done)
            return;
        note = std::make_unique<Note>();
        note->showOver(QApplication::activeWindow());
    });
    if (!done)
        later.start(kNoteAfterMs - kQuietWaitMs);
    while (!done) {
        // While the application quits, its loops return at once: wait
        // for the call instead of spinning.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) < 0 || QCoreApplication::closingDown())
            waitFor(std::chrono::milliseconds(100));
    }
    worker.join();
    note.reset();
    if (error)
        std::rethrow_exception(error);
}

} // namespace EngineWait
