/*
 * Evaluates user functions in two settings: live, where the list is walked once per timer tick,
 * and over a recorded run, where a run's own list fills one vector per function, sample by sample.
 * install ties both to the rest of the program through callbacks: channel lookups that answer from
 * the global list, a loader that builds a run's list, and a recalculation stage that fetches that
 * list and calls calculateVectorChannels. The constructor copies operators and argument types from
 * the catalogue, so key lookups work before a function is loaded. While itemsChanging is set, live
 * evaluation stands still.
 */
#include "tables/FunctionsModel.h"

#include "app/MySettings.h"
#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/UserChannelTable.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Globals.h"
#include "lib/ProcessObject.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/RecalculationStages.h"
#include "tables/RunChannelLists.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QTimer>

#include <utility>

namespace functionsmodelimpl {

// Constant initialisation makes the holder usable at any point of the program's start, whatever
// the order of other static objects; the list inside is made by the first call of global().
constinit ProcessObject<FunctionsModel> globalListObject;

// The shell commands of the functions in a definition text, each once.
QStringList commandsInText(const FunctionsModel& model, const QString& text)
{
    QStringList commands;
    QDomDocument document;
    // A text without a readable root gives an empty list, the same answer as a text without
    // commands.
    const QDomElement root = model.rootElementOf(document, text);
    if (root.isNull())
        return commands;
    for (const QDomElement& element : model.itemElementsOf(root)) {
        const QString command = element.attribute(QStringLiteral("shellScript"));
        if (!command.isEmpty() && !commands.contains(command))
            commands.append(command);
    }
    return commands;
}

// A quantity of -1 asks for the channels of every quantity, as the allChannels lookup in install
// does. Existence is tested first so that a mere lookup does not create the global list.
QList<RunChannel*> globalChannelsOfQuantity(int quantity)
{
    return FunctionsModel::globalExists()
        ? RunChannelLists::asRunChannels(FunctionsModel::global().channelsOfQuantity(quantity))
        : QList<RunChannel*>();
}

} // namespace functionsmodelimpl

FunctionsModel::FunctionsModel(bool analyze)
    : AbstractChannelTableModelTemplate<Function>(analyze, QStringLiteral("functions.xml"), QStringLiteral("functions"),
                                                  QStringLiteral("function"))
{
    setServerKind(QStringLiteral("varnix/functions"));
    _columnTitles = QStringList{tr("Name"), tr("Value"), tr("Description")};
    // Sized before the loop because registerOperator only fills slots that exist and turns down an
    // index beyond the size.
    operators.resize(FunctionCatalogueData::OperatorCount);
    for (int number = 0; number < FunctionCatalogueData::OperatorCount; ++number) {
        const FunctionOperatorData_t* entry = FunctionCatalogueData::operatorData(number);
        QStringList labels;
        QList<int> quantities;
        // Labels and quantities grow together, so entry i of both belongs to operand i.
        for (int i = 0; i < entry->labelCount; ++i) {
            labels.append(FunctionCatalogueData::operatorLabel(number, i));
            quantities.append(entry->operandQuantities[i]);
        }
        registerOperator(number, FunctionCatalogueData::operatorKey(number),
                         FunctionCatalogueData::operatorDescription(number), labels, quantities, entry->resultQuantity);
    }
    for (int type = 0; type < FunctionCatalogueData::ArgumentTypeCount; ++type)
        argumentTypeKeys.insert(type, FunctionCatalogueData::argumentTypeKey(type));
}

FunctionsModel::~FunctionsModel()
{
    // Removes both timers while the object is still a complete FunctionsModel, so no tick can
    // reach a list that is partly destroyed.
    setLiveCycleRunning(false);
}

FunctionsModel& FunctionsModel::global()
{
    return functionsmodelimpl::globalListObject.create(false);
}

bool FunctionsModel::globalExists()
{
    return functionsmodelimpl::globalListObject.exists();
}

void FunctionsModel::loadGlobalList()
{
    FunctionsModel& list = global();
    // The approvals are migrated from the path of the file before the load, so they are settled by
    // the time the functions exist.
    ShellCommandApprovals::migrateOnce(MySettings::instance().settingsDir.filePath(list.fileName()));
    list.loadFromFile();
}

