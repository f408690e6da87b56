#pragma once
// A picture, or a slideshow of pictures from files, scaled to the widget and
// changed at a set interval. Bound to no channel.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QLabel;

class RMdiImage : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultSwapMs = 2000;
    // Below the dialog's 0.5 s the swap timer would spin the event loop.
    static constexpr int MinimumSwapMs = 500;

    explicit RMdiImage(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void selectItem() override;
    void configureWidget() override;

    // Rebuilds the pictures from the paths, one per path (null when unreadable).
    void reloadImages();
    void setImagePaths(const QStringList& paths);
    void setSwapInterval(int ms);

    QStringList getImagePaths() const { return imagePaths; }
    int currentIndex() const { return index; }
    QLabel* pictureLabel() const { return label; }
    QTimer* swapTimer() { return &swap; }
    QTimer* resizeTimer() { return &resizeDelay; }

public slots:
    // The next picture (true), or the current one again at the present size.
    void slot_swapTick(bool incrementId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int index = 0;
    QStringList imagePaths;
    QList<QPixmap> pictures;
    // Paths already said to be no regular file.
    QSet<QString> toldPaths;
    QTimer swap;
    QTimer resizeDelay;
    QLabel* label = nullptr;
};
