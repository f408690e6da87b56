/*
 * Tab widget whose pages can be locked by access key. Each protected page carries its key as a
 * property, and the access control manager's signals drive the rest: manufacturer mode disables
 * the tabs whose key is protected, unlocking enables every tab again. The first unlock also
 * attaches a context menu to the tab bar, through which a page's protection is switched.
 */
#include "app/access/ACMTabWidget.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QTabBar>

#include "app/access/AccessControlManager.h"

ACMTabWidget::ACMTabWidget(QWidget* parent)
    : QTabWidget(parent)
{
    connect(&accessControlManager, &AccessControlManager::signal_manufacturerModeEnabled, this,
            &ACMTabWidget::slot_manufacturerModeEnabled);
    connect(&accessControlManager, &AccessControlManager::signal_unlock, this, &ACMTabWidget::slot_unlock);
}

void ACMTabWidget::addProtectedTab(QWidget* page, const QString& label, const QString& key)
{
    addTab(page, label);
    // The key sits on the page, not in a list by index, so it stays right when tabs move.
    page->setProperty("acmKey", key);
}

QIcon ACMTabWidget::warningIcon()
{
    // Desktops without an icon theme still get a visible mark.
    return QIcon::fromTheme(QStringLiteral("dialog-error"),
                            QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical));
}

QString ACMTabWidget::pageKey(int index) const
{
    const QWidget* page = widget(index);
    return page ? page->property("acmKey").toString() : QString();
}

void ACMTabWidget::slot_manufacturerModeEnabled()
{
    for (int i = 0; i < count(); ++i) {
        const QString key = pageKey(i);
        // Tabs added without a key stay usable.
        if (key.isEmpty() || !accessControlManager.isProtected(key))
            continue;
        tabBar()->setTabIcon(i, warningIcon());
        setTabEnabled(i, false);
    }
}

void ACMTabWidget::slot_unlock()
{
    // Unlocking can happen repeatedly; a second connection would open the menu twice per click.
    if (!contextMenuConnected) {
        contextMenuConnected = true;
        tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabBar(), &QWidget::customContextMenuRequested, this, &ACMTabWidget::slot_tabContextMenu);
    }
    // Icons are left alone, so protected tabs remain recognisable while unlocked.
    for (int i = 0; i < count(); ++i)
        setTabEnabled(i, true);
}

void ACMTabWidget::slot_tabContextMenu(QPoint pos)
{
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        // Both the rectangle and pos are in tab bar coordinates, so no mapping is needed until the
        // menu is shown.
        if (tabBar()->tabRect(i).contains(pos)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    const QString key = pageKey(index);
    if (key.isEmpty())
        return;

    QMenu menu(this);
    if (accessControlManager.isProtected(key)) {
        connect(menu.addAction(tr("Unprotect")), &QAction::triggered, this, [this, index, key] {
            accessControlManager.unprotect(key);
            tabBar()->setTabIcon(index, QIcon());
        });
    } else {
        connect(menu.addAction(tr("Protect")), &QAction::triggered, this, [this, index, key] {
            // This action itself changes just the protection and the icon; disabling the tab is
            // left to slot_manufacturerModeEnabled.
            accessControlManager.protect(key);
            tabBar()->setTabIcon(index, warningIcon());
        });
    }
    menu.exec(tabBar()->mapToGlobal(pos));
}
