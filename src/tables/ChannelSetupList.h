#pragma once
// Two tabs listing every channel setup of the live and of the analysis table.
// The tables themselves handle editing through their views.

#include <QString>
#include <QWidget>

class ChannelSetupModel;
class MyTableView;
class QTabWidget;

class ChannelSetupList : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelSetupList(QWidget* parent = nullptr);

    // Builds the layout and the "Live setup" and "Analyze setup" tabs.
    void buildTabs();
    // A view named "channelSetupList_" + "run" or "analyze" over the model.
    MyTableView* addModelTab(ChannelSetupModel* model, const QString& title, bool analyze);

    QTabWidget* tabWidget() const { return tabs; }

private:
    QTabWidget* tabs = nullptr;
};
