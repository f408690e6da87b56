/*
 * Fetches a list of names, lets the user filter it and pick one, and downloads that file into a
 * string. The constructor checks both addresses, sends the list request and blocks in exec, so
 * callers read the result after construction. The list stage and the file stage share request and
 * startTime: downloadFile overwrites both, and the retry slots send whatever request holds. Each
 * finished slot detaches its reply first, then uses the body, schedules a retry, or shows the
 * error and rejects. done sets ended before it stops running replies, which keeps a pending retry
 * timer from sending again.
 */
#include "online/NetworkFileBrowser.h"

#include "lib/Tools.h"
#include "lib/XmlInput.h"
#include "online/HttpsFetcher.h"
#include "widgets/tableview/FilterBoxKeys.h"

#include <QDateTime>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

QStringList NetworkFileBrowser::namesFromList(const QByteArray& body)
{
    QStringList names;
    const QStringList lines = QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        // Lists written with CR LF would otherwise ask for "name\r.xml".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // SkipEmptyParts does not catch a line that held just a carriage return, so emptiness is
        // tested again after the chop. "A\r\n\r\nB\n" splits into "A\r", "\r" and "B" and yields A
        // and B.
        if (line.isEmpty())
            continue;
        // A name becomes one path segment of the files address.
        if (line.contains(QLatin1Char('/')) || line.contains(QLatin1Char('\\')) || line == QLatin1String(".")
            || line == QLatin1String(".."))
            continue;
        names.append(line);
    }
    return names;
}

QString NetworkFileBrowser::filterPattern(const QString& text)
{
    // A copy, because replace() changes the string in place and the fallback below needs the text
    // as typed.
    QString typed = text;
    // Each word becomes a lookahead, so the order of words does not matter: "ab cd" gives
    // "(?=.*ab)(?=.*cd)", which also matches "cd ab". Empty text gives "(?=.*)", which matches
    // every row.
    const QString pattern
        = QStringLiteral("(?=.*") + typed.replace(QLatin1Char(' '), QStringLiteral(")(?=.*")) + QLatin1Char(')');
    if (QRegularExpression(pattern).isValid())
        return pattern;
    // A half-typed expression such as "(" must not hide every row.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        word = QRegularExpression::escape(word);
    // The same shape with the words escaped: "( x" gives "(?=.*\()(?=.*x)".
    return QStringLiteral("(?=.*") + words.join(QStringLiteral(")(?=.*")) + QLatin1Char(')');
}

NetworkFileBrowser::NetworkFileBrowser(const QString& listUrl, const QString& filesBaseUrl, const QString& extension,
                                       QWidget* parent)
    : QDialog(parent)
    , filesBaseUrl(filesBaseUrl)
{
    // Holds the dot as well: "xml" becomes ".xml". It ends the file address and later decides how
    // the body is decoded.
    suffix = QLatin1Char('.') + extension;

    setWindowTitle(tr("Select Item"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    filterBox = new QLineEdit(this);
    filterBox->setPlaceholderText(tr("Filter"));
    filterBox->installEventFilter(this);
    setFocusProxy(filterBox);
    layout->addWidget(filterBox);
    listView = new QTableView(this);
    layout->addWidget(listView);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttonBox);

    itemModel = new QStandardItemModel(0, 1, this);
    filterModel = new QSortFilterProxyModel(this);
    filterModel->setSourceModel(itemModel);
    filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // -1 makes the filter look at all columns.
    filterModel->setFilterKeyColumn(-1);
    listView->setModel(filterModel);
    listView->horizontalHeader()->hide();
    listView->verticalHeader()->hide();
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    listView->horizontalHeader()->setStretchLastSection(true);

    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to the slot instead of accept(), because OK has to start the download first; the
    // dialog is accepted when the file has arrived.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &NetworkFileBrowser::slot_acceptDialog);
    connect(listView, &QAbstractItemView::activated, this, &NetworkFileBrowser::slot_activated);
    connect(filterBox, &QLineEdit::textChanged, this, &NetworkFileBrowser::slot_setFilter);
    resize(800, 600);

    // Both addresses are checked before anything is sent, so a plain one never
    // opens the dialog.
    const QUrl list(listUrl, QUrl::StrictMode);
    const QUrl files(filesBaseUrl, QUrl::StrictMode);
    for (const QUrl& url : {list, files}) {
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            qDebug().noquote() << Q_FUNC_INFO << "refusing addresses that are not https:" << listUrl << filesBaseUrl;
            showError(
                QStringLiteral("Refusing the address %1: only https addresses are used.").arg(url.toDisplayString()),
                parent);
            // Leaves before exec(), so text() stays empty and the caller gets a dialog that was
            // not shown.
            return;
        }
    }

    request = HttpsFetcher::request(list);
    startTime = QDateTime::currentMSecsSinceEpoch();
    slot_retryFileListRequest();
    // The first request can end the dialog right away: a refusal in sendCurrent calls reject(),
    // and done() sets ended. Running exec() after that would open a dialog that is already
    // finished.
    if (!ended)
        exec();
}

