#include "tables/CsvExportDialog.h"

#include "app/MySettings.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CsvExportDialog::CsvExportDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("CSV Export"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QVariant CsvExportDialog::option(const char* key, const QVariant& defaultValue) const
{
    return MySettings::instance().value(QStringLiteral("csvExportDialog/") + QLatin1String(key), defaultValue);
}

QString CsvExportDialog::preset() const
{
    const QString value = option("preset", QStringLiteral("none")).toString();
    return value == QLatin1String("rarov") ? value : QStringLiteral("none");
}

QString CsvExportDialog::sampleSelection() const
{
    const QString value = option("sampleSelection", QStringLiteral("all")).toString();
    return value == QLatin1String("selection") || value == QLatin1String("markers") ? value : QStringLiteral("all");
}

double CsvExportDialog::samplingPeriod() const
{
    bool ok = false;
    const double value = option("samplingPeriod", 0.1).toDouble(&ok);
    return ok && value > 0 ? value : 0.1;
}

int CsvExportDialog::numberPrecision() const
{
    bool ok = false;
    const int value = option("numberPrecision", 6).toInt(&ok);
    return ok && value >= 0 ? value : 6;
}

bool CsvExportDialog::visibleChannelsOnly() const
{
    return option("visibleChannelsOnly", false).toBool();
}

bool CsvExportDialog::removeIntermediateChannels() const
{
    return option("removeIntermediateChannels", false).toBool();
}

bool CsvExportDialog::addInfoHeader() const
{
    return option("addInfoHeader", true).toBool();
}
