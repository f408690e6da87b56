#include "online/CarDB.h"

#include "app/MySettings.h"
#include "lib/Tools.h"
#include "online/CarDBComboBox.h"
#include "online/HttpsFetcher.h"
#include "online/MissingEntryDialog.h"
#include "online/OnlineModule.h"
#include "online/VehicleDatabaseSettings.h"
#include "tables/AbstractItemTableCommon.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString& carDbDriverName()
{
    static QString name = QStringLiteral("QMYSQL");
    return name;
}

const char* const carConnection = "cardb";
const char* const motorcycleConnection = "motodb";
const char* const truckConnection = "truckdb";

} // namespace

void CarDB::setDriverName(const QString& name)
{
    carDbDriverName() = name;
}

QString CarDB::driverName()
{
    return carDbDriverName();
}

QString CarDB::updatesAddress()
{
    // The online-services root as the download kinds compose it.
    QString host = AbstractItemTableCommon::onlineServicesHost();
    if (host.isEmpty())
        return QString();
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/varnix/updates");
}

CarDB::CarDB(TableEditor* projectEditor, QWidget* parent, Opening opening)
    : QDialog(parent)
{
    statusLabel = new QLabel(this);
    if (!QSqlDatabase::isDriverAvailable(driverName())) {
        fail(QStringLiteral("MySQL driver not available\nInstall latest system image from ") + updatesAddress());
        return;
    }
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
        connect(box, &QComboBox::currentIndexChanged, this, slot);
    };
    addBox(tr("Vehicle type"), vehicleTypeBox, &CarDB::slot_vehicleType);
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

    slot_retryLoginDataRequest();
    if (opening == Opening::Run && !ended)
        exec();
}

CarDB::~CarDB()
{
    ended = true;
    if (loginReply) {
        disconnect(loginReply, nullptr, this, nullptr);
        loginReply->abort();
    }
    currentDatabase = nullptr;
    const QList<QPair<QSqlDatabase*, QString>> connections
        = {{&carDatabase, QString::fromLatin1(carConnection)},
           {&motorcycleDatabase, QString::fromLatin1(motorcycleConnection)},
           {&truckDatabase, QString::fromLatin1(truckConnection)}};
    for (const auto& connection : connections) {
        if (connection.first->isOpen())
            connection.first->close();
        const bool added = connection.first->isValid();
        // The handle first, or Qt warns that the connection is still in use.
        *connection.first = QSqlDatabase();
        // Also those that never opened, so the next opening replaces none.
        if (added && QSqlDatabase::contains(connection.second))
            QSqlDatabase::removeDatabase(connection.second);
    }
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
    if (!reply || reply != sender())
        return;
    loginReply = nullptr;
    const QString error = HttpsFetcher::replyError(reply);
    // The body holds the password: read once, never logged.
    const QByteArray body = error.isEmpty() ? reply->readAll() : QByteArray();
    reply->close();
    reply->deleteLater();

    if (!error.isEmpty()) {
        if (QDateTime::currentMSecsSinceEpoch() - loginRequestStart < RetryForMs) {
            QTimer::singleShot(RetryDelayMs, this, &CarDB::slot_retryLoginDataRequest);
            return;
        }
        qDebug().noquote() << Q_FUNC_INFO << "Login data reply error" << error;
        fail(tr("Error getting database access. Check your internet connection."));
        return;
    }

    const QList<QByteArray> lines = body.split('\n');
    QStringList values;
    for (int i = 0; i < 5; ++i)
        values << (i < lines.size() ? QString::fromUtf8(lines.at(i)).trimmed() : QString());
    loginUser = values.at(0);
    loginPassword = values.at(1);
    carDatabaseName = values.at(2);
    motorcycleDatabaseName = values.at(3);
    truckDatabaseName = values.at(4);
    if (truckDatabaseName.isEmpty()) {
        fail(tr("Error getting login data"));
        return;
    }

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
    MySettings::instance().bindComboBox(vehicleTypeBox);
}

