/*
 * A dialog that fetches database login data over HTTPS, opens three SQL connections with it and
 * lets the user narrow down a vehicle through dependent combo boxes. The constructor builds the
 * widgets and sends the request; the reply's slot opens the connections and enables the first box.
 * From there each choice clears the boxes below it and queries currentDatabase for the next one,
 * down to the trim, whose specifications fill a table. The flag ended marks a dialog that must not
 * start or go on, and fail() is the common way out on errors.
 */
#include "online/CarDB.h"

#include "app/MySettings.h"
#include "lib/Tools.h"
#include "online/CarDBComboBox.h"
#include "online/HttpsFetcher.h"
#include "online/MissingEntryDialog.h"
#include "online/OnlineModule.h"
#include "online/VehicleDatabaseSettings.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Names of the connections in the log.
const char* const carConnection = "cardb";
const char* const motorcycleConnection = "motodb";
const char* const truckConnection = "truckdb";

} // namespace

CarDB::CarDB(TableEditor* projectEditor, QWidget* parent, Opening opening)
    : QDialog(parent)
{
    // Created before the early return, because statusText() reads it without a check.
    statusLabel = new QLabel(this);
    if (VehicleDatabaseSettings::host().isEmpty()) {
        showInfo(tr("No vehicle-database address is set."), parent);
        ended = true;
        return;
    }
    this->projectEditor = projectEditor;
    setWindowTitle(tr("Vehicle Database"));
    resize(1200, 800);
    loginRequest
        = HttpsFetcher::request(QUrl(VehicleDatabaseSettings::httpsAddress(QStringLiteral("/index.php?login"))));
    // Taken once, not per attempt, so that RetryForMs limits all retries together.
    loginRequestStart = QDateTime::currentMSecsSinceEpoch();

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);
    layout->addWidget(statusLabel);
    auto* form = new QFormLayout;
    columns->addLayout(form);
    fieldTable = new QTableWidget(0, 3, this);
    columns->addWidget(fieldTable);
    setStatus(tr("Getting database login data..."));

    const auto addBox = [&](const QString& label, CarDBComboBox*& box, void (CarDB::*slot)(int)) {
        box = new CarDBComboBox(this);
        box->setEnabled(false);
        form->addRow(label, box);
        // Connected while the box is still empty, so later clearing and filling runs the slot as
        // well; the cascade relies on this.
        connect(box, &QComboBox::currentIndexChanged, this, slot);
    };
    addBox(tr("Vehicle type"), vehicleTypeBox, &CarDB::slot_vehicleType);
    // The first item added becomes current and would run slot_vehicleType(), which clears boxes
    // that are not created yet.
    vehicleTypeBox->blockSignals(true);
    vehicleTypeBox->addItem(QStringLiteral("-"), -1);
    vehicleTypeBox->addItem(tr("Car"), 0);
    vehicleTypeBox->addItem(tr("Motorcycle"), 1);
    vehicleTypeBox->addItem(tr("Truck"), 2);
    vehicleTypeBox->blockSignals(false);
    vehicleTypeBox->setObjectName(QStringLiteral("carDB/vehicleType"));
    addBox(tr("Make"), makeBox, &CarDB::slot_make);
    makeBox->setEditable(true);
    addBox(tr("Model"), modelBox, &CarDB::slot_model);
    modelBox->setEditable(true);
    addBox(tr("Generation"), generationBox, &CarDB::slot_generation);
    addBox(tr("Series"), seriesBox, &CarDB::slot_series);
    addBox(tr("Trim"), trimBox, &CarDB::slot_trim);

    auto* report = new QPushButton(tr("Report missing entry"), this);
    report->setFocusPolicy(Qt::NoFocus);
    form->addRow(report);
    connect(report, &QPushButton::clicked, this, [this] {
        MissingEntryDialog dialog(vehicleTypeBox->currentText(), makeBox->currentText(), modelBox->currentText(),
                                  generationBox->currentText(), seriesBox->currentText(), trimBox->currentText(), this);
    });
    specificationTable = new QTableWidget(0, 2, this);
    form->addRow(specificationTable);
    for (QTableWidget* table : {specificationTable, fieldTable}) {
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    specificationTable->setFixedWidth(500);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    specificationTable->setSizePolicy(policy);

    // Comes after all widgets are built, because a request that cannot be sent calls fail() within
    // this call.
    slot_retryLoginDataRequest();
    // With Opening::Run the constructor returns only after the dialog has been closed. ended is
    // tested because the reject() in fail() came before exec() and would not keep it from opening.
    if (opening == Opening::Run && !ended)
        exec();
}

