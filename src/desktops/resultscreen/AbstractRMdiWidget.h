#pragma once
// Base of the result-screen widgets: a desktop widget bound to at most one live
// channel by its key. It keeps the title and tool tip in step with the
// channel's setup, stores the key in the desktop file, offers the standard
// context menu and declares what the result-screen desktop calls on every
// widget (updateDisplay with a millisecond clock, the resets, the theme).
//
// A key that names no channel yet (a definition file not loaded) is kept and
// written back until a channel, or none, is bound on purpose.

#include "desktops/base/AbstractMdiWidget.h"

#include <QColor>
#include <QList>
#include <QString>

class ChannelArgument;
class ChannelSetup;
class QDomElement;
class QPainter;
class RunChannel;

class AbstractRMdiWidget : public AbstractMdiWidget
{
    Q_OBJECT

public:
    enum MenuFlag {
        MenuSelectChannel = 1,
        MenuConfigureChannel = 2,
        MenuConfigureWidget = 4,
        MenuResetAutorange = 8,
        MenuSelectInputChannel = 16,
        MenuResetIndicators = 32,
    };

    explicit AbstractRMdiWidget(AbstractMdi* mdi);
    ~AbstractRMdiWidget() override;

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void selectItem() override;

    // Binds the widget to the channel, or to none for null. Always call it virtually.
    virtual void setChannel(RunChannel* channel);
    virtual void configureWidget() { }
    virtual void resetAutorange() { }

public slots:
    // Title and tool tip from the bound channel's setup.
    virtual void slot_channelSetupChanged();

public:
    // Takes the channel's current value into the display; nowMs never decreases.
    virtual void updateDisplay(qint64 nowMs) { Q_UNUSED(nowMs); }
    virtual void resetMaxIndicator() { }
    virtual void resetMinIndicator() { }
    virtual void reservedHook1() { }
    virtual void reservedHook2() { }
    virtual void adaptColorsToTheme() { }
    virtual void reservedHook3() { }

    RunChannel* getChannel() const;
    // The bound channel's setup, or null.
    ChannelSetup* channelSetup() const;
    int getMenuFlags() const { return menuFlags; }
    // The key read from the desktop file that named no channel; empty otherwise.
    QString getUnresolvedKey() const { return unresolvedKey; }

    // Integer setup keys: base-10 text; a present but unreadable value reads 0.
    static int readIntKey(const QDomElement& setup, const QString& key, int missingDefault);
    // Colour keys: an unreadable or missing colour leaves `color` as it is.
    static void readColorKey(const QDomElement& setup, const QString& key, QColor& color);

    // Presses, moves and releases on the inner controls drag and resize the widget.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_standardMdiContextMenu(const QPoint& pos);

protected:
    // Stores the menu entries and connects the custom context menu. Once, in the constructor.
    void enableStandardContextMenu(int flags);
    // A modal "Select Item" list of the channels; true and the chosen channel
    // (possibly null) when accepted.
    bool chooseChannel(const QList<RunChannel*>& offered, RunChannel** chosen);
    // selectItem over the visible input channels, for the input widgets.
    void selectInputItem();
    static QList<RunChannel*> visibleInputChannels();
    // An inner control whose mouse the widget handles too (drag, resize);
    // it takes mouse tracking and the widget's event filter.
    void addMouseControl(QWidget* control);

    // The state of the bound channel: a warning or an active alarm.
    bool channelWarnsOrAlarms() const;
    // The one-pixel frame in the theme's text colour.
    void paintFrame(QPainter& painter) const;
    // The 6-pixel state border 3 px inside the edges; with `wash` also the
    // state colour at alpha 0.2 over the same rectangle.
    void paintStateBorder(QPainter& painter, bool wash) const;

    ChannelArgument* channelArgument = nullptr;
    int menuFlags = 0;

private:
    QString unresolvedKey;
    QList<QObject*> mouseControls;
};
