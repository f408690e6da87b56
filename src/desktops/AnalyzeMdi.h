#pragma once
// The desktop of the ANALYZE tab: its widgets are the analysis widgets, each
// bound to the loaded runs when created and numbered by a print id, per type,
// across every analysis desktop of its desktop manager. Its file lives in the
// data folder "desktops_analyze"; the free area shows the background picture
// (fixed at the viewport's top-left) and otherwise the window colour.

#include "desktops/base/AbstractMdi.h"

class AbstractAMdiWidget;
class MdiManager;

class AnalyzeMdi : public AbstractMdi
{
    Q_OBJECT

public:
    // The manager is the parent; null only for a desktop on its own (tests).
    explicit AnalyzeMdi(MdiManager* manager, QWidget* parent = nullptr);

    AbstractMdiWidget* createWidget(int type, const QRect& rect, bool stayOnTop) override;
    bool setDesktopName(const QString& name) override;
    void updatePrintIds() override;

    // The smallest print id from 0 that no analysis widget of the type uses on
    // any desktop of the manager; 1000 when 0..999 are all taken.
    int nextFreePrintId(int type) const;
    MdiManager* getManager() const { return manager; }

    // The analysis widget of a type, or null for a type without one.
    static AbstractAMdiWidget* buildWidget(int type, AnalyzeMdi* mdi);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Scrolling moves the viewport's pixels; the picture must stay put.
    void scrollContentsBy(int dx, int dy) override;

private:
    QList<AbstractAMdiWidget*> analysisWidgets() const;

    MdiManager* manager = nullptr;
};