CarDB::~CarDB()
{
    ended = true;
    if (loginReply) {
        // Disconnected first: abort() makes the reply emit finished, which would run the slot on a
        // dialog being destroyed.
        disconnect(loginReply, nullptr, this, nullptr);
        loginReply->abort();
    }
    // Points at one of the connections closed below, so it is cleared before them.
    currentDatabase = nullptr;
    for (CarDBConnection* database : {&carDatabase, &motorcycleDatabase, &truckDatabase})
        database->close();
}

QString CarDB::statusText() const
{
    return statusLabel->text();
}

void CarDB::setStatus(const QString& text)
{
    statusLabel->setText(text);
    // The next step may block for seconds.
    statusLabel->repaint();
}

// Ends the dialog for good. ended stops a further login request and an exec() still to come,
// reject() closes a dialog already running. Callers have to return right after it.
void CarDB::fail(const QString& message)
{
    setStatus(message);
    showError(QStringLiteral("CarDB ") + message, this);
    ended = true;
    reject();
}

// ---- login data ------------------------------------------------------------------

void CarDB::slot_retryLoginDataRequest()
{
    if (ended)
        return;
    QString error;
    loginReply = HttpsFetcher::sendGet(loginRequest, MaxLoginBytes, this, &error);
    // A request that could not even be sent is final; only an error in a finished reply is
    // retried.
    if (!loginReply) {
        qDebug().noquote() << Q_FUNC_INFO << "Login data reply error" << error;
        fail(tr("Error getting database access. Check your internet connection."));
        return;
    }
    connect(loginReply, &QNetworkReply::finished, this, &CarDB::slot_loginDataReplyFinished);
}

void CarDB::slot_loginDataReplyFinished()
{
    QNetworkReply* reply = loginReply;
    // Takes only the signal of the current request; a direct call or an older reply is ignored.
    if (!reply || reply != sender())
        return;
    // Cleared at once, so the destructor does not abort a reply that has been dealt with.
    loginReply = nullptr;
    const QString error = HttpsFetcher::replyError(reply);
    // The body holds the password: read once, never logged.
    const QByteArray body = error.isEmpty() ? reply->readAll() : QByteArray();
    reply->close();
    // The reply is still emitting its signal here, so it must not be deleted directly.
    reply->deleteLater();

    if (!error.isEmpty()) {
        // Within the time window a failure stays silent and a new request follows after
        // RetryDelayMs; the user sees an error only once the window has passed.
        if (QDateTime::currentMSecsSinceEpoch() - loginRequestStart < RetryForMs) {
            QTimer::singleShot(RetryDelayMs, this, &CarDB::slot_retryLoginDataRequest);
            return;
        }
        qDebug().noquote() << Q_FUNC_INFO << "Login data reply error" << error;
        fail(tr("Error getting database access. Check your internet connection."));
        return;
    }

    // The body is five lines in fixed order: user, password, then the car, motorcycle and truck
    // database names. Missing lines become empty strings, and trimmed() also drops the carriage
    // return of a CRLF ending.
    const QList<QByteArray> lines = body.split('\n');
    QStringList values;
    for (int i = 0; i < 5; ++i)
        values << (i < lines.size() ? QString::fromUtf8(lines.at(i)).trimmed() : QString());
    loginUser = values.at(0);
    loginPassword = values.at(1);
    carDatabaseName = values.at(2);
    motorcycleDatabaseName = values.at(3);
    truckDatabaseName = values.at(4);
    // A body of fewer than five lines leaves this last value empty, so one test finds a reply cut
    // short.
    if (truckDatabaseName.isEmpty()) {
        fail(tr("Error getting login data"));
        return;
    }

    // The chain stops at the first connection that fails, so one error is shown and the rest are
    // not tried. openConnection() has already called fail() by then; connections opened before it
    // stay open until the destructor closes them.
    if (!openConnection(carDatabase, QString::fromLatin1(carConnection), carDatabaseName,
                        tr("Connecting to car database..."), tr("Can't open connection to car database"))
        || !openConnection(motorcycleDatabase, QString::fromLatin1(motorcycleConnection), motorcycleDatabaseName,
                           tr("Connecting to motorcycle database..."),
                           tr("Can't open connection to motorcycle database"))
        || !openConnection(truckDatabase, QString::fromLatin1(truckConnection), truckDatabaseName,
                           tr("Connecting to truck database..."), tr("Can't open connection to truck database")))
        return;

    setStatus(tr("Getting database metadata..."));
    loadSpecificationNames();
    setStatus(tr("Ready"));
    vehicleTypeBox->setEnabled(true);
    vehicleTypeBox->setFocus();
    // Bound only now, so that a vehicle type set through the binding finds its database open and
    // the specification names loaded.
    MySettings::instance().bindComboBox(vehicleTypeBox);
}

