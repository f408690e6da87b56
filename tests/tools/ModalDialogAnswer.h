#pragma once
// Answers the next modal dialog of type T from inside its event loop and
// records whether one opened; the dialog is rejected after the answer unless
// the answer closed it. Polling stops when the object goes.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

template<typename T> class ModalDialogAnswer
{
public:
    explicit ModalDialogAnswer(std::function<void(T*)> answer = {})
        : answer(std::move(answer))
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || opened)
                return;
            opened = true;
            if (this->answer)
                this->answer(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        timer.start();
    }

    std::function<void(T*)> answer;
    bool opened = false;

private:
    QTimer timer;
};
