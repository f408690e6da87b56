#pragma once
// The add step of a device table: the items' add, named in the log as the
// device table's own when an analysis table refuses the undo.

#include "tables/AbstractItemTableModelTemplate_AddItemsCommand.h"
#include "tables/AbstractParentTableModelTemplate.h"

#include <QDebug>

template<class T>
class AbstractParentTableModelTemplate_AddItemsCommand : public AbstractItemTableModelTemplate_AddItemsCommand<T>
{
public:
    using AbstractItemTableModelTemplate_AddItemsCommand<T>::AbstractItemTableModelTemplate_AddItemsCommand;

    void undo() override
    {
        if (!this->takeBack())
            qDebug() << Q_FUNC_INFO << "Model in Analyze mode!";
    }
};
