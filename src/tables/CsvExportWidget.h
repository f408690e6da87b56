#pragma once
// The options of a CSV export, kept in a settings group. The options themselves
// are not built yet: an empty widget that only remembers its group.

#include <QWidget>

class CsvExportWidget : public QWidget
{
    Q_OBJECT
public:
    CsvExportWidget(QWidget* parent, const QString& settingsGroup);

    QString settingsGroup() const { return group; }

private:
    QString group;
};
