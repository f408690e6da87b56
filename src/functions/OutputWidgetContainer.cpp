/*
 * Builds the output tiles from the device profile and keeps them fitted to the available height.
 * createTiles() files each tile in the common list, in the list of its kind and in the function
 * key map; resizing, key input and recolouring then only walk or look up these collections.
 */
#include "functions/OutputWidgetContainer.h"

#include "channels/DeviceProfile.h"
#include "functions/OutputWidget.h"

#include <QResizeEvent>
#include <QVBoxLayout>

OutputWidgetContainer::OutputWidgetContainer(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
}

void OutputWidgetContainer::createTiles()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < deviceProfile.lowSideOutputs; ++i) {
        auto* tile = new OutputWidget(this, OutputWidget::LowSideKind, i, tr("User label"));
        layout->addWidget(tile);
        tiles.append(tile);
        lowSideTiles.append(tile);
        functionKeyMap.insert(Qt::Key_F1 + i, tile);
    }
    const QStringList relayLabels{QStringLiteral("Ignition"), QStringLiteral("Starter"), QStringLiteral("FAN1"),
                                  QStringLiteral("FAN2")};
    for (int i = 0; i < deviceProfile.relayOutputs; ++i) {
        // Relays past the fourth get the low-side default.
        auto* tile = new OutputWidget(this, OutputWidget::RelayKind, i, relayLabels.value(i, tr("User label")));
        layout->addWidget(tile);
        tiles.append(tile);
        relayTiles.append(tile);
        functionKeyMap.insert(Qt::Key_F5 + i, tile);
    }
    setLayout(layout);
}

void OutputWidgetContainer::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int height = event->size().height();
    if (tiles.isEmpty()) {
        twoLineState = height > 50 ? 1 : 0;
        return;
    }
    // Only shown tiles share the height, but hidden ones get the same icon size and line mode.
    // qMax keeps the divisor at 1 when no tile is shown.
    int inUse = 0;
    for (OutputWidget* tile : tiles)
        inUse += tile->isShown() ? 1 : 0;
    const int share = height / qMax(inUse, 1);
    // With 160 pixels and 4 shown tiles the share is 40, giving icons of 26 and one line; with 300
    // pixels it is 75, giving icons capped at 60 and two lines.
    const int iconSize = qBound(0, share - 14, 60);
    for (OutputWidget* tile : tiles)
        tile->setIconSize(iconSize);
    const int twoLines = share > 50 ? 1 : 0;
    if (twoLines != twoLineState) {
        for (OutputWidget* tile : tiles)
            tile->setMultiLine(twoLines == 1);
        twoLineState = twoLines;
    }
}

void OutputWidgetContainer::handleFunctionKey(int key, bool pressed)
{
    // value() gives null for a key without a tile, so such keys are ignored.
    OutputWidget* tile = functionKeyMap.value(key);
    if (tile && !tile->isHidden())
        tile->manualInput(pressed);
}

void OutputWidgetContainer::applyTileColors()
{
    for (OutputWidget* tile : tiles)
        tile->applyButtonColors();
}
