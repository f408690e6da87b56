#pragma once
// The "Watermark" page: the branding picture drawn behind the ANALYZE graphs and
// how it is placed. The analysis graphs read the preview and the user-graph box.

#include <QWidget>

class BrandingImagePreview;
class QCheckBox;
class QComboBox;
class QSlider;

class WatermarkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WatermarkWidget(QWidget* parent = nullptr);

    // Binds every widget of the page, then chooses the default picture when none is stored.
    void loadSettings();

    // The built-in pictures; stored settings hold these paths.
    static QString lightDefaultImage();
    static QString darkDefaultImage();

    BrandingImagePreview* imageLabel_settings_brandingImage = nullptr;
    QSlider* horizontalSlider_branding_opacity = nullptr;
    QComboBox* comboBox_branding_sizeMode = nullptr;
    QSlider* horizontalSlider_branding_scale = nullptr;
    QSlider* horizontalSlider_branding_horizontalPosition = nullptr;
    QSlider* horizontalSlider_branding_verticalPosition = nullptr;
    QCheckBox* checkBox_branding_applyWatermarkToAllPlots = nullptr;

public slots:
    void slot_loadDefaultImage();

private:
    void chooseDefaultImage();
    QSlider* addSlider(const QString& objectName, int maximum, int value, const QString& label);

    class QFormLayout* form = nullptr;
    bool nameChosen = false; // a name was stored or chosen: only "Restore default" chooses again
};
