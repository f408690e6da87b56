/*
 * Takes a calibration dialog from picking a run file to a run that is ready to use, and supplies
 * small helpers for labels, locked settings pages, time selections and number text.
 * openExperimentRun works in a fixed order, choose, open, load, recalculate, and stops at the
 * first step that fails. The functions keep no state of their own.
 */
#include "tools/CalibrationSupport.h"

#include "app/paths/PathSaver.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QCoreApplication>
#include <QDebug>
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
    // The default QColor is invalid and leaves the label's own colour alone.
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

RunData* openExperimentRun(const QString& caption, QWidget* parent, RunFailures failures)
{
    const QString fileName = pathSaver.getOpenFileName(PathSaver::OpenRun, caption);
    if (fileName.isEmpty())
        return nullptr;
    QString cause;
    RunData* opened = openedRunsManager.openRun(fileName, &cause);
    if (!opened) {
        showError(QCoreApplication::translate("CalibrationSupport", "Error opening run data file") + QLatin1Char('\n')
                      + fileName + QLatin1Char('\n') + cause,
                  parent);
        return nullptr;
    }
    // The box speaks the user's language, the log English.
    const auto fail = [&](const char* text) -> RunData* {
        if (failures == RunFailures::Logged)
            qDebug().noquote() << Q_FUNC_INFO << text;
        showError(QCoreApplication::translate("CalibrationSupport", text), parent);
        return nullptr;
    };
    // A true result means failure here, unlike the pointer test on openRun above.
    if (opened->loadAllRunData())
        return fail(QT_TRANSLATE_NOOP("CalibrationSupport", "Error loading run data"));
    if (opened->recalculate(false) != 0)
        return fail(failures == RunFailures::Shown
                        ? QT_TRANSLATE_NOOP("CalibrationSupport", "Error calculating base run data")
                        : "Error calculating base data");
    return opened;
}

bool refuseLockedSettings(const QList<QPair<DynoSettingId, int>>& instances, QWidget* parent)
{
    // The first locked page ends the loop, so one box appears however many pages are locked; an
    // empty list refuses nothing.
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
    // Times must ascend, because the loop stops at the first one past end. With times 0, 1, 2, 3,
    // 4, start 1.5 and end 3, startIndex becomes 1, endIndex 3 and count 2, which covers samples 1
    // and 2.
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
