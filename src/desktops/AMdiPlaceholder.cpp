/*
 * Carries an analysis widget's setup from load to save without interpreting it. Loading copies the
 * element into a document the widget owns, and saving replays that copy's attributes and children
 * into the element it is handed, so the copy depends on neither caller's document.
 */
#include "desktops/AMdiPlaceholder.h"

#include "desktops/base/AbstractMdi.h"
#include "widgets/menu/MyMenu.h"

#include <QContextMenuEvent>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

AMdiPlaceholder::AMdiPlaceholder(AbstractMdi* mdi, int type)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(100, 60);
    // Without a desktop, or with a type outside the name list, the bare number is shown: type 9
    // against 6 names gives "9".
    const QStringList names = mdi ? mdi->getTypeNames() : QStringList();
    label = new QLabel(type >= 0 && type < names.size() ? names.at(type) : QString::number(type), contentFrame());
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(contentFrame());
    layout->addWidget(label);
}

void AMdiPlaceholder::loadWidgetSetup(const QDomElement& setup)
{
    // A fresh document drops whatever an earlier load kept.
    kept = QDomDocument();
    QDomElement copy = kept.importNode(setup, true).toElement();
    // Saving sets the kept attributes over those in the target, so an old id left here would
    // replace the current one.
    copy.removeAttribute(QStringLiteral("printId"));
    // A pasted fragment's "widget" element also carries the placement.
    if (copy.tagName() == QLatin1String("widget"))
        for (const char* key : {"mdiType", "widgetType", "x", "y", "w", "h", "stayOnTop"})
            copy.removeAttribute(QLatin1String(key));
    kept.appendChild(copy);
}

void AMdiPlaceholder::saveWidgetSetup(QDomElement& setup)
{
    const QDomElement source = kept.documentElement();
    // Nothing was loaded, so the element stays as it was passed.
    if (source.isNull())
        return;
    QDomDocument target = setup.ownerDocument();
    const QDomNamedNodeMap attributes = source.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        setup.setAttribute(attribute.name(), attribute.value());
    }
    for (QDomNode child = source.firstChild(); !child.isNull(); child = child.nextSibling())
        setup.appendChild(target.importNode(child, true));
}

void AMdiPlaceholder::contextMenuEvent(QContextMenuEvent* event)
{
    if (isSelected()) {
        showSelectionContextMenu(event->globalPos());
        return;
    }
    MyMenu menu(this);
    menu.addAction(copyAction());
    menu.addAction(closeAction());
    addPrintIdAction(&menu);
    menu.exec(event->globalPos());
}
