#pragma once
// One criterion of the disk clean-up tool: whether it takes part, its threshold
// (if any) and the run files the last scan found for it.

#include <QGroupBox>
#include <QStringList>

class QCheckBox;
class QLabel;
class SpinBoxWithUnit;

class DiskCleanupOption : public QGroupBox
{
    Q_OBJECT

public:
    // valueEditor may be null; it becomes a child of the option.
    DiskCleanupOption(QWidget* parent, const QString& title, const QString& checkBoxText, SpinBoxWithUnit* valueEditor);

    // NaN without an editor.
    double thresholdSI() const;
    // The found files when the criterion takes part, else none.
    QStringList checkedFiles() const;
    const QStringList& getFiles() const { return files; }
    void setFiles(const QStringList& list);

    QCheckBox* getCheckBox() const { return checkBox; }
    QLabel* getCountLabel() const { return countLabel; }
    SpinBoxWithUnit* getValueEditor() const { return valueEditor; }

    // Bytes of the named files of the runs folder; a missing file counts 0.
    static qint64 runFilesSize(const QStringList& names);
    // Whole megabytes, truncated.
    static qint64 megabytes(qint64 bytes) { return bytes / 1048576; }

signals:
    void signal_setupChanged();

public slots:
    // A changed threshold asks for a new scan.
    void slot_conditionChanged();

private:
    SpinBoxWithUnit* valueEditor = nullptr;
    QCheckBox* checkBox = nullptr;
    QLabel* countLabel = nullptr;
    QStringList files;
};
