/*
 * Polls for a popup or dialog from a timer, so that a test can arm a helper first and then make
 * the call that blocks in the widget's own event loop. The two menu helpers hand onNextWidget() a
 * lookup of the active popup and an action that sends keys to it, so they have to be called before
 * the menu opens. rightClick() and actionTexts() act at once.
 */
#include "NumbersTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace NumbersTestUtil {

void onNextWidget(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeoutMs)
{
    auto* timer = new QTimer;
    auto* elapsed = new int(0);
    timer->setInterval(10);
    // Captured by copy, because this function returns before the first tick. With 5000 ms the
    // search ends on tick 500 and act is not called.
    QObject::connect(timer, &QTimer::timeout, [=]() {
        *elapsed += 10;
        QWidget* w = find();
        if (!w && *elapsed < timeoutMs)
            return;
        // Stopped and cleaned up before act runs: act may spin a nested event loop, where another
        // tick would touch the deleted counter. The timer is still emitting here, hence
        // deleteLater().
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (w)
            act(w);
    });
    timer->start();
}

static QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        // Drops every "&", a literal "&&" included, so the wanted text must contain none.
        if (!a->isSeparator() && a->text().remove('&') == text)
            return a;
    }
    return nullptr;
}

void chooseInNextMenu(const QStringList& path, std::function<void(QMenu*)> inspect)
{
    onNextWidget([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                 [path, inspect](QWidget* w) {
                     auto* menu = static_cast<QMenu*>(w);
                     for (int i = 0; i < path.size(); ++i) {
                         if (inspect)
                             inspect(menu);
                         QAction* a = findAction(menu, path[i]);
                         if (!a) {
                             qWarning() << "no menu entry" << path[i] << actionTexts(menu);
                             // Ends the menu's loop, so the blocked test goes on rather than
                             // hangs.
                             menu->close();
                             return;
                         }
                         menu->setActiveAction(a);
                         // For a path of two, i = 0 opens the submenu with Right and i = 1
                         // triggers the entry with Return.
                         if (i + 1 < path.size()) {
                             QTest::keyClick(menu, Qt::Key_Right);
                             menu = a->menu();
                             if (!menu || !menu->isVisible()) {
                                 qWarning() << "submenu did not open" << path[i];
                                 return;
                             }
                         } else {
                             QTest::keyClick(menu, Qt::Key_Return);
                         }
                     }
                 });
}

void closeNextMenu(std::function<void(QMenu*)> inspect)
{
    onNextWidget([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                 [inspect](QWidget* w) {
                     auto* menu = static_cast<QMenu*>(w);
                     if (inspect)
                         inspect(menu);
                     QTest::keyClick(menu, Qt::Key_Escape);
                 });
}

void rightClick(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint pos = widget->mapTo(window, widget->rect().center());
    // Sent to the window, so that Qt also derives the context menu event. The widget must have
    // been shown, as windowHandle() is null before.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier, pos);
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove('&');
    return texts;
}

} // namespace NumbersTestUtil
