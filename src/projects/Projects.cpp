#include "projects/Projects.h"

Projects::Projects(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projects"));
}
