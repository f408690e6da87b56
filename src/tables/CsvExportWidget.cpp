#include "tables/CsvExportWidget.h"

CsvExportWidget::CsvExportWidget(QWidget* parent, const QString& settingsGroup)
    : QWidget(parent)
    , group(settingsGroup)
{
    setObjectName(QStringLiteral("csvExportWidget_") + settingsGroup);
}
