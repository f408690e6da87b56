#pragma once
// Base of every widget of an ANALYZE desktop. Adds to the desktop widget a
// content frame the widget builds into, a print id by which report templates
// find it, and a coalesced redraw: requestUpdate may be called any number of
// times; updateContent runs once from the event loop, and only while the
// widget is visible (a hidden widget catches up when shown).

#include "desktops/base/AbstractMdiWidget.h"

#include <QStringList>

class LoadedRunListModel;
class QDomDocument;
class QFrame;
class QItemSelectionModel;
class QMenu;
class QTimer;

class AbstractAMdiWidget : public AbstractMdiWidget
{
    Q_OBJECT

public:
    explicit AbstractAMdiWidget(AbstractMdi* mdi);
    ~AbstractAMdiWidget() override;

    // Reads / writes "printId", then the widget's own options.
    void loadSetup(const QDomElement& setup) override;
    void saveSetup(QDomElement& setup) override;

    virtual void updateContent() = 0;
    // Called once by the desktop's factory; the widget then follows the model.
    virtual void attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection);
    // Keys of the channels the widget shows (the run CSV export joins them).
    virtual QStringList displayedChannelKeys() = 0;
    virtual void loadWidgetSetup(const QDomElement& setup) = 0;
    virtual void saveWidgetSetup(QDomElement& setup) = 0;

    void requestUpdate();
    bool isUpdatePending() const { return updatePending; }
    // Runs a pending update now, shown or not: a report reads hidden widgets
    // too. A request made during the update runs too (up to maxUpdatePasses
    // updates in all); one beyond that stays pending.
    void updateIfPending();
    static constexpr int maxUpdatePasses = 3;
    // Appends "Change Print ID / current = <id>".
    void addPrintIdAction(QMenu* menu);

    int getPrintId() const { return printId; }
    void setPrintId(int id) { printId = id; }
    QFrame* contentFrame() const { return content; }

public slots:
    void slot_changePrintId();

protected:
    void showEvent(QShowEvent* event) override;
    // A setup that arrives before the widget has built its content is kept whole and written back as it came.
    static void keepPendingSetup(QDomDocument& pending, const QDomElement& setup);
    static void writePendingSetup(const QDomDocument& pending, QDomElement& setup);

private:
    void runPendingUpdate();
    // Clears the request, then updates: a request made meanwhile stays.
    void runUpdate();

    QTimer* updateTimer = nullptr;
    bool updatePending = false;
    QFrame* content = nullptr;
    int printId = 0;
};
