/*
 * Gives analysis widgets a framed content area, a stored print id and a redraw that folds many
 * requests into one updateContent call. The updatePending flag, not the timer, says whether work
 * is left: the timer, showEvent and updateIfPending all check it and then go through runUpdate. A
 * timer that fires on a hidden widget leaves the flag set for the other two. Two static helpers
 * carry a setup through a load and save when it came too early to be applied.
 */
#include "analysis/AbstractAMdiWidget.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFrame>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

AbstractAMdiWidget::AbstractAMdiWidget(AbstractMdi* mdi)
    : AbstractMdiWidget(mdi)
{
    updateTimer = new QTimer(this);
    updateTimer->setSingleShot(true);
    updateTimer->setInterval(0);
    connect(updateTimer, &QTimer::timeout, this, &AbstractAMdiWidget::runPendingUpdate);

    content = new QFrame(this);
    content->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    content->setPalette(content->palette());
    content->setAutoFillBackground(true);
    content->setMouseTracking(true);
    // The desktop's moving, resizing and selecting also work over the contents.
    content->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

AbstractAMdiWidget::~AbstractAMdiWidget() = default;

void AbstractAMdiWidget::attachRuns(LoadedRunListModel*, QItemSelectionModel*) { }

void AbstractAMdiWidget::requestUpdate()
{
    updatePending = true;
    updateTimer->start();
}

void AbstractAMdiWidget::updateIfPending()
{
    // A request made while the content is built (a setup or run changed by
    // it) is run as well, a few times at most: the caller reads the widget next.
    for (int pass = 0; pass < maxUpdatePasses && updatePending; ++pass)
        runUpdate();
}

void AbstractAMdiWidget::runUpdate()
{
    // Cleared first: a request made during updateContent stays pending.
    updatePending = false;
    updateContent();
}

void AbstractAMdiWidget::runPendingUpdate()
{
    // The flag may already be clear, because showEvent or updateIfPending can do the work before
    // the timer fires.
    if (!updatePending || !isVisible())
        return;
    runUpdate();
}

void AbstractAMdiWidget::showEvent(QShowEvent* event)
{
    if (updatePending && isVisible())
        runUpdate();
    AbstractMdiWidget::showEvent(event);
}

void AbstractAMdiWidget::addPrintIdAction(QMenu* menu)
{
    if (!menu)
        return;
    QAction* action = menu->addAction(tr("Change Print ID / current = ") + QString::number(printId));
    connect(action, &QAction::triggered, this, &AbstractAMdiWidget::slot_changePrintId);
}

void AbstractAMdiWidget::slot_changePrintId()
{
    bool ok = false;
    const int id = QInputDialog::getInt(this, tr("Change Print ID"), tr("Enter new Print ID"), printId, 0, 100, 1, &ok);
    if (ok)
        printId = id;
}

void AbstractAMdiWidget::loadSetup(const QDomElement& setup)
{
    // A setup without the attribute keeps the current id, while a text that is no number sets it
    // to 0.
    if (setup.hasAttribute(QStringLiteral("printId"))) {
        bool ok = false;
        const int id = setup.attribute(QStringLiteral("printId")).toInt(&ok, 10);
        printId = ok ? id : 0;
    }
    loadWidgetSetup(setup);
}

void AbstractAMdiWidget::keepPendingSetup(QDomDocument& pending, const QDomElement& setup)
{
    // The fresh document drops any setup kept earlier. The deep import makes a copy that does not
    // depend on the document the element came from.
    pending = QDomDocument();
    pending.appendChild(pending.importNode(setup, true));
}

void AbstractAMdiWidget::writePendingSetup(const QDomDocument& pending, QDomElement& setup)
{
    const QDomElement kept = pending.documentElement();
    const QDomNamedNodeMap attributes = kept.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        // Attributes already written win. saveSetup writes printId first, so with a kept id of 3
        // and a current id of 5 the result holds 5.
        if (!setup.hasAttribute(attribute.name()))
            setup.setAttribute(attribute.name(), attribute.value());
    }
    for (QDomElement e = kept.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        setup.appendChild(setup.ownerDocument().importNode(e, true));
}

void AbstractAMdiWidget::saveSetup(QDomElement& setup)
{
    setup.setAttribute(QStringLiteral("printId"), QString::number(printId));
    saveWidgetSetup(setup);
}
