/*
 * Shows the live and the analysis model in one tab each. Construction leaves the widget empty;
 * buildTabs creates the tab widget first, because addModelTab hangs its views on it and returns
 * null without it.
 */
#include "tables/ChannelSetupList.h"

#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "widgets/tableview/MyTableView.h"

#include <QTabWidget>
#include <QVBoxLayout>

ChannelSetupList::ChannelSetupList(QWidget* parent)
    : QWidget(parent)
{ }

void ChannelSetupList::buildTabs()
{
    // A second call would add another layout and the same tabs again.
    if (tabs)
        return;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    box->addWidget(tabs);
    addModelTab(liveSetupModel, tr("Live setup"), false);
    addModelTab(analyzeSetupModel, tr("Analyze setup"), true);
}

MyTableView* ChannelSetupList::addModelTab(ChannelSetupModel* model, const QString& title, bool analyze)
{
    if (!tabs)
        return nullptr;
    auto* view = new MyTableView(
        tabs, QStringLiteral("channelSetupList_") + (analyze ? QStringLiteral("analyze") : QStringLiteral("run")));
    view->setModel(model);
    view->hideColumn(ChannelSetupDescriptor::GroupId);
    view->hideColumn(ChannelSetupDescriptor::TimeOffset);
    // The list is indexed by column number, so a true at index 4 hides column 4.
    if (analyze) {
        const QList<bool>& hidden = ChannelSetupDescriptor::analysisHidden();
        for (int column = 0; column < hidden.size(); ++column) {
            if (hidden.at(column))
                view->hideColumn(column);
        }
    }
    tabs->addTab(view, title);
    // With a null model the tab is still added, but no view is attached.
    if (model)
        model->attachView(view);
    return view;
}
