#include "projects/ProjectSettings.h"

ProjectSettings::ProjectSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectSettings"));
}
