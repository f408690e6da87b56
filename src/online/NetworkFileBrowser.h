#pragma once
// The dialog "Select Item": lists the files of one online kind, filters them and
// downloads the chosen one. The list address answers one name per line; a file
// is fetched from filesBaseUrl + name + "." + extension. A request that fails is
// sent again every 500 ms until 5 s have passed since the first. The dialog runs
// modally inside the constructor; afterwards text() is the downloaded file,
// empty when cancelled or failed (errors were shown). The caller destroys it.

#include <QDialog>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QLineEdit;
class QModelIndex;
class QNetworkReply;
class QProgressBar;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

class NetworkFileBrowser : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 MaxListBytes = 1 << 20;
    static constexpr qint64 MaxFileBytes = 8 << 20;
    static constexpr qint64 RetryForMs = 5000;
    static constexpr int RetryDelayMs = 500;

    NetworkFileBrowser(const QString& listUrl, const QString& filesBaseUrl, const QString& extension,
                       QWidget* parent = nullptr);
    ~NetworkFileBrowser() override;

    QString text() const { return downloadedText; }
    QString getChosenName() const { return chosenName; }

    // The names offered from a list answer: one per line, a carriage return
    // before the line feed dropped, empty lines dropped, names that would not be
    // one path segment ("/", "\", "." and "..") left out.
    static QStringList namesFromList(const QByteArray& body);

    // The filter of the typed words: a row matches when it holds every
    // blank-separated word. Words that are no valid expression match literally.
    static QString filterPattern(const QString& text);

    void downloadFile(const QString& name);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_acceptDialog();
    void slot_setFilter(const QString& pattern);
    void slot_activated(const QModelIndex& index);
    void slot_fileListReceived();
    void slot_fileDownloaded();
    void slot_downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void slot_retryFileListRequest();
    void slot_retryDownloadRequest();

protected:
    // Cancel and final errors end here: the running request is aborted first.
    void done(int result) override;

private:
    void stopReply(QPointer<QNetworkReply>& reply);
    // Sends the current request; false (error shown, dialog rejected) when refused.
    QNetworkReply* sendCurrent(const char* errorPrefix, qint64 maxBytes);
    bool retryAllowed() const;

    QString filesBaseUrl;
    QString downloadedText;
    QString chosenName;
    QProgressBar* progressBar = nullptr;
    QLineEdit* filterBox = nullptr;
    QTableView* listView = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QStandardItemModel* itemModel = nullptr;
    QSortFilterProxyModel* filterModel = nullptr;
    QPointer<QNetworkReply> listReply;
    QPointer<QNetworkReply> fileReply;
    QString suffix;
    qint64 startTime = 0;
    QNetworkRequest request;
    bool ended = false;
};