// A false result means that the error has been shown and the dialog ended, so the caller has
// nothing left to report.
bool CarDB::openConnection(CarDBConnection& database, const QString& connectionName, const QString& databaseName,
                           const QString& statusText, const QString& failureText)
{
    CarDBConnection::Endpoint_t endpoint;
    endpoint.host = VehicleDatabaseSettings::sqlHostName();
    endpoint.port = VehicleDatabaseSettings::sqlPort();
    endpoint.caFile = VehicleDatabaseSettings::trustedCaFile();
    endpoint.user = loginUser;
    endpoint.password = loginPassword;
    endpoint.database = databaseName;
    setStatus(statusText);
    if (!database.open(endpoint)) {
        qDebug().noquote() << Q_FUNC_INFO << connectionName << database.lastError();
        fail(failureText);
        return false;
    }
    return true;
}

void CarDB::loadSpecificationNames()
{
    // The three databases share one map: where an id occurs in more than one, the name read last
    // stays. A failed query is skipped and costs only the names, which then show as blank cells.
    for (CarDBConnection* database : {&carDatabase, &motorcycleDatabase, &truckDatabase}) {
        const std::optional<QList<QStringList>> rows
            = database->select(QStringLiteral("SELECT id_car_specification, name FROM car_specification"));
        if (!rows)
            continue;
        for (const QStringList& row : *rows)
            specificationNames.insert(row.value(0).toInt(), row.value(1));
    }
}

// ---- cascade ---------------------------------------------------------------------

int CarDB::vehicleTypeData() const
{
    return vehicleTypeBox ? vehicleTypeBox->currentData().toInt() : -1;
}

// Clearing a box that has a current row changes its index to -1, so its own slot runs too, finds
// no id and disables the box below. For trimBox that slot empties the tables.
void CarDB::clearBox(CarDBComboBox* box)
{
    box->clear();
}

// Expects a box its caller has just cleared, otherwise the rows pile up. Column 0 of each row
// becomes the item's id and column 1 its label, unless text builds one from the whole row. A
// failed or empty query leaves the placeholder alone in the box.
void CarDB::fillBox(CarDBComboBox* box, const QString& placeholder, const QString& sql, const QList<int>& ids,
                    bool openList, const std::function<QString(const QStringList&)>& text)
{
    // The first item in an empty box becomes current, so the box's slot runs here with -1 and the
    // next box stays disabled until a real entry is picked.
    box->addItem(placeholder, -1);
    const std::optional<QList<QStringList>> rows
        = currentDatabase ? currentDatabase->select(sql, ids) : std::optional<QList<QStringList>>();
    for (const QStringList& row : rows.value_or(QList<QStringList>()))
        box->addItem(text ? text(row) : row.value(1), row.value(0).toInt());
    box->setEnabled(true);
    box->setFocus();
    if (openList && isVisible())
        box->showPopup();
}

void CarDB::slot_vehicleType(int)
{
    for (CarDBComboBox* box : {makeBox, modelBox, generationBox, seriesBox, trimBox})
        clearBox(box);
    const int type = vehicleTypeData();
    if (type < 0 || type > 2) {
        makeBox->setEnabled(false);
        return;
    }
    // Has to be set before fillBox(), which sends its query to this connection.
    currentDatabase = type == 0 ? &carDatabase : type == 1 ? &motorcycleDatabase : &truckDatabase;
    // Only cars have the generation step; motorcycles and trucks go from the model straight to the
    // series.
    generationBox->setEnabled(type == 0);
    fillBox(makeBox, QString(), QStringLiteral("SELECT id_car_make, name FROM car_make"), {}, false);
}

void CarDB::slot_make(int)
{
    for (CarDBComboBox* box : {modelBox, generationBox, seriesBox, trimBox})
        clearBox(box);
    // An empty box has no data, which toInt() turns into 0, and the placeholder gives -1; a test
    // for <= 0 covers both.
    const int make = makeBox->currentData().toInt();
    if (make <= 0) {
        modelBox->setEnabled(false);
        return;
    }
    fillBox(modelBox, QString(),
            QStringLiteral("SELECT id_car_model, name FROM car_model WHERE id_car_make = ? ORDER BY name"), {make},
            false);
}

