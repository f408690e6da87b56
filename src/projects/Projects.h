#pragma once
// The PROJECTS tab. Stand-in page until the projects and run database screens
// are built: it shows an empty page and has no last project to restore.

#include <QWidget>
#include <optional>

class Projects : public QWidget
{
    Q_OBJECT
public:
    explicit Projects(QWidget* parent = nullptr);

    void restoreLastProject() { }
    std::optional<int> lastProjectId() const { return std::nullopt; }
};
