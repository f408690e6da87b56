/*
 * Builds menus with a common look and filters their mouse events. Both constructors go through
 * setUp(), which makes each menu its own event filter, so eventFilter() sees a button release
 * before QMenu handles it.
 */
#include "widgets/menu/MyMenu.h"

#include "lib/Globals.h"
#include "lib/ui/AppFonts.h"

#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>

MyMenu::MyMenu(QWidget* parent)
    : QMenu(parent)
{
    setUp();
}

MyMenu::MyMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent)
{
    setUp();
}

void MyMenu::setUp()
{
    setFont(AppFonts::fixedBaseFont);
    installEventFilter(this);
    if (mainWindow)
        setStyleSheet(mainWindow->styleSheet());
}

bool MyMenu::eventFilter(QObject* watched, QEvent* event)
{
    // A QMenu triggers and closes on the release of any button; keep the
    // right button from doing that.
    if (qobject_cast<QMenu*>(watched) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        event->ignore();
        return true;
    }
    return QMenu::eventFilter(watched, event);
}

MyMenu* MyMenu::fromComboBox(const QString& title, QComboBox* comboBox)
{
    auto* menu = new MyMenu(title, comboBox);
    // A null combo box yields an empty menu without a parent, which the caller then has to delete.
    if (!comboBox)
        return menu;
    // The cast gives null for a view of another kind; each item then counts as visible.
    const auto* view = qobject_cast<QListView*>(comboBox->view());
    for (int i = 0; i < comboBox->count(); ++i) {
        if (view && view->isRowHidden(i))
            continue;
        const QString text = comboBox->itemText(i);
        QAction* action = menu->addAction(text);
        // The choice goes by text, not index, so among equal texts in a non-editable box the first
        // one becomes current.
        QObject::connect(action, &QAction::triggered, comboBox, [comboBox, text]() { comboBox->setCurrentText(text); });
    }
    return menu;
}
