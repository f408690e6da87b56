#pragma once
// An operand bound to a live channel. It keeps the channel's setup key in step
// while bound, and keeps the key when the channel goes away.

#include "channels/AbstractChannelArgument.h"

#include <QPointer>
#include <QString>

class RunChannel;

class ChannelArgument : public AbstractChannelArgument
{
    Q_OBJECT

public:
    explicit ChannelArgument(QObject* parent = nullptr);

    RunChannel* channel = nullptr; // not owned
    QString key;

    // Binds to the channel (registering with it), or to nothing.
    void bindChannel(RunChannel* newChannel);
    // Leaves the bound channel and its list of operands; the key stays.
    void releaseChannel();

    void clearChannel() override;
    void setChannel(RunChannel* newChannel) override;

    bool isNull() const override;
    double getValue() const override;
    // The plain binding is stored as its key ("value").
    void writeDomElement(QDomElement& element) const override;
    void parseDomElement(const QDomElement& element) override;

signals:
    void signal_channelSetupChanged();

protected:
    // Follows the channel's setup without registering with it.
    void connectChannel(RunChannel* newChannel);
    void disconnectChannel();

private slots:
    void slot_channelSetupChanged();
};
