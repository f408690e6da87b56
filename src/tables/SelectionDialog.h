#pragma once
// The one modal list for picking one item: run channels, channel setups or
// named items, narrowed by words typed into the filter field. The caller fills
// it once with one of the three set* calls, runs exec() and, on Accepted, reads
// the getter that belongs to that fill.

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QString>

class ChannelSetup;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class RunChannel;

class SelectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectionDialog(QWidget* parent = nullptr, const QString& title = tr("Select Item"));

    // Run channels; unavailable ones are grey or hidden ("Hide unavailable channels").
    void setChannelIds(const QList<RunChannel*>& channelList);
    RunChannel* selectedChannelId() const;

    // Channel setups (key, display name).
    void setChannels(const QList<ChannelSetup*>& setupList);
    ChannelSetup* selectedChannel() const;

    // (name, title) pairs; both columns show the name.
    void setNamedItems(const QList<QPair<QString, QString>>& items);
    QString selectedName() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slot_acceptDialog();
    void slot_setFilter(const QString& pattern);
    void slot_activated(const QModelIndex& index);
    void slot_updateUnavailableChannelsVisibility(bool hideUnavailable);

private:
    // Model row of the accepted proxy index, -1 when none was accepted.
    int selectedRow() const;

    QCheckBox* hideUnavailableBox = nullptr;
    QLineEdit* filterEdit = nullptr;
    QTableView* view = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QStandardItemModel* model = nullptr;
    QList<RunChannel*> channels;
    QList<RunChannel*> shownChannels;
    QList<ChannelSetup*> setups;
    QList<QPair<QString, QString>> namedItems;
    QModelIndex selectedIndex;
    QSortFilterProxyModel* proxy = nullptr;
};
