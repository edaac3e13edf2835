#pragma once

#include <QString>
#include <functional>

// Waiting for the spreadsheet engine without freezing the window: a call
// runs on a thread of its own while the user-interface thread goes on
// painting (its other events too, but none of the user's input, which waits
// until the call is done, as it did when the call blocked the thread). A
// call that takes a moment shows a small note, "请稍候…", that keeps input
// off every window until it goes.
//
// Only one call runs at a time: the engine is driven by one thread at a
// time, and a call made from an event handled during the wait is refused
// (EngineWait::run throws AppError) rather than run beside it.
namespace EngineWait {

// Runs call, as above when this is the user-interface thread of a widget
// application, else at once on this thread; its exception goes on to the
// caller.
void run(const std::function<void()> &call);

// Whether a call is running (on any thread).
bool busy();

// How long a call runs before the note shows.
constexpr int kNoteAfterMs = 400;
// How long a call is waited for quietly before the window goes on painting.
constexpr int kQuietWaitMs = 100;
// The note's object name and text.
inline const QString kNoteName = QStringLiteral("EngineBusyNote");
inline const QString kNoteText = QStringLiteral("请稍候…正在等待表格程序");
// The refusal of a call made while another runs.
inline const QString kBusyMessage = QStringLiteral("表格程序正在处理上一项操作，请稍候再试。");

} // namespace EngineWait
