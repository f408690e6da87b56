/*
 * Polls from a timer until a NetworkFileBrowser is the active modal dialog and its list is ready,
 * then runs one scripted action on it. The timer also fires inside the dialog's own event loop, so
 * a driver must exist before the test makes a call that blocks on the dialog. The static helpers
 * find the widgets by type and serve both the actions and the default readiness test.
 */
#include "BrowserDriver.h"

#include "online/NetworkFileBrowser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

BrowserDriver::BrowserDriver(Action act, Ready ready)
    : act(std::move(act))
    , ready(ready ? std::move(ready) : Ready([](NetworkFileBrowser* b) { return !visibleNames(b).isEmpty(); }))
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &BrowserDriver::poll);
    timer.start();
}

void BrowserDriver::poll()
{
    auto* browser = qobject_cast<NetworkFileBrowser*>(QApplication::activeModalWidget());
    if (acted || !browser || !browser->isVisible() || !ready(browser))
        return;
    // Set before the action runs, so a poll re-entered from an event loop inside it returns early.
    acted = true;
    timer.stop();
    // Read first, because the action may filter the list or close the dialog.
    offered = visibleNames(browser);
    act(browser);
}

BrowserDriver::Action BrowserDriver::typeAndEnter(const QString& text)
{
    return [text](NetworkFileBrowser* browser) {
        QLineEdit* filter = filterBox(browser);
        filter->setFocus();
        QTest::keyClicks(filter, text);
        QTest::keyClick(filter, Qt::Key_Return);
    };
}

BrowserDriver::Action BrowserDriver::cancel()
{
    return [](NetworkFileBrowser* browser) {
        browser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    };
}

QLineEdit* BrowserDriver::filterBox(NetworkFileBrowser* browser)
{
    return browser->findChild<QLineEdit*>();
}

QTableView* BrowserDriver::listView(NetworkFileBrowser* browser)
{
    return browser->findChild<QTableView*>();
}

QStringList BrowserDriver::visibleNames(NetworkFileBrowser* browser)
{
    QStringList names;
    const QAbstractItemModel* model = listView(browser)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Gives -1 when no row is current, as an invalid index has row -1.
int BrowserDriver::currentRow(NetworkFileBrowser* browser)
{
    return listView(browser)->currentIndex().row();
}
