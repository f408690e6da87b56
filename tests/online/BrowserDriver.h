#pragma once
// Answers the modal "Select Item" dialog the way a user does: waits for it to
// show and for its list, reads the names offered, then runs `act` (type into
// the filter, press Enter, or cancel).

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class NetworkFileBrowser;
class QLineEdit;
class QTableView;

class BrowserDriver : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(NetworkFileBrowser* browser)>;
    using Ready = std::function<bool(NetworkFileBrowser* browser)>;

    // Acts once, on the first dialog whose list is ready (by default: it shows a row).
    explicit BrowserDriver(Action act, Ready ready = Ready());

    // Typing the text into the filter, then Enter.
    static Action typeAndEnter(const QString& text);
    static Action cancel();

    // The names the list showed when the driver acted.
    QStringList offered;
    bool acted = false;

    static QLineEdit* filterBox(NetworkFileBrowser* browser);
    static QTableView* listView(NetworkFileBrowser* browser);
    static QStringList visibleNames(NetworkFileBrowser* browser);
    static int currentRow(NetworkFileBrowser* browser);

private:
    void poll();

    Action act;
    Ready ready;
    QTimer timer;
};
