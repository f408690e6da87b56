/*
 * Polls every 20 ms for a visible modal widget and hands it to the next handler.
 */
#include "ModalAnswerer.h"

#include <QApplication>

ModalAnswerer::ModalAnswerer(QList<Handler> list)
    : handlers(std::move(list))
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == lastAnswered || !modal->isVisible() || handlers.isEmpty())
        return;
    // An open dialog is met on later ticks too; remembering it saves the next handler.
    lastAnswered = modal;
    seen.append(QString::fromLatin1(modal->metaObject()->className()));
    const Handler handler = handlers.takeFirst();
    handler(modal);
}
