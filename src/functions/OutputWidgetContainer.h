#pragma once
// One tile per low-side output and per relay output of the connected
// controller, stacked; sizes the tiles' icons to the height it gets.

#include <QFrame>
#include <QList>
#include <QMap>

class OutputWidget;

class OutputWidgetContainer : public QFrame
{
    Q_OBJECT
public:
    explicit OutputWidgetContainer(QWidget* parent = nullptr);

    // Low-side tiles first (keys F1 on), then relays (keys F5 on), from the global device profile.
    void createTiles();
    // A function key's press or release for its tile; a hidden tile ignores it.
    void handleFunctionKey(int key, bool pressed);
    // Every tile's colours adapted, after the theme changed.
    void applyTileColors();

    int twoLineState = -1;
    QMap<int, OutputWidget*> functionKeyMap;
    QList<OutputWidget*> tiles;
    QList<OutputWidget*> relayTiles;
    QList<OutputWidget*> lowSideTiles;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
