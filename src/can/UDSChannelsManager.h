#pragma once
// The list of UDS channel definitions: a button offering the download of
// ready-made channels while the list is empty, a name filter, an availability
// filter and the table. Empty until init().

#include <QWidget>

class MultipleSortFilterProxyModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class UDSChannelModel;

class UDSChannelsManager : public QWidget
{
    Q_OBJECT
public:
    explicit UDSChannelsManager(QWidget* parent = nullptr);

    // Builds the content over the table (the process-wide one when none is
    // given) and loads the table from its file. Once.
    void init(UDSChannelModel* table = nullptr);

    QPushButton* emptyListButton = nullptr;
    QLineEdit* filterLineEdit = nullptr;
    QComboBox* availabilityFilterComboBox = nullptr;
    QTableView* tableView = nullptr;
    MultipleSortFilterProxyModel* proxyModel = nullptr;

public slots:
    void slot_filterTextChanged(const QString& text);
    void slot_availabilityFilterChanged(int index);
    void slot_updateEmptyListWarningVisibility();

private:
    UDSChannelModel* model = nullptr;
};
