#pragma once
// The picture of the shown project: "<id>.jpg" in the media folder, set from a
// file (dialog or drop), cleared, or put back as it was when the project was
// selected.

#include <QImage>
#include <QWidget>

class ImageLabel;
class QPushButton;

class ProjectPictureWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectPictureWidget(QWidget* parent = nullptr);

    void setProjectId(int id);
    int getProjectId() const { return projectId; }
    // The picture file of a project; empty for a negative id.
    static QString picturePathFor(int id);

    ImageLabel* getImageLabel() const { return imageLabel; }
    QPushButton* getClearButton() const { return clearButton; }
    QPushButton* getLoadButton() const { return loadButton; }
    QPushButton* getUndoButton() const { return undoButton; }

public slots:
    void slot_clear();
    void slot_loadFromFile();
    void slot_undo();
    void slot_pictureDropped(QString filepath);

private:
    QString picturePath() const;
    void refresh();
    void setPictureFromFile(const QString& path);
    bool savePicture(const QImage& image);
    void removePicture();

    ImageLabel* imageLabel = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* undoButton = nullptr;
    QImage undoImage;
    int projectId = -1;
};
