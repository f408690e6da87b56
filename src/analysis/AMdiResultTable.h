#pragma once
// The ANALYZE desktop's result table widget: a table view over an
// AMdiResultTableModel, and the HTML tables reports insert for it.

#include <QDomDocument>
#include "analysis/AbstractAMdiWidget.h"
#include "analysis/RunTableFrame_t.h"

#include <QList>

class AMdiResultTableController;
class AMdiResultTableModel;
class QTableView;

class AMdiResultTable : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    explicit AMdiResultTable(AbstractMdi* mdi);

    void updateContent() override;
    void attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    // Block sizes are consumed: the headers repeat before each block, the last size repeating.
    Q_INVOKABLE QString toHtml(QList<int> blockSizes, int firstRow, int lastRow) const;
    // The same set to the frame: when wider, as several tables one under the
    // other, each with the master column and as many whole run blocks as fit,
    // in run order. When one run block does not fit on its own, the table
    // whole and `fits` false.
    QString toHtml(const QList<int>& blockSizes, int firstRow, int lastRow, const RunTableFrame_t& frame,
                   bool* fits) const;
    Q_INVOKABLE QString toHtmlTransposed() const;

    QTableView* getView() const { return view; }
    AMdiResultTableModel* getModel() const { return model; }
    // The menu, the dialogs and the copy; null until the runs are attached.
    AMdiResultTableController* controller() const { return tableController; }

private:
    QTableView* view = nullptr;
    AMdiResultTableModel* model = nullptr;
    AMdiResultTableController* tableController = nullptr;
    // A setup read before the runs are attached: applied on attach, and written
    // back unchanged until then, so a desktop saved meanwhile loses nothing.
    QDomDocument pendingSetup;
};
