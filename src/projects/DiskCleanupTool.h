#pragma once
// Finds run files worth deleting by six criteria, shows what each and their
// union would free beside the free disk space, and deletes the union of the
// checked criteria with their run records.

#include <QDialog>
#include <QStringList>

class DiskCleanupOption;
class QLabel;
class QPushButton;

class DiskCleanupTool : public QDialog
{
    Q_OBJECT

public:
    // Runs the dialog modally before returning unless runModally is false (tests).
    explicit DiskCleanupTool(QWidget* parent = nullptr, bool runModally = true);

    // Options in the order of the criteria.
    QList<DiskCleanupOption*> options() const;
    QLabel* getSummaryLabel() const { return summaryLabel; }
    QPushButton* getCleanButton() const { return cleanButton; }
    const QStringList& getFinalFileList() const { return finalFileList; }

public slots:
    void slot_scan();
    void slot_clean();
    void slot_updateFinalFileList();

private:
    DiskCleanupOption* minLengthOption = nullptr;
    DiskCleanupOption* maxLengthOption = nullptr;
    DiskCleanupOption* minRoadSpeedOption = nullptr;
    DiskCleanupOption* minEngineSpeedOption = nullptr;
    DiskCleanupOption* neverAnalyzedOption = nullptr;
    DiskCleanupOption* notInDatabaseOption = nullptr;
    QLabel* summaryLabel = nullptr;
    QStringList finalFileList;
    QPushButton* cleanButton = nullptr;
};
