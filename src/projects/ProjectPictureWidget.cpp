/*
 * Shows and changes the one picture file that belongs to the selected project. Selecting a project
 * reads its file into memory as the undo copy; the buttons and the drop handler then work on that
 * project until the next selection. Each change goes to the disk first and the label is then
 * redrawn from the file. Loading and dropping share one path, which decodes the image and writes
 * it again as JPEG.
 */
#include "projects/ProjectPictureWidget.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "lib/Tools.h"
#include "widgets/buttons/ImageLabel.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

ProjectPictureWidget::ProjectPictureWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    clearButton = new QPushButton(tr("Clear"), this);
    loadButton = new QPushButton(tr("Load from file"), this);
    undoButton = new QPushButton(tr("Undo"), this);
    buttons->addWidget(clearButton);
    buttons->addWidget(loadButton);
    buttons->addWidget(undoButton);
    layout->addLayout(buttons);
    imageLabel = new ImageLabel(this);
    imageLabel->setText(tr("Picture"));
    layout->addWidget(imageLabel, 1);

    connect(clearButton, &QPushButton::clicked, this, &ProjectPictureWidget::slot_clear);
    connect(loadButton, &QPushButton::clicked, this, &ProjectPictureWidget::slot_loadFromFile);
    connect(undoButton, &QPushButton::clicked, this, &ProjectPictureWidget::slot_undo);
    connect(imageLabel, &ImageLabel::signal_fileDropped, this, &ProjectPictureWidget::slot_pictureDropped);
}

QString ProjectPictureWidget::picturePathFor(int id)
{
    if (id < 0)
        return QString();
    // Only the database id names the file.
    return MySettings::instance().mediaDir.absoluteFilePath(QStringLiteral("%1.jpg").arg(id));
}

QString ProjectPictureWidget::picturePath() const
{
    return picturePathFor(projectId);
}

// Reads the file again instead of showing the image just handed in, so after a failed save the
// label still shows what is really stored.
void ProjectPictureWidget::refresh()
{
    if (projectId < 0) {
        imageLabel->clearImage(tr("No project selected"));
    } else if (QFile::exists(picturePath())) {
        const QImage image(picturePath());
        if (!image.isNull())
            imageLabel->setImage(image);
        else // never leave another project's picture on screen
            imageLabel->clearImage(tr("Project picture not set"));
    } else {
        imageLabel->clearImage(tr("Project picture not set"));
    }
    undoButton->setEnabled(true);
}

void ProjectPictureWidget::setProjectId(int id)
{
    projectId = id;
    clearButton->setEnabled(id >= 0);
    loadButton->setEnabled(id >= 0);
    // Has to be read before a change overwrites the file. A null image stands for a project
    // without a picture.
    undoImage = id >= 0 && QFile::exists(picturePath()) ? QImage(picturePath()) : QImage();
    refresh();
    // Must follow refresh(), which enables the button on the assumption that something was
    // changed.
    undoButton->setEnabled(false);
}

// QSaveFile replaces the target only in commit(). If opening or encoding fails, the chain stops
// before that and the previous picture stays intact.
bool ProjectPictureWidget::savePicture(const QImage& image)
{
    const QString path = picturePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG") || !file.commit()) {
        qDebug().noquote() << Q_FUNC_INFO << "cannot write" << path << file.errorString();
        showError(tr("Cannot save the project picture %1:\n%2").arg(path, file.errorString()), this);
        return false;
    }
    return true;
}

void ProjectPictureWidget::removePicture()
{
    const QString path = picturePath();
    if (QFile::exists(path) && !QFile::remove(path)) {
        qDebug().noquote() << Q_FUNC_INFO << "cannot delete" << path;
        showError(tr("Cannot delete the project picture %1").arg(path), this);
    }
}

void ProjectPictureWidget::setPictureFromFile(const QString& path)
{
    if (projectId < 0 || path.isEmpty() || !QFile::exists(path))
        return;
    // Decoded before anything is written, so dropping a file that is not an image leaves the
    // current picture alone.
    const QImage image(path);
    if (image.isNull())
        return;
    savePicture(image);
    refresh();
}

void ProjectPictureWidget::slot_loadFromFile()
{
    const QString path = pathSaver.getOpenFileName(PathSaver::OpenImage, tr("Select project picture"));
    if (!path.isEmpty())
        setPictureFromFile(path);
}

void ProjectPictureWidget::slot_pictureDropped(QString filepath)
{
    setPictureFromFile(filepath);
}

void ProjectPictureWidget::slot_clear()
{
    if (projectId < 0)
        return;
    removePicture();
    refresh();
}

void ProjectPictureWidget::slot_undo()
{
    if (projectId < 0)
        return;
    // Goes back to the state at selection, not one step: after three loads, one undo restores the
    // picture from before the first. The copy is kept, so undo works again after further changes.
    if (undoImage.isNull())
        removePicture();
    else
        savePicture(undoImage);
    refresh();
}
