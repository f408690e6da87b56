#pragma once
// The "Project" page of the SETTINGS tab. Its settings (run database maintenance,
// disk clean-up, import of the previous database) are not built yet: an empty page.

#include <QWidget>

class ProjectSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectSettings(QWidget* parent = nullptr);
};
