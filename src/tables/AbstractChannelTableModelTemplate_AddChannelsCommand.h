#pragma once
// The add step of a channel table: the items' add, named in the log as the
// channel table's own when an analysis table refuses the undo.

#include "tables/AbstractChannelTableModelTemplate.h"
#include "tables/AbstractItemTableModelTemplate_AddItemsCommand.h"

#include <QDebug>

template<class T>
class AbstractChannelTableModelTemplate_AddChannelsCommand : public AbstractItemTableModelTemplate_AddItemsCommand<T>
{
public:
    using AbstractItemTableModelTemplate_AddItemsCommand<T>::AbstractItemTableModelTemplate_AddItemsCommand;

    void undo() override
    {
        if (!this->takeBack())
            qDebug() << Q_FUNC_INFO << "Model in Analyze mode!";
    }
};
