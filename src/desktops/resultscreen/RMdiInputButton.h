#pragma once
// A push button that switches an input channel between 0 and 1, or sends it
// a pulse of 1 for a second. It shows the channel's value (checked and in the
// OK colour while not 0), so two widgets on one channel stay in step. Only
// input channels are written; another channel is shown, never set.

#include "desktops/resultscreen/AbstractRMdiWidget.h"

class QCheckBox;
class QDialog;
class QPushButton;

class RMdiInputButton : public AbstractRMdiWidget
{
    Q_OBJECT

public:
    explicit RMdiInputButton(AbstractMdi* mdi);

    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;
    void selectItem() override;
    void setChannel(RunChannel* channel) override;
    void configureWidget() override;

    QPushButton* button() const { return pushButton; }
    bool isPulse() const;
    QDialog* configurationDialog() const { return dialog; }

public slots:
    void slot_channelSetupChanged() override;
    void slot_buttonClicked();
    void slot_valueChanged(double value);

private:
    QPushButton* pushButton = nullptr;
    QDialog* dialog = nullptr;
    QCheckBox* pulseBox = nullptr;
    // The colour is set only when the checked state changes.
    int shownState = -1;
};
