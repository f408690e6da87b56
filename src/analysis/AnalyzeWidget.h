#pragma once
// The ANALYZE tab. Stand-in page until the analysis screens are built: it shows
// an empty page, holds no loaded runs and refuses to load one.

#include <QString>
#include <QWidget>

class AnalyzeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyzeWidget(QWidget* parent = nullptr);

    void init() { }
    int loadedRunCount() const { return 0; }
    // Whether a run was loaded since the tab was last shown; reading clears it.
    bool takeRunLoadedFlag() { return false; }
    void scrollLoadedRunsToBottom(bool /*selectLastRun*/) { }
    void raiseDetachedDesktops() { }
    // Reports its own failure; false when the run was not loaded.
    bool loadRun(const QString& fileName, bool select, bool silent);

signals:
    void signal_runCountChanged(int newRunCount, int previousRunCount);
};
