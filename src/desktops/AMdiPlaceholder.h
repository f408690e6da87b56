#pragma once
// Stands for an analysis widget whose class is not built yet: it shows the
// type's name and writes the setup it was given back unchanged (with its
// current print id), so a desktop file keeps the widget.

#include "analysis/AbstractAMdiWidget.h"

#include <QDomDocument>

class QLabel;

class AMdiPlaceholder : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    AMdiPlaceholder(AbstractMdi* mdi, int type);

    void updateContent() override { }
    QStringList displayedChannelKeys() override { return {}; }
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;
    QSize sizeHint() const override { return QSize(400, 300); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A copy of the setup element given to loadWidgetSetup, without "printId".
    QDomDocument kept;
    QLabel* label = nullptr;
};
