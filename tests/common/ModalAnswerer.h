#pragma once
// Answers the modal dialogs a call opens, one handler per dialog in order, from
// a timer while the dialog's own event loop runs.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget* dialog)>;

    explicit ModalAnswerer(QList<Handler> handlers);
    // Handlers not used yet (a dialog did not open).
    int pending() const { return int(handlers.size()); }
    // Dialog classes seen, in order.
    QStringList seen;

private:
    void poll();

    QList<Handler> handlers;
    QTimer timer;
    QPointer<QWidget> lastAnswered;
};
