#pragma once
// The "Database tools" tab of the "Project" settings page: the maintenance
// commands of the run database, one button each.

#include <QWidget>

class RunListModel;

class DatabaseTools : public QWidget
{
    Q_OBJECT

public:
    explicit DatabaseTools(QWidget* parent = nullptr);

    // Builds the buttons and connects them to the run model; once.
    void init(RunListModel* model);
};