bool CarDB::openConnection(QSqlDatabase& database, const QString& connectionName, const QString& databaseName,
                           const QString& statusText, const QString& failureText)
{
    database = QSqlDatabase::addDatabase(driverName(), connectionName);
    database.setHostName(VehicleDatabaseSettings::sqlHostName());
    database.setPort(VehicleDatabaseSettings::sqlPort());
    database.setDatabaseName(databaseName);
    database.setUserName(loginUser);
    database.setPassword(loginPassword);
    // The link must be TLS to a server whose certificate chains to the CA.
    QString ca = VehicleDatabaseSettings::caFile();
    if (ca.isEmpty())
        ca = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    database.setConnectOptions(connectOptionsBase() + QStringLiteral(";SSL_CA=") + ca);
    setStatus(statusText);
    if (!database.open()) {
        qDebug().noquote() << Q_FUNC_INFO << connectionName << database.lastError().text();
        fail(failureText);
        return false;
    }
    // A server without TLS is used in plain text without an error: refuse it.
    QSqlQuery cipher(database);
    QString cipherName;
    if (cipher.exec(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'")) && cipher.next())
        cipherName = cipher.value(1).toString();
    cipher.finish();
    if (cipherName.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << connectionName << "the connection is not encrypted";
        database.close();
        fail(failureText);
        return false;
    }
    return true;
}

void CarDB::loadSpecificationNames()
{
    for (QSqlDatabase* database : {&carDatabase, &motorcycleDatabase, &truckDatabase}) {
        QSqlQuery query(*database);
        if (!query.exec(QStringLiteral("SELECT id_car_specification, name FROM car_specification")))
            continue;
        while (query.next())
            specificationNames.insert(query.value(0).toInt(), query.value(1).toString());
    }
}

// ---- cascade ---------------------------------------------------------------------

int CarDB::vehicleTypeData() const
{
    return vehicleTypeBox ? vehicleTypeBox->currentData().toInt() : -1;
}

void CarDB::clearBox(CarDBComboBox* box)
{
    box->clear();
}

void CarDB::fillBox(CarDBComboBox* box, const QString& placeholder, const QString& sql, const QList<int>& ids,
                    bool openList, const std::function<QString(const QSqlQuery&)>& text)
{
    box->addItem(placeholder, -1);
    if (currentDatabase) {
        QSqlQuery query(*currentDatabase);
        query.prepare(sql);
        for (int i = 0; i < ids.size(); ++i)
            query.bindValue(i, ids.at(i));
        if (query.exec()) {
            while (query.next())
                box->addItem(text ? text(query) : query.value(1).toString(), query.value(0).toInt());
        }
    }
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
    currentDatabase = type == 0 ? &carDatabase : type == 1 ? &motorcycleDatabase : &truckDatabase;
    generationBox->setEnabled(type == 0);
    fillBox(makeBox, QString(), QStringLiteral("SELECT id_car_make, name FROM car_make"), {}, false);
}

void CarDB::slot_make(int)
{
    for (CarDBComboBox* box : {modelBox, generationBox, seriesBox, trimBox})
        clearBox(box);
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
    if (vehicleTypeData() == 0) {
        if (model <= 0) {
            generationBox->setEnabled(false);
            return;
        }
        fillBox(generationBox, QStringLiteral("-"),
                QStringLiteral("SELECT id_car_generation, name, year_begin, year_end FROM car_generation "
                               "WHERE id_car_model = ? ORDER BY name"),
                {model}, true, [](const QSqlQuery& row) {
                    return QStringLiteral("[%1 - %2] %3")
                        .arg(row.value(2).toString(), row.value(3).toString(), row.value(1).toString());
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
            true, [](const QSqlQuery& row) {
                return row.value(1).toString().replace(QStringLiteral(" hp)"), QStringLiteral(" PS)"));
            });
}

void CarDB::slot_trim(int)
{
    specificationTable->setRowCount(0);
    specificationValues.clear();
    parsedValues.clear();
    fieldTable->setRowCount(0);
    const int trim = trimBox->currentData().toInt();
    if (trim <= 0 || !currentDatabase)
        return;
    QSqlQuery query(*currentDatabase);
    query.prepare(QStringLiteral("SELECT id_car_specification, value, unit FROM car_specification_value "
                                 "WHERE id_car_trim = ? ORDER BY id_car_specification"));
    query.bindValue(0, trim);
    if (query.exec()) {
        while (query.next()) {
            const int id = query.value(0).toInt();
            QString unit = query.value(2).toString();
            if (id == 14 || id == 380)
                unit = QStringLiteral("PS");
            else if (id == 996)
                unit = QStringLiteral("PS / RPM");
            const QString value = query.value(1).toString();
            specificationValues.insert(id, value);
            const int row = specificationTable->rowCount();
            specificationTable->insertRow(row);
            specificationTable->setItem(row, 0, new QTableWidgetItem(specificationNames.value(id)));
            specificationTable->setItem(row, 1, new QTableWidgetItem(value + QLatin1Char(' ') + unit));
        }
    }
    specificationTable->resizeColumnsToContents();
    showSpecifications();
}