void CarDB::slot_model(int)
{
    for (CarDBComboBox* box : {generationBox, seriesBox, trimBox})
        clearBox(box);
    const int model = modelBox->currentData().toInt();
    // The type decides which box comes next: the generation for cars, the series otherwise. On no
    // choice just that box is disabled.
    if (vehicleTypeData() == 0) {
        if (model <= 0) {
            generationBox->setEnabled(false);
            return;
        }
        fillBox(generationBox, QStringLiteral("-"),
                QStringLiteral("SELECT id_car_generation, name, year_begin, year_end FROM car_generation "
                               "WHERE id_car_model = ? ORDER BY name"),
                {model}, true, [](const QStringList& row) {
                    // Columns 2 and 3 are the years: "Mk4" with 1997 and 2003 becomes "[1997 -
                    // 2003] Mk4".
                    return QStringLiteral("[%1 - %2] %3").arg(row.value(2), row.value(3), row.value(1));
                });
        return;
    }
    if (model <= 0) {
        seriesBox->setEnabled(false);
        return;
    }
    fillBox(seriesBox, QStringLiteral("-"),
            QStringLiteral("SELECT id_car_serie, name FROM car_serie WHERE id_car_model = ? ORDER BY name"), {model},
            true);
}

void CarDB::slot_generation(int)
{
    for (CarDBComboBox* box : {seriesBox, trimBox})
        clearBox(box);
    // Motorcycles and trucks fill the series from the model.
    if (vehicleTypeData() != 0)
        return;
    // The model is read again because the series query filters by both ids, bound in the order of
    // its placeholders.
    const int model = modelBox->currentData().toInt();
    const int generation = generationBox->currentData().toInt();
    if (model <= 0 || generation <= 0) {
        seriesBox->setEnabled(false);
        return;
    }
    fillBox(seriesBox, QStringLiteral("-"),
            QStringLiteral("SELECT id_car_serie, name FROM car_serie WHERE id_car_model = ? AND id_car_generation = ? "
                           "ORDER BY name"),
            {model, generation}, true);
}

void CarDB::slot_series(int)
{
    clearBox(trimBox);
    const int series = seriesBox->currentData().toInt();
    if (series <= 0) {
        trimBox->setEnabled(false);
        return;
    }
    fillBox(trimBox, QStringLiteral("-"),
            QStringLiteral("SELECT id_car_trim, name FROM car_trim WHERE id_car_serie = ? ORDER BY name"), {series},
            true, [](const QStringList& row) {
                // Changes the label alone: "1.8 (150 hp)" becomes "1.8 (150 PS)", with the figure
                // not converted and the id in the item's data as it was.
                return QString(row.value(1)).replace(QStringLiteral(" hp)"), QStringLiteral(" PS)"));
            });
}

void CarDB::slot_trim(int)
{
    // Emptied before the id is tested, so a change higher up in the cascade, which clears trimBox,
    // also removes the previous vehicle's data.
    specificationTable->setRowCount(0);
    specificationValues.clear();
    parsedValues.clear();
    fieldTable->setRowCount(0);
    const int trim = trimBox->currentData().toInt();
    if (trim <= 0 || !currentDatabase)
        return;
    const std::optional<QList<QStringList>> rows
        = currentDatabase->select(QStringLiteral("SELECT id_car_specification, value, unit FROM "
                                                 "car_specification_value WHERE id_car_trim = ? "
                                                 "ORDER BY id_car_specification"),
                                  {trim});
    for (const QStringList& values : rows.value_or(QList<QStringList>())) {
        const int id = values.value(0).toInt();
        QString unit = values.value(2);
        // For these ids a fixed unit replaces the one from the database; the value is shown as
        // stored.
        if (id == 14 || id == 380)
            unit = QStringLiteral("PS");
        else if (id == 996)
            unit = QStringLiteral("PS / RPM");
        const QString value = values.value(1);
        // Keeps the bare value without its unit, by id. Should an id come twice, the table gets
        // two rows while the map holds the later value.
        specificationValues.insert(id, value);
        const int row = specificationTable->rowCount();
        specificationTable->insertRow(row);
        specificationTable->setItem(row, 0, new QTableWidgetItem(specificationNames.value(id)));
        specificationTable->setItem(row, 1, new QTableWidgetItem(value + QLatin1Char(' ') + unit));
    }
    specificationTable->resizeColumnsToContents();
    // Called after the loop, when specificationValues holds all rows of the trim.
    showSpecifications();
}
