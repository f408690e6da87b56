/*
 * Builds a page of maintenance buttons for the run database. The constructor leaves the page
 * empty; init() lays out a backup warning and the buttons and wires their clicks. Four buttons go
 * straight to slots of the run model and the fifth opens the clean-up dialog, so no maintenance
 * work is done in this class.
 */
#include "projects/DatabaseTools.h"

#include "projects/DiskCleanupTool.h"
#include "projects/RunListModel.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseTools::DatabaseTools(QWidget* parent)
    : QWidget(parent)
{ }

void DatabaseTools::init(RunListModel* model)
{
    // The layout set below marks the page as built. A second call returns here, so the buttons are
    // not made twice and the model of the first call stays connected.
    if (layout())
        return;
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Before using these tools, make a backup copy of all your files in") + QLatin1Char(' ')
                                 + QDir::homePath() + QStringLiteral("/.varnix"),
                             this);
    label->setWordWrap(true);
    box->addWidget(label);

    const auto addButton = [this, box](const QString& text, const QString& name) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        box->addWidget(button);
        return button;
    };
    QPushButton* removeEntries
        = addButton(tr("Remove run entries with missing data files"), QStringLiteral("pushButton_removeEntries"));
    QPushButton* removeFiles
        = addButton(tr("Remove run data files without database entries"), QStringLiteral("pushButton_removeFiles"));
    QPushButton* repack = addButton(tr("Repack run data files for less disk usage and faster access"),
                                    QStringLiteral("pushButton_repack"));
    QPushButton* recalculate = addButton(tr("Recalculate all runs data"), QStringLiteral("pushButton_recalculate"));
    QPushButton* cleanup = addButton(tr("Disk cleanup tool"), QStringLiteral("pushButton_diskCleanup"));
    box->addStretch();

    // Without a model these four buttons are still shown but do nothing when clicked; the clean-up
    // button is connected either way.
    if (model) {
        connect(removeEntries, &QPushButton::clicked, model, &RunListModel::slot_removeEntriesWithoutFiles);
        connect(removeFiles, &QPushButton::clicked, model, &RunListModel::slot_removeFilesWithoutEntries);
        connect(repack, &QPushButton::clicked, model, &RunListModel::slot_repackRunDataFiles);
        connect(recalculate, &QPushButton::clicked, model, &RunListModel::slot_recalculateAllRunsData);
    }
    // The clean-up dialog runs modally over this page.
    connect(cleanup, &QPushButton::clicked, this, [this]() { DiskCleanupTool tool(this); });
}
