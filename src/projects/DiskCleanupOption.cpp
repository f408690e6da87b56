/*
 * Shows one clean-up criterion as a check box, an optional threshold editor and a count label, and
 * holds the file names of its last scan. A changed threshold discards those names, while toggling
 * the check box keeps them; both emit signal_setupChanged so that the owner can rebuild its union.
 */
#include "projects/DiskCleanupOption.h"

#include "app/MySettings.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <limits>

DiskCleanupOption::DiskCleanupOption(QWidget* parent, const QString& title, const QString& checkBoxText,
                                     SpinBoxWithUnit* valueEditor)
    : QGroupBox(title, parent)
    , valueEditor(valueEditor)
{
    auto* form = new QFormLayout(this);
    checkBox = new QCheckBox(checkBoxText, this);
    if (valueEditor) {
        valueEditor->setParent(this);
        form->addRow(checkBox, valueEditor);
        connect(valueEditor, &SpinBoxWithUnit::signal_valueChangedSI, this, &DiskCleanupOption::slot_conditionChanged);
    } else {
        form->addRow(checkBox);
    }
    connect(checkBox, &QCheckBox::stateChanged, this, &DiskCleanupOption::signal_setupChanged);
    countLabel = new QLabel(this);
    slot_conditionChanged();
    form->addRow(countLabel);
}

double DiskCleanupOption::thresholdSI() const
{
    return valueEditor ? valueEditor->getValueSI() : std::numeric_limits<double>::quiet_NaN();
}

QStringList DiskCleanupOption::checkedFiles() const
{
    return checkBox->isChecked() ? files : QStringList();
}

void DiskCleanupOption::setFiles(const QStringList& list)
{
    // Emits nothing: the caller fills its options first and then rebuilds its union once.
    files = list;
    countLabel->setText(tr("File count: ") + QString::number(files.size()) + QStringLiteral(" ( ")
                        + QString::number(megabytes(runFilesSize(files))) + QStringLiteral(" MB )"));
}

void DiskCleanupOption::slot_conditionChanged()
{
    files.clear();
    countLabel->setText(tr("File count: ") + QStringLiteral("??") + QStringLiteral(" ( ?? MB )"));
    emit signal_setupChanged();
}

qint64 DiskCleanupOption::runFilesSize(const QStringList& names)
{
    const QDir& runsDir = MySettings::instance().runsDir;
    qint64 total = 0;
    for (const QString& name : names) {
        // absoluteFilePath leaves a name that is already absolute as it is, so such a file is
        // measured where it lies.
        const QFileInfo info(runsDir.absoluteFilePath(name));
        if (info.isFile())
            total += info.size();
    }
    return total;
}
