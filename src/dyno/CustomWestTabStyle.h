#pragma once
// Tabs on the west side with horizontal labels: the icon where a top tab has it,
// the text left-aligned after it.

#include <QProxyStyle>

class CustomWestTabStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};
