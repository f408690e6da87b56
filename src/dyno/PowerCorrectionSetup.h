#pragma once
// The "Power correction" page: the standard by which measured power is corrected
// to reference air. Runs read the combo box's index from the settings store.

#include <QWidget>

class QComboBox;

class PowerCorrectionSetup : public QWidget
{
    Q_OBJECT
public:
    explicit PowerCorrectionSetup(QWidget* parent = nullptr);

    // Binds the combo box; until then it shows index 0.
    void loadSettings();

    QComboBox* comboBox_settings_powerCorrection = nullptr;
};
