#pragma once

#include <QString>
#include <QWidget>

// A control the operator's role may not use: disabled, and its tooltip says
// why; allowed again, it is enabled and the tooltip it had comes back.
namespace RoleGate {

inline void gate(QWidget *control, bool allowed, const QString &why)
{
    if (!control)
        return;
    static const char *const kOwnTip = "roleGateOwnTip";
    if (!control->property(kOwnTip).isValid())
        control->setProperty(kOwnTip, control->toolTip());
    control->setEnabled(allowed);
    control->setToolTip(allowed ? control->property(kOwnTip).toString() : why);
}

} // namespace RoleGate
