/*
 * Builds a one-row form around the combo box of correction standards and, in the separate
 * loadSettings call, ties that box to the settings store.
 */
#include "dyno/PowerCorrectionSetup.h"

#include "app/MySettings.h"
#include "lib/fitting/PowerCorrection.h"

#include <QComboBox>
#include <QFormLayout>

PowerCorrectionSetup::PowerCorrectionSetup(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    comboBox_settings_powerCorrection = new QComboBox(this);
    // The index is the standard number of powerCorrectionFactor.
    comboBox_settings_powerCorrection->addItems(powerCorrectionStandardNames());
    comboBox_settings_powerCorrection->setObjectName(QStringLiteral("comboBox_settings_powerCorrection"));
    layout->addRow(tr("Correction standard"), comboBox_settings_powerCorrection);
}

// The stored value is an index into the list, so the items and the object name set by the
// constructor must already be there.
void PowerCorrectionSetup::loadSettings()
{
    MySettings::instance().bindComboBox(comboBox_settings_powerCorrection);
}
