#pragma once
// The ANALYZE desktop's XY table widget: the table of an AMdiXYTableModel with
// the bottom channel's name above it, the left channel's name to its left and
// the colour channel's name to its right, and the HTML table reports insert.

#include "analysis/AbstractAMdiWidget.h"

#include <QDomDocument>

class AMdiXYTableController;
class AMdiXYTableModel;
class QLabel;
class QTableView;
class VerticalLabel;

class AMdiXYTable : public AbstractAMdiWidget
{
    Q_OBJECT

public:
    explicit AMdiXYTable(AbstractMdi* mdi);

    void updateContent() override;
    void attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection) override;
    QStringList displayedChannelKeys() override;
    void loadWidgetSetup(const QDomElement& setup) override;
    void saveWidgetSetup(QDomElement& setup) override;

    Q_INVOKABLE QString toHtml() const;

    AMdiXYTableModel* getModel() const { return model; }
    // The menu, the dialogs and the copy; null until the runs are attached.
    AMdiXYTableController* controller() const { return tableController; }
    QTableView* getView() const { return tableView; }
    QLabel* infoLabel() const { return info; }
    QLabel* xLabel() const { return x; }
    VerticalLabel* yLabel() const { return y; }
    VerticalLabel* cLabel() const { return c; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The channel names, their alert colour and the info text of the model's last computation.
    void paintLabels();

    AMdiXYTableModel* model = nullptr;
    AMdiXYTableController* tableController = nullptr;
    QTableView* tableView = nullptr;
    QLabel* info = nullptr;
    QLabel* x = nullptr;
    VerticalLabel* y = nullptr;
    VerticalLabel* c = nullptr;
    // A setup read before the runs are attached: applied on attach, and written
    // back unchanged until then, so a desktop saved meanwhile loses nothing.
    QDomDocument pendingSetup;
};