NetworkFileBrowser::~NetworkFileBrowser()
{
    // Covers destruction without a preceding done(). After done() both pointers are null and
    // stopReply returns at once.
    ended = true;
    stopReply(listReply);
    stopReply(fileReply);
}

void NetworkFileBrowser::stopReply(QPointer<QNetworkReply>& reply)
{
    if (!reply)
        return;
    // Disconnected first: an aborted reply finishes at once and would retry.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
}

void NetworkFileBrowser::done(int result)
{
    // accept(), reject() and closing the window all come through here. The flag is set first so
    // that a retry timer still pending finds it and sends nothing.
    ended = true;
    stopReply(listReply);
    stopReply(fileReply);
    QDialog::done(result);
}

bool NetworkFileBrowser::retryAllowed() const
{
    // Measured from the start of the stage, not from the last attempt. A failure after 4900 ms
    // still earns another attempt 500 ms later, one after 5000 ms does not.
    return QDateTime::currentMSecsSinceEpoch() - startTime < RetryForMs;
}

// ---- choosing --------------------------------------------------------------------

void NetworkFileBrowser::slot_acceptDialog()
{
    const QModelIndex current = listView->currentIndex();
    // The index belongs to the filter model, and its data is the name shown, so no mapping to the
    // source model is needed. With no current row, OK does nothing and the dialog stays open.
    if (current.isValid())
        downloadFile(current.data().toString());
}

void NetworkFileBrowser::slot_setFilter(const QString& pattern)
{
    // The expression set here replaces the one the filter held, so it has to carry the case option
    // itself.
    filterModel->setFilterRegularExpression(
        QRegularExpression(filterPattern(pattern), QRegularExpression::CaseInsensitiveOption));
    // Gives OK a row to act on when none is current; a row that is still current is kept.
    if (filterModel->rowCount() > 0 && !listView->currentIndex().isValid())
        listView->setCurrentIndex(filterModel->index(0, 0));
}

void NetworkFileBrowser::slot_activated(const QModelIndex& index)
{
    if (index.isValid())
        downloadFile(index.data().toString());
}

void NetworkFileBrowser::downloadFile(const QString& name)
{
    if (ended)
        return;
    // Stored before the download starts, so a chosen name does not prove that text() holds a file.
    chosenName = name;
    // A second choice would overwrite the request and reply of the running download. The list and
    // OK are not enabled again, because success and final failure both close the dialog.
    listView->setEnabled(false);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Opens a new retry window; the one for the list may have run out while the user was choosing.
    startTime = QDateTime::currentMSecsSinceEpoch();
    // The name is encoded to remain one path segment: "A B#1" with suffix ".xml" ends the address
    // with "A%20B%231.xml", where a bare "#" would begin a fragment.
    request = HttpsFetcher::request(
        QUrl(filesBaseUrl + QString::fromLatin1(QUrl::toPercentEncoding(name)) + suffix, QUrl::StrictMode));
    slot_retryDownloadRequest();
}

// ---- requests --------------------------------------------------------------------

QNetworkReply* NetworkFileBrowser::sendCurrent(const char* errorPrefix, qint64 maxBytes)
{
    QString error;
    QNetworkReply* reply = HttpsFetcher::sendGet(request, maxBytes, this, &error);
    if (!reply) {
        showError(QString::fromLatin1(errorPrefix) + error, this);
        // A refused address would be refused again, so there is no retry. Callers have to check
        // for null, as the dialog has ended by then.
        reject();
        return nullptr;
    }
    connect(reply, &QNetworkReply::downloadProgress, this, &NetworkFileBrowser::slot_downloadProgress);
    return reply;
}

void NetworkFileBrowser::slot_retryFileListRequest()
{
    if (ended)
        return;
    progressBar->setValue(0);
    listReply = sendCurrent("NetworkFileBrowser file list - ", MaxListBytes);
    if (listReply)
        connect(listReply, &QNetworkReply::finished, this, &NetworkFileBrowser::slot_fileListReceived);
}

void NetworkFileBrowser::slot_retryDownloadRequest()
{
    if (ended)
        return;
    progressBar->setValue(0);
    fileReply = sendCurrent("NetworkFileBrowser file download - ", MaxFileBytes);
    if (fileReply)
        connect(fileReply, &QNetworkReply::finished, this, &NetworkFileBrowser::slot_fileDownloaded);
}

