/*
 * Keeps one shared hook per engineering tool, which an installer fills and a caller runs through
 * the same reference. The three show methods pass their arguments on to the matching hook; the
 * mail and inertia hooks have no such wrapper.
 */
#include "analysis/AnalysisToolHooks.h"

Hook<void(const QString&, VectorChannel*, int, int, double, QWidget*)>& AnalysisToolHooks::fftDialog()
{
    // A function-local static is built on the first call, so the hook exists whichever code asks
    // first, even during the static initialisation of another source.
    static Hook<void(const QString&, VectorChannel*, int, int, double, QWidget*)> hook;
    return hook;
}

Hook<void(RunData*, QWidget*)>& AnalysisToolHooks::speedRatioDialog()
{
    static Hook<void(RunData*, QWidget*)> hook;
    return hook;
}

Hook<void(RunData*, QWidget*)>& AnalysisToolHooks::rollerSignalAnalyzer()
{
    static Hook<void(RunData*, QWidget*)> hook;
    return hook;
}

Hook<bool()>& AnalysisToolHooks::isMailConfigured()
{
    static Hook<bool()> hook;
    return hook;
}

Hook<void(const QString&, const QString&, const QString&)>& AnalysisToolHooks::sendFileByEmail()
{
    static Hook<void(const QString&, const QString&, const QString&)> hook;
    return hook;
}

Hook<QWidget*(RunData*, QWidget*)>& AnalysisToolHooks::inertiaCalibrationTool()
{
    static Hook<QWidget*(RunData*, QWidget*)> hook;
    return hook;
}

Hook<void(QWidget*, RunData*)>& AnalysisToolHooks::addInertiaCalibrationRun()
{
    static Hook<void(QWidget*, RunData*)> hook;
    return hook;
}

void AnalysisToolHooks::showFftDialog(const QString& title, VectorChannel* channel, int firstSample, int lastSample,
                                      double samplingFrequency, QWidget* parent)
{
    // No check for an installed tool here: the call relies on an unset hook being callable.
    fftDialog()(title, channel, firstSample, lastSample, samplingFrequency, parent);
}

void AnalysisToolHooks::showSpeedRatioDialog(RunData* run, QWidget* parent)
{
    speedRatioDialog()(run, parent);
}

void AnalysisToolHooks::showRollerSignalAnalyzer(RunData* run, QWidget* parent)
{
    rollerSignalAnalyzer()(run, parent);
}
