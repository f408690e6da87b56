#include "analysis/AnalyzeWidget.h"

#include "lib/Tools.h"

AnalyzeWidget::AnalyzeWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("analyze"));
}

bool AnalyzeWidget::loadRun(const QString& fileName, bool, bool)
{
    showError(tr("Runs cannot be analysed in this build: %1").arg(fileName));
    return false;
}
