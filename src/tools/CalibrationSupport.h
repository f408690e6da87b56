#pragma once
// What the calibration tools share: their text colours, the opening of the
// experiment's run, the SETTINGS editor a result goes into (refused while its
// page is locked), and the samples a selected time span covers.

#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettingWidgetType.h"
#include "dyno/DynoSettings.h"

#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QWidget;
class RunData;

namespace CalibrationSupport {

// Step texts, the colour the loss-model calculator uses.
QColor stepTextColor();
// Notes that the user should heed.
QColor warningTextColor();
// A word-wrapped label in the colour (none: the theme's text colour).
QLabel* textLabel(const QString& text, QWidget* parent, const QColor& color = QColor());

// How a run that opens but cannot be loaded or recalculated is told: in an
// error box, or (as the inertia experiments do) in the log and in a box with
// the log's words, so the user is never left with a dialog that did nothing.
enum class RunFailures {
    Shown,
    Logged
};

// The run file the user picks in the run-file dialog (caption), opened, loaded
// and recalculated; null when the user cancels or a step fails. A file that
// does not open is always said in an error box.
RunData* openExperimentRun(const QString& caption, QWidget* parent, RunFailures failures);

// The SETTINGS editor of the setting's instance as T when it has that kind;
// null without a registry, a declared setting or an editor of that kind.
template<typename T> T* settingsEditor(DynoSettingId id, int instance, DynoSettingWidgetType kind)
{
    if (!dynoSettings)
        return nullptr;
    dynoSettings->declareIfNeeded();
    if (!dynoSettings->isDeclared(id))
        return nullptr;
    DynoSetting* setting = dynoSettings->getSetting(id, instance);
    return setting ? setting->getWidget<T>(kind) : nullptr;
}

// True, after "Dyno settings page is locked" was shown, when the page of any
// of the instances is locked; the caller then writes nothing.
bool refuseLockedSettings(const QList<QPair<DynoSettingId, int>>& instances, QWidget* parent);

// The samples of [start, end] (s) on the time vector: the first is the last
// sample at or before start (0 when none), the count runs to the last sample
// at or before end, leaving that one out (0 or less when there is none).
void selectionToSamples(const QList<double>& time, double start, double end, int& startIndex, int& count);

// "%f" of the value: six decimals, "." as the separator.
QString fixed6(double value);

} // namespace CalibrationSupport
