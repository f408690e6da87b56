#pragma once
// The list of user functions. One global list holds the live functions (file
// "functions.xml"): it is evaluated every 10 ms while its live cycle runs, and
// the channel registry finds its "F_" channels. Each opened run holds its own
// list (analysis mode), read from the run's stored function setup and
// evaluated sample by sample over the run by calculateVectorChannels.
//
// It lives with the item tables because it is one of them; the functions
// themselves and their operators are in src/functions.

#include "functions/Function.h"
#include "functions/OperatorInfo.h"
#include "tables/AbstractChannelTableModelTemplate.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QTimer;
class RunData;

class FunctionsModel : public AbstractChannelTableModelTemplate<Function>
{
    Q_OBJECT

public:
    static constexpr int LiveCycleMs = 10;
    static constexpr int ValueDisplayMs = 500;
    // The run's group of function channels.
    static constexpr int RunFamily = 101;
    // All of them are evaluated every live cycle; an import of ten thousand took
    // many seconds before it was even shown.
    static constexpr int MaxFunctions = 1000;

    explicit FunctionsModel(bool analyze);
    ~FunctionsModel() override;

    // The global list, built on first use (after the application object) and
    // destroyed with the other process-wide objects, before the application.
    static FunctionsModel& global();
    static bool globalExists();
    // Reads the user's own "functions.xml" into the global list. At the first
    // start of this version its shell commands count as approved, once.
    static void loadGlobalList();
    // The registry lookups of "F_" channels, the loader of a run's own list and
    // the user-function stage of the recalculation. Called from TablesModule::install().
    static void install();

    QList<OperatorInfo> operators;
    QMap<int, QString> argumentTypeKeys;
    bool itemsChanging = false;

    void registerOperator(int index, const QString& key, const QString& description, const QStringList& operandLabels,
                          const QList<int>& operandQuantities, int resultQuantity);
    // 0 for a key no operator has.
    int operatorFromKey(const QString& key) const;
    // "unknown" for a type the table does not have.
    QString argumentTypeKey(int type) const;
    // 0 for a key the table does not have.
    int argumentTypeFromKey(const QString& key) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void beginItemsChange() override;
    void endItemsChange() override;
    void loadFromXml(const QString& text, bool undoable) override;
    int maxItemCount() const override { return MaxFunctions; }
    // Imported and downloaded functions that carry shell commands are shown
    // with their commands first; only Yes loads them. Their commands stay
    // unapproved either way.
    bool acceptImportedXml(const QString& text, QWidget* parent) override;

    void bindAllArguments();
    // Every function over the run's samples into the run's group 101.
    void calculateVectorChannels(RunData* run);

    // One live cycle at nowMs (ms since the epoch), in list order; nothing while
    // the items are changing.
    void evaluateFunctionsAt(qint64 nowMs);
    // The 10 ms evaluation and the 500 ms value refresh.
    void setLiveCycleRunning(bool running);
    bool isLiveCycleRunning() const;

    // True when the function has a shell command the user has not approved.
    static bool hasUnapprovedCommand(const Function* function);

public slots:
    void slot_evaluateFunctions();
    // Column 1 of every row, display role only.
    void slot_updateValueDisplay();

private:
    QTimer* liveTimer = nullptr;
    QTimer* displayTimer = nullptr;
};
