#pragma once

#include <QObject>

// What has changed in the database, said once the change is committed. An
// operation that stores or removes receipts, payments or households emits
// the matching signal after its commit; every screen that shows such rows
// subscribes and refreshes itself, so that the main window does not have to
// know which lists exist.
//
// Never emitted inside a transaction: a subscriber reads what is committed.
class TDataEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Receipts were stored, changed, archived, restored or removed.
    void receiptsChanged();
    // Payments were recorded (the receipts' payment state with them).
    void paymentsChanged();
    // Households (or their communities) were stored or changed.
    void householdsChanged();
    // The connection was closed and opened again (backup, restore); with
    // dataReplaced, every row may be another one now.
    void reconnected(bool dataReplaced);
    // Another employee logged in (Operators::current() changed): screens
    // enable and disable what the role allows.
    void operatorChanged();
    // The office's settings (unit prices, receipt title) were changed at this
    // desk. Another desk's change is seen at the next read of them.
    void officeSettingsChanged();
};

// The process's one events object (created on first use).
TDataEvents &DataEvents();
