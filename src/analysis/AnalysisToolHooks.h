#pragma once
// The engineering tools the loaded-runs table opens. They come from a later
// library, which installs them here; until one is installed, its menu entry is
// disabled and its command does nothing.

#include "lib/Hook.h"

#include <QString>

class QWidget;
class RunData;
class VectorChannel;

class AnalysisToolHooks
{
public:
    // Spectrum of a channel between two sample indices at the sampling frequency (Hz).
    static Hook<void(const QString& title, VectorChannel* channel, int firstSample, int lastSample,
                     double samplingFrequency, QWidget* parent)>&
    fftDialog();
    static Hook<void(RunData* run, QWidget* parent)>& speedRatioDialog();
    static Hook<void(RunData* run, QWidget* parent)>& rollerSignalAnalyzer();
    // The program's e-mail sender: whether an account is set up (unset = not
    // configured), and sending one file with a comment as body to recipients.
    static Hook<bool()>& isMailConfigured();
    static Hook<void(const QString& recipients, const QString& filePath, const QString& body)>& sendFileByEmail();
    // The inertia calibration tool opened for a run (null when it cannot open), and a run added to an open one.
    static Hook<QWidget*(RunData* run, QWidget* parent)>& inertiaCalibrationTool();
    static Hook<void(QWidget* tool, RunData* run)>& addInertiaCalibrationRun();

    static void showFftDialog(const QString& title, VectorChannel* channel, int firstSample, int lastSample,
                              double samplingFrequency, QWidget* parent);
    static void showSpeedRatioDialog(RunData* run, QWidget* parent);
    static void showRollerSignalAnalyzer(RunData* run, QWidget* parent);
};