void NetworkFileBrowser::slot_downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // An unknown length arrives as -1 and leaves the bar at 0, as does a length of 0, which could
    // not be divided by. Multiplying first keeps the fraction: 3 of 8 bytes give 300 / 8 = 37.
    progressBar->setValue(bytesTotal > 0 ? int(bytesReceived * 100 / bytesTotal) : 0);
}

void NetworkFileBrowser::slot_fileListReceived()
{
    QNetworkReply* reply = listReply;
    // Accepts just the signal of the current reply; a direct call, which has no sender, is
    // ignored.
    if (!reply || reply != sender())
        return;
    // Cleared before the exits below, because reject() runs done(), which would otherwise stop a
    // reply that is already being handled.
    listReply = nullptr;
    const QString error = HttpsFetcher::replyError(reply);
    // Read before close(), which discards unread data.
    const QByteArray body = error.isEmpty() ? reply->readAll() : QByteArray();
    reply->close();
    reply->deleteLater();

    if (error.isEmpty()) {
        // An empty answer counts as a final failure and is not asked for again.
        if (body.isEmpty()) {
            showError(tr("Error downloading file list"), this);
            reject();
            return;
        }
        QStringList names = namesFromList(body);
        // By code point, so capitals come first.
        std::sort(names.begin(), names.end());
        for (const QString& name : std::as_const(names)) {
            auto* item = new QStandardItem(name);
            item->setEditable(false);
            itemModel->appendRow(item);
        }
        filterBox->setFocus();
        return;
    }
    // An answer over the cap will not shrink by asking again.
    if (!HttpsFetcher::isTooLarge(reply) && retryAllowed()) {
        // With the dialog as context, the timer's call is dropped if the dialog is destroyed
        // first; if it has merely ended, the slot returns early.
        QTimer::singleShot(RetryDelayMs, this, &NetworkFileBrowser::slot_retryFileListRequest);
        return;
    }
    qDebug().noquote() << Q_FUNC_INFO << request.url().toDisplayString() << error;
    showError(QStringLiteral("NetworkFileBrowser file list - ") + error, this);
    reject();
}

void NetworkFileBrowser::slot_fileDownloaded()
{
    QNetworkReply* reply = fileReply;
    if (!reply || reply != sender())
        return;
    // Cleared first for the same reason as listReply: accept() and reject() both run done().
    fileReply = nullptr;
    const QString error = HttpsFetcher::replyError(reply);
    const QByteArray body = error.isEmpty() ? reply->readAll() : QByteArray();
    reply->close();
    reply->deleteLater();

    if (error.isEmpty()) {
        if (body.isEmpty()) {
            showError(tr("Error downloading file"), this);
            reject();
            return;
        }
        // A definition file is decoded as a file of it would be, in the encoding it names.
        QString decodeError;
        if (suffix == QLatin1String(".xml")) {
            // A decoding error is final: its text is shown and the dialog rejected, without
            // another download.
            if (!XmlInput::decode(body, reply->url().fileName(), &downloadedText, &decodeError)) {
                qDebug().noquote() << Q_FUNC_INFO << decodeError;
                showError(decodeError, this);
                reject();
                return;
            }
        } else {
            downloadedText = QString::fromUtf8(body);
        }
        accept();
        return;
    }
    // The reply is still readable here, since deleteLater() waits for the event loop. The retry
    // window counts from downloadFile.
    if (!HttpsFetcher::isTooLarge(reply) && retryAllowed()) {
        QTimer::singleShot(RetryDelayMs, this, &NetworkFileBrowser::slot_retryDownloadRequest);
        return;
    }
    qDebug().noquote() << Q_FUNC_INFO << request.url().toDisplayString() << error;
    showError(QStringLiteral("NetworkFileBrowser file download - ") + error, this);
    reject();
}

// ---- keys ------------------------------------------------------------------------

bool NetworkFileBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filterBox) {
        if (event->type() == QEvent::KeyPress) {
            // Returning true keeps a key that moved the row from the line edit; other keys pass on
            // and edit the filter text.
            if (FilterBoxKeys::moveCurrentRow(listView, static_cast<QKeyEvent*>(event),
                                              FilterBoxKeys::NoCurrentRow::FromAbove))
                return true;
        } else if (event->type() == QEvent::FocusIn
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            // Delayed until the focus event has been handled, because this filter runs before the
            // line edit sees it. Focus by mouse is left out so that a click can place the cursor.
            QTimer::singleShot(0, filterBox, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}
