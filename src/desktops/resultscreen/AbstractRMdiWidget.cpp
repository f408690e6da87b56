/*
 * Binds a desktop widget to a channel and lets the user change that binding. Loading, the
 * selection dialogs and the context menu all go through the virtual setChannel, so a subclass can
 * reset its own state there. Title and tool tip are renewed in slot_channelSetupChanged, when the
 * ChannelArgument signals a change, and that slot also asks for a save. Mouse events on registered
 * inner controls are passed to the handlers of the base.
 */
#include "desktops/resultscreen/AbstractRMdiWidget.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "functions/ChannelArgument.h"
#include "lib/ui/AppColors.h"
#include "tables/ChannelSetupDialog.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/MyMenu.h"

#include <QAction>
#include <QDomElement>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

AbstractRMdiWidget::AbstractRMdiWidget(AbstractMdi* mdi)
    : AbstractMdiWidget(mdi)
{
    channelArgument = new ChannelArgument(this);
    // Through the pointer to the virtual slot, so a subclass's override runs.
    connect(channelArgument, &ChannelArgument::signal_channelSetupChanged, this,
            &AbstractRMdiWidget::slot_channelSetupChanged);
    connect(channelArgument, &AbstractArgument::signal_argumentChanged, this,
            &AbstractMdiWidget::signal_requestSetupSave);
    // A virtual call in a constructor stops at this class, so this gives the title its first text
    // without running a subclass's override.
    slot_channelSetupChanged();

    // Needed for customContextMenuRequested to be emitted at all; enableStandardContextMenu
    // connects to it.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt no longer erases the background before a repaint, so a subclass has to fill its whole
    // area in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TranslucentBackground);
    titleText.setTextFormat(Qt::PlainText);
    titleText.setPerformanceHint(QStaticText::AggressiveCaching);
}

AbstractRMdiWidget::~AbstractRMdiWidget()
{
    // The argument goes with the children; nothing may call back into a
    // subclass that is already gone.
    disconnect(channelArgument, nullptr, this, nullptr);
}

RunChannel* AbstractRMdiWidget::getChannel() const
{
    return channelArgument ? channelArgument->channel : nullptr;
}

ChannelSetup* AbstractRMdiWidget::channelSetup() const
{
    RunChannel* channel = getChannel();
    return channel ? channel->setup : nullptr;
}

// Removes every connection from the old channel to this widget, even when the same channel is
// bound again, so a subclass connects to its channel after this call. Binding null on purpose also
// drops the kept key from the next save.
void AbstractRMdiWidget::setChannel(RunChannel* channel)
{
    if (RunChannel* old = getChannel())
        disconnect(old, nullptr, this, nullptr);
    unresolvedKey.clear();
    channelArgument->bindChannel(channel);
}

void AbstractRMdiWidget::slot_channelSetupChanged()
{
    if (const ChannelSetup* setup = channelSetup()) {
        titleText.setText(setup->getDisplayName());
        QString tip = setup->key;
        if (!setup->comment.isEmpty())
            tip += QLatin1Char('\n') + setup->comment;
        setToolTip(tip);
    } else {
        titleText.setText(QStringLiteral("-"));
        setToolTip(QString());
    }
    update();
    emit signal_requestSetupSave();
}

void AbstractRMdiWidget::loadSetup(const QDomElement& setup)
{
    const QString key = setup.attribute(QStringLiteral("variableKey"));
    RunChannel* channel = key.isEmpty() ? nullptr : channels.getChannelByKey(key);
    // setChannel clears the kept key, so it is stored only afterwards. A file naming "abc" while
    // no such channel exists leaves the widget unbound, and saveSetup writes "abc" again.
    setChannel(channel);
    if (!channel)
        unresolvedKey = key;
}

// With neither a channel nor a kept key the attribute is left out, which loadSetup reads as an
// empty key and so as no channel.
void AbstractRMdiWidget::saveSetup(QDomElement& setup)
{
    if (const ChannelSetup* channelSetup_ = channelSetup())
        setup.setAttribute(QStringLiteral("variableKey"), channelSetup_->key);
    else if (!unresolvedKey.isEmpty())
        setup.setAttribute(QStringLiteral("variableKey"), unresolvedKey);
}

// Acceptance and choice are separate results: true with null means that no channel was picked on
// purpose, false that the dialog was cancelled. selectItem closes the widget on false, while the
// context menu keeps the old binding.
bool AbstractRMdiWidget::chooseChannel(const QList<RunChannel*>& offered, RunChannel** chosen)
{
    QPointer<AbstractRMdiWidget> self(this);
    SelectionDialog dialog(this, tr("Select Item"));
    dialog.setChannelIds(offered);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!self)
        return false;
    *chosen = accepted ? dialog.selectedChannelId() : nullptr;
    return accepted;
}

QList<RunChannel*> AbstractRMdiWidget::visibleInputChannels()
{
    QList<RunChannel*> list;
    for (InputChannel* channel : InputChannelsModel::programWide()->visibleChannels())
        list.append(channel);
    return list;
}

void AbstractRMdiWidget::selectItem()
{
    RunChannel* chosen = nullptr;
    if (chooseChannel(channels.getVisibleChannels(), &chosen))
        setChannel(chosen);
    else
        slot_closeMdiWidget();
}

void AbstractRMdiWidget::selectInputItem()
{
    RunChannel* chosen = nullptr;
    if (chooseChannel(visibleInputChannels(), &chosen))
        setChannel(chosen);
    else
        slot_closeMdiWidget();
}

// A further call replaces the flags but adds no second connection, so one click still opens one
// menu.
void AbstractRMdiWidget::enableStandardContextMenu(int flags)
{
    menuFlags = flags;
    connect(this, &QWidget::customContextMenuRequested, this, &AbstractRMdiWidget::slot_standardMdiContextMenu,
            Qt::UniqueConnection);
}

