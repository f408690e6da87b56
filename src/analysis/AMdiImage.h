#pragma once
// The picture window of an analysis desktop: one image of a list of files at a
// time, scaled to the window, changing to the next at a fixed interval. Takes no
// part in the run data; keeps its list and interval in the desktop file.

#include "analysis/AbstractAMdiWidget.h"

#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStringList>

class QLabel;
class QTimer;

class AMdiImage : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    explicit AMdiImage(AbstractMdi* mdi);

    // A new image widget starts with its configuration dialog.
    void selectItem() override { slot_configureWidget(); }
    void updateContent() override { }
    QStringList displayedChannelKeys() override { return {}; }
    // Children "image" with "src", attribute "swapTime" (ms, 500 at least).
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;
    // The size a widget made from the desktop's menu starts with.
    QSize sizeHint() const override { return QSize(400, 300); }

    const QStringList& getImagePaths() const { return imagePaths; }
    int getCurrentIndex() const { return currentIndex; }
    QLabel* getLabel() const { return label; }
    QTimer* getSwapTimer() const { return swapTimer; }
    QTimer* getRefreshTimer() const { return refreshTimer; }

public slots:
    void slot_swapTick(bool incrementId);
    void slot_configureWidget();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void loadPixmaps();

    // -1 after the list changed: the next showing starts at the first image.
    int currentIndex = 0;
    QStringList imagePaths;
    QList<QPixmap> pictures;
    // Paths already said to be no regular file.
    QSet<QString> toldPaths;
    QLabel* label = nullptr;
    QTimer* swapTimer = nullptr;
    QTimer* refreshTimer = nullptr;
};
