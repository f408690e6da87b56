#pragma once
// Tab bar of the SETTINGS tab. An application style sheet wraps the tab bar's
// style and then draws and sizes the tabs itself, bypassing CustomWestTabStyle;
// in that case this bar draws the labels and sizes the tabs the same way.

#include <QTabBar>

class CustomWestTabStyle;

class WestTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit WestTabBar(QWidget* parent = nullptr);

    CustomWestTabStyle* westStyle() const { return labelStyle; }
    // Whether a style sheet stands between the bar and its west style.
    bool styleBypassed() const;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    CustomWestTabStyle* labelStyle = nullptr;
};
