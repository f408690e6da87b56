#include "dyno/PowerCorrectionSetup.h"

#include "app/MySettings.h"

#include <QComboBox>
#include <QFormLayout>

PowerCorrectionSetup::PowerCorrectionSetup(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    comboBox_settings_powerCorrection = new QComboBox(this);
    // Standard names stay untranslated; index 1 to 9 is the standard number of powerCorrectionFactor.
    comboBox_settings_powerCorrection->addItems(
        {QStringLiteral("-"), QStringLiteral("DIN 70020"), QStringLiteral("EC 95-1"), QStringLiteral("ISO 1585"),
         QStringLiteral("JIS D1001"), QStringLiteral("SAE J1349"), QStringLiteral("EEC 80/1269"),
         QStringLiteral("SAE J607"), QStringLiteral("FOS"), QStringLiteral("ECE R85")});
    comboBox_settings_powerCorrection->setObjectName(QStringLiteral("comboBox_settings_powerCorrection"));
    layout->addRow(tr("Correction standard"), comboBox_settings_powerCorrection);
}

void PowerCorrectionSetup::loadSettings()
{
    MySettings::instance().bindComboBox(comboBox_settings_powerCorrection);
}
