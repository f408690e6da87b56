/*
 * Builds a minimal desktop whose widgets hold a label and a table, enough to exercise placing,
 * saving and mouse handling in the base classes. TestDesktop puts a TestMdi into a shown host
 * window, and its add() goes through createWidget, which registers the widget with the base. A
 * desktop has no file until setDesktopName derives one and saves at once.
 */
#include "TestMdi.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TestMdiWidget::TestMdiWidget(AbstractMdi* mdi)
    : AbstractMdiWidget(mdi)
{
    setMinimumSize(60, 40);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    table = new QTableView(this);
    table->setModel(new QStandardItemModel(3, 2, table));
    layout->addWidget(table);
    // Like the analysis widgets: the table hands its mouse to the widget base.
    table->viewport()->installEventFilter(this);
}

bool TestMdiWidget::eventFilter(QObject* watched, QEvent* event)
{
    // `table` is null until the constructor has built it. Events of other watched objects go to
    // the base class.
    if (table && watched == table->viewport()) {
        // Only a mouse event may be taken as one.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return handleMousePress(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return handleMouseMove(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // Releasing another button returns false, so the table still gets that event.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && handleMouseRelease(watched, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }
    return AbstractMdiWidget::eventFilter(watched, event);
}

void TestMdiWidget::loadSetup(const QDomElement& setup)
{
    label = setup.attribute(QStringLiteral("label"));
    // Without this, names from an earlier load would still be in the list.
    loadedAttributes.clear();
    const QDomNamedNodeMap attributes = setup.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        loadedAttributes.append(attributes.item(i).nodeName());
}

void TestMdiWidget::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("label"), label);
}

TestMdi::TestMdi(QWidget* parent, int mdiType, const QDir& folder)
    : AbstractMdi(parent, mdiType)
    , folder(folder)
{ }

AbstractMdiWidget* TestMdi::createWidget(int type, const QRect& rect, bool stayOnTop)
{
    // A type without a widget class gives null, which callers must expect.
    if (type != 0)
        return nullptr;
    auto* widget = new TestMdiWidget(this);
    addMdiWidget(widget, type, rect, stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
    return widget;
}

bool TestMdi::setDesktopName(const QString& name)
{
    // The name "d" becomes d.xml in the folder; a name with a slash points into a subfolder, which
    // a failure test uses.
    setDesktopNameAndFile(name, folder.filePath(name + QStringLiteral(".xml")));
    return slot_saveToFile(false);
}

TestDesktop::TestDesktop(const QString& folder, int mdiType, QSize size)
{
    // The host is the parent and deletes the desktop.
    mdi = new TestMdi(&host, mdiType, QDir(folder));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mdi);
    host.resize(size);
    host.show();
}

TestMdiWidget* TestDesktop::add(const QRect& rect, const QString& label)
{
    auto* widget = static_cast<TestMdiWidget*>(mdi->createWidget(0, rect, false));
    widget->label = label;
    return widget;
}
