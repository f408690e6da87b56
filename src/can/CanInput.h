#pragma once
// A channel whose value is one signal cut out of CAN frames: which frames carry
// it (bus, identifier, mask, optional multiplexer value), where its bits lie in
// the 64-bit payload word, how the raw number scales into SI, and what a
// timeout sets. Kept in a CanInputsModel row and stored as "canInput".

#include "channels/RunChannel.h"
#include "lib/can/Endianness.h"

#include <QString>

class Unit;

class CanInput : public RunChannel
{
    Q_OBJECT
public:
    CanInput();
    CanInput(const CanInput& other);
    ~CanInput() override;

    // Every definition field, the setup and the lock; not the value, time or live flag.
    void copy(const CanInput& other);

    QString name() const override;
    void setName(const QString& name) override;
    void parseDomElement(const QDomElement& element) override;
    void parseDomElement(const QDomElement& element, bool analysisMode) override;
    void writeDomElement(QDomElement& element) const override;
    QDialog* editorDialog() override;

    // (channelId << 31) | (canId & 0x1FFFFFFF).
    quint32 frameKey() const;
    // The frame's identifier word belongs to this input.
    bool matches(quint32 canChannelAndId) const { return (canChannelAndId & (canMask | 0xE0000000u)) == frameKey(); }
    // SI value of the signal in one payload word; ok false (and NaN) for another
    // multiplexer value or a bit layout that cannot be decoded.
    double extractValue(quint64 data, bool& ok) const;
    // The ok of extractValue, without decoding the value.
    bool carriesSignal(quint64 data) const;
    // False when a width lies outside 1..64 (or is not that of the floating-point
    // type), a position is negative or the multiplexer starts beyond the payload:
    // such an input never decodes.
    bool hasValidLayout() const;
    void processFrame(quint64 data, qint64 timestamp);
    void checkTimeout(qint64 now);

    // Decimals that show every step of the decoded value, 0 to 10: those its
    // scale (multiplier / divider, at most three significant digits of it) and
    // its offset need; 0.01 gives 2, 0.5 gives 1, 0.0843 gives 4, a whole scale 0.
    // A floating-point field has no step: three decimals of its own, scaled.
    int scaleDecimals() const;

    QString idDescription() const;
    QString timeoutDescription() const;

    bool isLive() const { return available; }

    // Offsets read from files are kept within this, far beyond any frame, so the
    // bit arithmetic on them cannot overflow; such an input still does not decode.
    static constexpr int MaxStoredOffset = 1 << 16;

    int channelId = 0;
    quint32 canMask = 0xFFFFFFFFu;
    qint32 canId = 0;
    bool compoundMessage = false;
    int compoundId = 0;
    int compoundIdBitOffset = 56;
    int compoundIdBitCount = 8;
    // Byte order the multiplexer field is read in, which may differ from the
    // signal's; -1 reads it in the signal's order, as inputs stored without
    // "compoundIdEndianness" always did.
    int compoundIdEndianness = -1;
    int bitCount = 8;
    int byteOffset = 0;
    int bitOffset = 0;
    int endianness = EndiannessMotorola;
    int isSigned = SignednessUnsigned;
    // CanValueType; a float field is 32 bits long, a double one 64 (else it never
    // decodes). Its sign is its own: isSigned does not apply.
    int valueType = CanValueInteger;
    double multiplier = 1.0;
    double divider = 1.0;
    double offset = 0.0;
    const Unit* inputUnit = nullptr; // never null after construction
    bool timeoutEnable = false;
    double timeoutTime = 1.0;
    double timeoutValue = 0.0;
    int vehicleParamId = -1;
};
