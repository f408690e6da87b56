#pragma once
// The pins of one connector side by side, in the order added.

#include <QList>
#include <QWidget>

class Pin;
class QHBoxLayout;

class Pins : public QWidget
{
    Q_OBJECT
public:
    explicit Pins(QWidget* parent = nullptr);

    Pin* addPin(int kind);
    // Ignored for an index without a pin.
    void setPinColor(int index, const QColor& color);
    int count() const { return int(pins.size()); }
    Pin* pin(int index) const { return pins.value(index); }

private:
    QHBoxLayout* layout = nullptr;
    QList<Pin*> pins;
};