void AbstractRMdiWidget::slot_standardMdiContextMenu(const QPoint& pos)
{
    const QPoint globalPos = mapToGlobal(pos);
    if (isSelected()) {
        showSelectionContextMenu(globalPos);
        return;
    }
    const ChannelSetup* setup = channelSetup();
    MyMenu menu(this);
    // Entries left out stay null and cannot match below, because a null choice returns before the
    // comparisons. Flags of 15, for example, leave out the input list and both indicator resets.
    QAction* selectAll = nullptr;
    QAction* selectInput = nullptr;
    QAction* configureChannel = nullptr;
    QAction* configure = nullptr;
    QAction* resetRange = nullptr;
    QAction* resetMax = nullptr;
    QAction* resetMin = nullptr;
    if (menuFlags & MenuSelectChannel)
        selectAll = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Select channel"));
    if (menuFlags & MenuSelectInputChannel)
        selectInput = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Select channel"));
    if (setup && (menuFlags & MenuConfigureChannel))
        configureChannel
            = menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-desktop")), tr("Configure channel"));
    menu.addSeparator();
    if (menuFlags & MenuConfigureWidget)
        configure = menu.addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), tr("Configure widget"));
    if ((menuFlags & MenuResetAutorange) && setup && (setup->autorangeMin || setup->autorangeMax))
        resetRange = menu.addAction(QIcon::fromTheme(QStringLiteral("zoom-fit-best")), tr("Reset autorange"));
    if (menuFlags & MenuResetIndicators) {
        resetMax = menu.addAction(QIcon::fromTheme(QStringLiteral("zoom-fit-best")), tr("Reset max indicator"));
        resetMin = menu.addAction(QIcon::fromTheme(QStringLiteral("zoom-fit-best")), tr("Reset min indicator"));
    }
    menu.addSeparator();
    menu.addAction(copyAction());
    menu.addSeparator();
    menu.addAction(closeAction());

    QPointer<AbstractRMdiWidget> self(this);
    QAction* chosen = menu.exec(globalPos);
    if (!self || !chosen)
        return;
    if (chosen == selectAll || chosen == selectInput) {
        RunChannel* channel = nullptr;
        if (chooseChannel(chosen == selectAll ? channels.getVisibleChannels() : visibleInputChannels(), &channel))
            setChannel(channel);
    } else if (chosen == configureChannel) {
        // Fetched again rather than taken from setup, because the channel may have changed while
        // the menu was open.
        if (ChannelSetup* current = channelSetup()) {
            ChannelSetupDialog dialog(current, this, true, false);
            dialog.exec();
        }
    } else if (chosen == configure) {
        configureWidget();
    } else if (chosen == resetRange) {
        resetAutorange();
    } else if (chosen == resetMax) {
        resetMaxIndicator();
    } else if (chosen == resetMin) {
        resetMinIndicator();
    }
    // Copy and close ran through their own actions.
}

// The default stands only for a missing key: with a default of 5, no attribute gives 5 but "7x"
// gives 0.
int AbstractRMdiWidget::readIntKey(const QDomElement& setup, const QString& key, int missingDefault)
{
    if (!setup.hasAttribute(key))
        return missingDefault;
    bool ok = false;
    const int value = setup.attribute(key).toInt(&ok, 10);
    return ok ? value : 0;
}

void AbstractRMdiWidget::readColorKey(const QDomElement& setup, const QString& key, QColor& color)
{
    if (!setup.hasAttribute(key))
        return;
    const QColor read = QColor::fromString(setup.attribute(key));
    if (read.isValid())
        color = read;
}

bool AbstractRMdiWidget::channelWarnsOrAlarms() const
{
    const RunChannel* channel = getChannel();
    if (!channel)
        return false;
    const RunChannel::AlarmState_t state = channel->alarmState();
    return state.warningHigh || state.warningLow || state.alarmRaised;
}

void AbstractRMdiWidget::paintFrame(QPainter& painter) const
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::windowTextColor, 1));
    // An outline one pixel wide ends one pixel beyond the given size: for a width of 100, size 99
    // covers columns 0 to 99.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.restore();
}

void AbstractRMdiWidget::paintStateBorder(QPainter& painter, bool wash) const
{
    const RunChannel* channel = getChannel();
    if (!channel)
        return;
    const QColor state = channel->getStateColor();
    // The 6-pixel pen reaches 3 pixels to each side of its line. At a width of 100 the lines run
    // at 3 and 97, so the border fills columns 0 to 5 and 94 to 99.
    const QRect inner(QPoint(3, 3), QPoint(width() - 4, height() - 4));
    painter.save();
    QPen pen(state, 6);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inner);
    if (wash) {
        QColor fill = state;
        fill.setAlphaF(0.2);
        painter.fillRect(inner, fill);
    }
    painter.restore();
}

void AbstractRMdiWidget::addMouseControl(QWidget* control)
{
    // Without tracking, Qt sends moves only while a button is held, and handleMouseMove would miss
    // plain hovering.
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // Children of the widget: they live as long as it does.
    mouseControls.append(control);
}

bool AbstractRMdiWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Events of the widget itself and of unregistered objects go to the base's filter. True from a
    // handler keeps the event from the control.
    if (watched != this && mouseControls.contains(watched)) {
        // Only a mouse event may be taken as one.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return handleMousePress(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return handleMouseMove(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // Releases of other buttons stay with the control, though their presses still reach
            // handleMousePress.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && handleMouseRelease(watched, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }
    return AbstractMdiWidget::eventFilter(watched, event);
}