void FunctionsModel::install()
{
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::Functions);
    table.channelByKey.set(
        [](const QString& key) -> RunChannel* { return globalExists() ? global().channelByName(key) : nullptr; });
    table.allChannels.set([]() { return functionsmodelimpl::globalChannelsOfQuantity(-1); });
    table.channelsOfType.set([](int quantity) { return functionsmodelimpl::globalChannelsOfQuantity(quantity); });

    // A run's own list: analysis mode, operands left unresolved, not undoable.
    RunDefinitionLists::loader(QStringLiteral("functionsSetup")).set([](const QString& text, RunData* run) -> QObject* {
        return RunChannelLists::runCopyOf<FunctionsModel>(text, run, [] {
            qDebug() << "FunctionsModel::install()"
                     << "the run's function setup cannot be read";
        });
    });

    Recalculation::userFunctionsHook().set([](RunData& run) -> int {
        auto* list = qobject_cast<FunctionsModel*>(run.getDefinitionList(QStringLiteral("functionsSetup")));
        // The cast also gives null for a list of another type. The group is then set to an empty
        // list instead of being left as it was.
        if (!list) {
            run.setVectorChannelList(RunFamily, {});
            return 0;
        }
        list->calculateVectorChannels(&run);
        return 0;
    });
}

// ---- catalogue -----------------------------------------------------------------------

void FunctionsModel::registerOperator(int index, const QString& key, const QString& description,
                                      const QStringList& operandLabels, const QList<int>& operandQuantities,
                                      int resultQuantity)
{
    if (index < 0 || index >= operators.size()) {
        qWarning() << "void FunctionsModel::registerOperator(int, const QString&, const QString&, const QStringList&, "
                      "const QList<int>&, int)"
                   << "no catalogue entry" << index;
        return;
    }
    operators[index] = OperatorInfo{key, description, operandLabels, operandQuantities, resultQuantity};
}

int FunctionsModel::operatorFromKey(const QString& key) const
{
    // The first match wins. Since 0 is also the index of a real operator, the result alone does
    // not tell an unknown key from the key of operator 0.
    for (int i = 0; i < operators.size(); ++i)
        if (operators.at(i).key == key)
            return i;
    return 0;
}

QString FunctionsModel::argumentTypeKey(int type) const
{
    return argumentTypeKeys.value(type, QStringLiteral("unknown"));
}

int FunctionsModel::argumentTypeFromKey(const QString& key) const
{
    // The map is keyed by type, so the way back is a search through its values in ascending type
    // order.
    for (auto it = argumentTypeKeys.cbegin(); it != argumentTypeKeys.cend(); ++it)
        if (it.value() == key)
            return it.key();
    return 0;
}

// ---- model ---------------------------------------------------------------------------

int FunctionsModel::columnCount(const QModelIndex&) const
{
    return 3;
}

bool FunctionsModel::hasUnapprovedCommand(const Function* function)
{
    // A null function counts as having no command.
    return function && ShellCommandApprovals::isUnapproved(function->shellScript);
}

QVariant FunctionsModel::data(const QModelIndex& index, int role) const
{
    // currentItems may be null and a row may lie past its end, for instance when an index was kept
    // from before a change; both get an empty value.
    if (!index.isValid() || !currentItems || index.row() < 0 || index.column() < 0
        || index.row() >= currentItems->size())
        return QVariant();
    const Function* function = currentItems->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return function->name();
        case 1:
            return function->getValueTextWithUnit();
        case 2:
            return function->getFormulaText();
        default:
            return QVariant();
        }
    case Qt::BackgroundRole:
        if (function->manufacturerLock && index.column() < 3)
            return AppColors::blueCellBackground;
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() < 3 && hasUnapprovedCommand(function))
            return tr("The shell command of this function will not run until it is accepted in the function editor.");
        return QVariant();
    default:
        return QVariant();
    }
}

void FunctionsModel::beginItemsChange()
{
    // A plain flag, not a counter: the first endItemsChange clears it, however many begins came
    // before. An evaluation walk already under way stops before its next function once it is set.
    itemsChanging = true;
}

void FunctionsModel::endItemsChange()
{
    itemsChanging = false;
}

void FunctionsModel::loadFromXml(const QString& text, bool undoable)
{
    // Binding waits until the base class has read the whole text, so that an operand can refer to
    // a function standing further down the list.
    AbstractChannelTableModelTemplate<Function>::loadFromXml(text, undoable);
    if (!_analyzeMode)
        bindAllArguments();
}

bool FunctionsModel::acceptImportedXml(const QString& text, QWidget* parent)
{
    const QStringList commands = functionsmodelimpl::commandsInText(*this, text);
    if (commands.isEmpty())
        return true;
    // The %1 stays in the text here: confirmImport receives the commands beside it.
    return ShellCommandApprovals::confirmImport(tr("These functions carry shell commands:\n\n%1\n\nA command will not "
                                                   "run until it is accepted in the function editor. Import the "
                                                   "functions?"),
                                                commands, parent);
}

