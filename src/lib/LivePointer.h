#pragma once

#include <QObject>
#include <QPointer>

// A guarded pointer like QPointer that also reads as null while its object is
// being destroyed: QPointer<T> keeps handing out a T* until ~QObject has run,
// after ~T has already turned the object back into a plain QObject/QWidget.
// Event filters and slots that run during that teardown must not use it as a T.
template<class T> class LivePointer
{
public:
    LivePointer() = default;
    LivePointer(T* object)
        : guarded(object)
    { }
    LivePointer& operator=(T* object)
    {
        guarded = object;
        return *this;
    }

    T* data() const { return qobject_cast<T*>(guarded.data()); }
    operator T*() const { return data(); }
    T* operator->() const { return data(); }
    T& operator*() const { return *data(); }
    bool isNull() const { return data() == nullptr; }
    // The object itself, also while it is being destroyed (to disconnect from it).
    QObject* object() const { return guarded.data(); }

private:
    QPointer<QObject> guarded;
};
