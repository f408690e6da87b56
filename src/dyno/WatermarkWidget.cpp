/*
 * Builds a form of sliders, a size mode box and a check box whose change signals feed a preview of
 * the branding picture. The constructor gives the controls their starting values and connects
 * them; loadSettings() then binds them to the settings store and falls back to a default picture.
 * The nameChosen flag links the two ways to that default: it blocks the automatic one, while the
 * preview's own request goes past it.
 */
#include "dyno/WatermarkWidget.h"

#include "app/MySettings.h"
#include "lib/ui/AppColors.h"
#include "widgets/branding/BrandingImagePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QSlider>

WatermarkWidget::WatermarkWidget(QWidget* parent)
    : QWidget(parent)
{
    // Must exist before the first addSlider() call, which appends its row here; rows appear in the
    // order they are added.
    form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    imageLabel_settings_brandingImage = new BrandingImagePreview(this);
    // This object name is part of the settings key that loadSettings() looks up, so changing it
    // would make a stored picture name look absent.
    imageLabel_settings_brandingImage->setObjectName(QStringLiteral("imageLabel_settings_brandingImage"));
    imageLabel_settings_brandingImage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    imageLabel_settings_brandingImage->setMinimumSize(300, 300);
    form->addRow(imageLabel_settings_brandingImage);
    // "Restore default" clears the name first, so it always chooses anew.
    connect(imageLabel_settings_brandingImage, &BrandingImagePreview::signal_requestDefaultImage, this,
            &WatermarkWidget::chooseDefaultImage);

    BrandingImagePreview* preview = imageLabel_settings_brandingImage;

    // The slider runs 0 to 255 under a percent label; stored values rely on that range.
    horizontalSlider_branding_opacity
        = addSlider(QStringLiteral("horizontalSlider_branding_opacity"), 255, 255, tr("Opacity [%]"));
    // Connected after the starting value is set, so this connection reports later changes only,
    // not the initial 255.
    connect(horizontalSlider_branding_opacity, &QSlider::valueChanged, preview, &BrandingImagePreview::slot_setOpacity);

    comboBox_branding_sizeMode = new QComboBox(this);
    comboBox_branding_sizeMode->setObjectName(QStringLiteral("comboBox_branding_sizeMode"));
    comboBox_branding_sizeMode->addItems(
        {tr("Stretch without aspect ratio"), tr("Fill, keep visible"), tr("Fill, overflow")});
    comboBox_branding_sizeMode->setCurrentIndex(0);
    form->addRow(tr("Size mode"), comboBox_branding_sizeMode);
    connect(comboBox_branding_sizeMode, &QComboBox::currentIndexChanged, preview,
            &BrandingImagePreview::slot_setScaleMode);

    horizontalSlider_branding_scale
        = addSlider(QStringLiteral("horizontalSlider_branding_scale"), 100, 100, tr("Scale [%]"));
    connect(horizontalSlider_branding_scale, &QSlider::valueChanged, preview, &BrandingImagePreview::slot_setScale);

    // Both position sliders run from 0 to 100 and start in the middle, at 50.
    horizontalSlider_branding_horizontalPosition
        = addSlider(QStringLiteral("horizontalSlider_branding_horizontalPosition"), 100, 50, tr("Horizontal position"));
    connect(horizontalSlider_branding_horizontalPosition, &QSlider::valueChanged, preview,
            &BrandingImagePreview::slot_setHorizontalPosition);

    horizontalSlider_branding_verticalPosition
        = addSlider(QStringLiteral("horizontalSlider_branding_verticalPosition"), 100, 50, tr("Vertical position"));
    connect(horizontalSlider_branding_verticalPosition, &QSlider::valueChanged, preview,
            &BrandingImagePreview::slot_setVerticalPosition);

    checkBox_branding_applyWatermarkToAllPlots = new QCheckBox(this);
    checkBox_branding_applyWatermarkToAllPlots->setObjectName(
        QStringLiteral("checkBox_branding_applyWatermarkToAllPlots"));
    checkBox_branding_applyWatermarkToAllPlots->setChecked(false);
    form->addRow(tr("Apply watermark to 'user graph' too"), checkBox_branding_applyWatermarkToAllPlots);
    // The lambda drops the check state because the slot takes no argument. With the preview as
    // context object, the connection ends when the preview is destroyed.
    connect(checkBox_branding_applyWatermarkToAllPlots, &QCheckBox::stateChanged, preview,
            [preview](int) { preview->slot_brandingScopeChanged(); });
}

QSlider* WatermarkWidget::addSlider(const QString& objectName, int maximum, int value, const QString& label)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(objectName);
    // The range has to come before the value: a new slider ends at 99, so a starting value of 255
    // would be cut to 99.
    slider->setRange(0, maximum);
    slider->setValue(value);
    form->addRow(label, slider);
    return slider;
}

QString WatermarkWidget::lightDefaultImage()
{
    return QStringLiteral(":/resources/branding/ostrel_dyno.png");
}

QString WatermarkWidget::darkDefaultImage()
{
    return QStringLiteral(":/resources/branding/ostrel_dyno_black.png");
}

void WatermarkWidget::loadSettings()
{
    MySettings& settings = MySettings::instance();
    // A stored name, even an empty one, is a choice: "Delete" leaves the page without a
    // picture, and a stored default stays what it was whatever the colour mode is now.
    // Asked before binding, as the binding stores the name it announces.
    nameChosen = settings.contains(settings.keyPrefix + imageLabel_settings_brandingImage->objectName());
    settings.bindBrandingImagePreview(imageLabel_settings_brandingImage);
    settings.bindSlider(horizontalSlider_branding_opacity);
    settings.bindComboBox(comboBox_branding_sizeMode);
    settings.bindSlider(horizontalSlider_branding_scale);
    settings.bindSlider(horizontalSlider_branding_horizontalPosition);
    settings.bindSlider(horizontalSlider_branding_verticalPosition);
    settings.bindCheckBox(checkBox_branding_applyWatermarkToAllPlots);
    // Comes after the binding, because the check reads the preview's file name, which must reflect
    // the stored state by then.
    slot_loadDefaultImage();
}

void WatermarkWidget::slot_loadDefaultImage()
{
    // With no stored key and no picture, both tests fail and a default is chosen. After a stored
    // empty name, nameChosen is true and the preview stays empty.
    if (nameChosen || !imageLabel_settings_brandingImage->imageFile().isEmpty())
        return;
    chooseDefaultImage();
}

void WatermarkWidget::chooseDefaultImage()
{
    // Set on every path, so a later slot_loadDefaultImage() returns early even if the picture has
    // been removed since.
    nameChosen = true;
    // A branding.png in the settings folder takes precedence over the built-in pictures; only
    // without it does the current theme decide.
    QString fileName = MySettings::instance().settingsDir.filePath(QStringLiteral("branding.png"));
    if (!QFileInfo::exists(fileName))
        fileName = AppColors::darkTheme ? darkDefaultImage() : lightDefaultImage();
    imageLabel_settings_brandingImage->setImageFile(fileName);
}
