#pragma once
// An operand that binds to a live channel. The user-function operand derives
// from it, so a channel can release and rebind the operands that use it
// without knowing their class.

#include "channels/AbstractArgument.h"

class RunChannel;

class AbstractChannelArgument : public AbstractArgument
{
    Q_OBJECT
public:
    explicit AbstractChannelArgument(QObject* parent = nullptr)
        : AbstractArgument(parent)
    { }

    // Lets go of the bound channel (the channel is being removed).
    virtual void clearChannel() = 0;
    // Binds to channel again (a removal was undone).
    virtual void setChannel(RunChannel* channel) = 0;
};
