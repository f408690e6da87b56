#pragma once
// One operand of a user function (or a channel's alarm gate): nothing, a
// constant, a live channel or a field of the project information. Read live, or
// sample by sample over a recorded run after prepareForRun.

#include "functions/ChannelArgument.h"
#include "lib/Quantity.h"

#include <QString>

class QDomElement;
class RunData;
class Unit;
class VectorChannel;

enum ArgumentType {
    ArgumentNull = 0,
    ArgumentConstant = 1,
    ArgumentChannel = 2,
    ArgumentProjectInfo = 3
};

class Argument : public ChannelArgument
{
    Q_OBJECT

public:
    explicit Argument(QObject* parent = nullptr);
    // A parentless operand with the other's content.
    Argument(const Argument& other);
    Argument& operator=(const Argument& other);

    int type = ArgumentNull;
    double value = 0.0;                  // constant, SI
    VectorChannel* runChannel = nullptr; // set by prepareForRun; not owned
    int projectField = -1;
    double runProjectValue = 0.0; // set by prepareForRun
    QString channelKey;           // read from XML, waiting for a live channel
    int quantity = QuantityUnitless;
    const Unit* unit = nullptr; // display unit of a constant

    void set(const Argument* other);
    void assign(const AbstractArgument& other) override;

    void setNull(bool emitUpdate);
    void setConstant(double valueSI, bool emitUpdate);
    void setChannelSource(RunChannel* newChannel, bool emitUpdate);
    void setProjectInfo(int field, bool emitUpdate);
    void setRunChannel(VectorChannel* channel);

    void clearChannel() override;
    void setChannel(RunChannel* newChannel) override;

    // Binds a channel operand to the live channel of channelKey. A key that names
    // no channel is kept, so the reference survives a save and binds later.
    Q_INVOKABLE void setChannelByKey();
    // "type:source", e.g. "constant:0.5" or "channel:rpm".
    void setFromTypeKeyAndSourceString(const QString& text);
    void prepareForRun(RunData* run);

    bool isNull() const override;
    double getValue() const override;
    void getTimestampedValue(double& valueOut, qint64& timestampMs) const;
    // Sample i of the prepared run.
    double getValueS(int i) const;

    QString getTypeKey() const;
    QString getSourceString() const;
    QString getDisplaySourceString() const;
    QString getDescription() const;

    void writeDomElement(QDomElement& element) const override;
    // Reads into a freshly made operand; emits nothing.
    void parseDomElement(const QDomElement& element) override;

signals:
    void signal_updateWidget();

private:
    void becomeNull();
    void announce(bool emitUpdate);
};
