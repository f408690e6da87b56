#pragma once
// One connector pin of a status tile: a 10 × 10 square whose colour shows the pin.

#include <QFrame>

class Pin : public QFrame
{
    Q_OBJECT
public:
    // Kind 0 black, 1 red, 2 white; any other kind sets no colour.
    Pin(QWidget* parent, int kind);

    void setKind(int kind);
    void setColor(const QColor& color);
};