void FunctionsModel::bindAllArguments()
{
    for (Function* function : std::as_const(items))
        function->bindArguments();
}

// ---- evaluation -------------------------------------------------------------------------

void FunctionsModel::calculateVectorChannels(RunData* run)
{
    if (!run)
        return;
    const int n = int(items.size());
    const int rate = run->sampleRate();
    // A rate of 0 or less counts as no samples. The vectors are still made and handed over, only
    // empty, and the return further down keeps the division by rate from being reached.
    const int samples = rate > 0 ? run->getSampleCount() : 0;
    QList<VectorChannel*> vectors;
    vectors.reserve(n);
    for (Function* function : std::as_const(items)) {
        auto* vector = new VectorChannel(double(rate), FunctionChannel, function->getVectorKey(-1, QString(), -1),
                                         function->setup, run->getTimeChannel());
        vector->getRawValuesForWrite().fill(0.0, samples);
        vectors.append(vector);
    }
    // The run gets the vectors before the functions prepare themselves, so that a function can
    // already find the vector of another one in the run.
    run->setVectorChannelList(RunFamily, vectors);
    for (Function* function : std::as_const(items))
        function->prepareForRun(run);
    if (samples < 1)
        return;
    // One pointer per vector, taken once: the loop below neither looks up nor allocates.
    QList<double*> values(n, nullptr);
    for (int k = 0; k < n; ++k) {
        values[k] = vectors[k]->getRawValuesForWrite().data();
        values[k][0] = items[k]->getValue(); // NaN unless the live value is valid
    }
    const double period = 1.0 / double(rate);
    // Sample 0 was seeded above, so the walk starts at 1 and takes two passes per sample. The
    // first carries each previous value forward: a function reading one further down the list then
    // meets that one's value from j - 1, not the 0.0 of the fill. The second pass overwrites in
    // list order, so functions further up are already at sample j.
    for (int j = 1; j < samples; ++j) {
        for (int k = 0; k < n; ++k)
            values[k][j] = values[k][j - 1];
        // Whole milliseconds, cut off and not rounded: at 400 samples per second sample 3 lies at
        // 7.5 ms and gets t = 7.
        const qint64 t = qint64(double(j) * period * 1000.0);
        for (int k = 0; k < n; ++k)
            values[k][j] = items[k]->evaluateOverRun(t, j);
    }
}

// Both the size and the flag are read again at each step, because evaluating one function may lead
// to a change of the list.
void FunctionsModel::evaluateFunctionsAt(qint64 nowMs)
{
    if (itemsChanging)
        return;
    // By index: a function's signals must not invalidate the walk.
    for (int i = 0; i < items.size() && !itemsChanging; ++i)
        items[i]->evaluate(nowMs);
}

void FunctionsModel::slot_evaluateFunctions()
{
    if (itemsChanging)
        return;
    evaluateFunctionsAt(QDateTime::currentMSecsSinceEpoch());
}

void FunctionsModel::slot_updateValueDisplay()
{
    const int rows = rowCount();
    // An empty list sends nothing, since its last row would be -1 and the index invalid.
    if (rows > 0)
        emit dataChanged(index(0, 1), index(rows - 1, 1), {Qt::DisplayRole});
}

void FunctionsModel::setLiveCycleRunning(bool running)
{
    // The two timers are made and deleted as a pair, which is why liveTimer alone answers for
    // both, here and in isLiveCycleRunning. Setting the pointers to null lets a later start build
    // them anew.
    if (!running) {
        delete liveTimer;
        liveTimer = nullptr;
        delete displayTimer;
        displayTimer = nullptr;
        return;
    }
    // A second start leaves the running timers and their phase alone.
    if (liveTimer)
        return;
    liveTimer = new QTimer(this);
    liveTimer->setInterval(LiveCycleMs);
    connect(liveTimer, &QTimer::timeout, this, &FunctionsModel::slot_evaluateFunctions);
    displayTimer = new QTimer(this);
    displayTimer->setInterval(ValueDisplayMs);
    connect(displayTimer, &QTimer::timeout, this, &FunctionsModel::slot_updateValueDisplay);
    liveTimer->start();
    displayTimer->start();
}

bool FunctionsModel::isLiveCycleRunning() const
{
    return liveTimer != nullptr;
}
