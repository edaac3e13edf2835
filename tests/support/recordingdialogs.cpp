/*
 * Replaces the global dialog handler while it lives, logging every box and answering from queues
 * the test fills beforehand. The replaced handler is kept and restored on destruction.
 */
#include "recordingdialogs.h"

RecordingDialogs::RecordingDialogs() : m_previous(Dialogs::handler())
{
    Dialogs::setHandler(this);
}

RecordingDialogs::~RecordingDialogs()
{
    Dialogs::setHandler(m_previous);
}

bool RecordingDialogs::show(const Dialogs::Shown &box)
{
    m_shown.append(box);
    // Only questions take an answer, and other kinds return true. Queued answers are used first to
    // last, then the default answer.
    if (box.kind != Dialogs::Kind::Question)
        return true;
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return m_defaultAnswer;
}

int RecordingDialogs::choose(const Dialogs::Shown &box)
{
    m_shown.append(box);
    // Each queued index is used once, in order.
    return m_choices.isEmpty() ? -1 : m_choices.takeFirst();
}

std::optional<QString> RecordingDialogs::askText(const Dialogs::Shown &box)
{
    m_shown.append(box);
    // An empty queue answers as if the box was cancelled.
    if (m_texts.isEmpty())
        return std::nullopt;
    return m_texts.takeFirst();
}

QStringList RecordingDialogs::texts() const
{
    QStringList out;
    for (const auto &b : m_shown)
        out << b.text;
    return out;
}

QStringList RecordingDialogs::texts(Dialogs::Kind kind) const
{
    QStringList out;
    for (const auto &b : m_shown)
        if (b.kind == kind)
            out << b.text;
    return out;
}

QString RecordingDialogs::last() const
{
    // Returns an empty string when no box has been shown, or after clear().
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}
