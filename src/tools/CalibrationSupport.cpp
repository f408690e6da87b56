#include "tools/CalibrationSupport.h"

#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "runs/RunData.h"

#include <QCoreApplication>
#include <QLabel>

namespace CalibrationSupport {

QColor stepTextColor()
{
    return AppColors::darkTheme ? AppColors::brightCyan : AppColors::darkBlue;
}

QColor warningTextColor()
{
    return AppColors::errorTextColor;
}

QLabel* textLabel(const QString& text, QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

bool refuseLockedSettings(const QList<QPair<DynoSettingId, int>>& instances, QWidget* parent)
{
    for (const auto& instance : instances) {
        if (RunData::isDynoSettingLocked(instance.first, instance.second)) {
            showError(QCoreApplication::translate("CalibrationSupport", "Dyno settings page is locked"), parent);
            return true;
        }
    }
    return false;
}

void selectionToSamples(const QList<double>& time, double start, double end, int& startIndex, int& count)
{
    startIndex = 0;
    int endIndex = 0;
    for (int i = 0; i < int(time.size()); ++i) {
        if (time.at(i) <= start)
            startIndex = i;
        if (time.at(i) <= end)
            endIndex = i;
        else
            break;
    }
    count = endIndex - startIndex;
}

QString fixed6(double value)
{
    return QString::asprintf("%f", value);
}

} // namespace CalibrationSupport
