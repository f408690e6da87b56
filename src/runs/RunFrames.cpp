/*
 * Holds the frame lists of a run and lets code that knows a dataset merely by its kind number
 * reach the typed list behind it. One switch, expanded into a const and a non-const visit, hands
 * the matching list to a generic callable; counting, raw reading, resizing and clearing all go
 * through it. The switch sends an unmatched number to its default list, so the public entry points
 * check the range before calling it. A reader calls resizeRaw, then fills the returned storage,
 * and count reports the new size from the resize on, before the records are written.
 */
#include "runs/RunFrames.h"

#include "runs/RunFileFrameTable.h"

#include <type_traits>

// Calls f with the list of a kind; f must accept any QList<record>.
#define RUNFRAMES_VISIT_BODY                                                                                           \
    switch (kind) {                                                                                                    \
    case Frame_freq_1:                                                                                                 \
        return f(freq[0]);                                                                                             \
    case Frame_freq_2:                                                                                                 \
        return f(freq[1]);                                                                                             \
    case Frame_freq_3:                                                                                                 \
        return f(freq[2]);                                                                                             \
    case Frame_freq_4:                                                                                                 \
        return f(freq[3]);                                                                                             \
    case Frame_freq_5:                                                                                                 \
        return f(freq[4]);                                                                                             \
    case Frame_freq_6:                                                                                                 \
        return f(freq[5]);                                                                                             \
    case Frame_loadCell:                                                                                               \
        return f(loadCell);                                                                                            \
    case Frame_loadCellV2:                                                                                             \
        return f(loadCellV2);                                                                                          \
    case Frame_accController:                                                                                          \
        return f(accController);                                                                                       \
    case Frame_speedController:                                                                                        \
        return f(speedController);                                                                                     \
    case Frame_torqueController:                                                                                       \
        return f(torqueController);                                                                                    \
    case Frame_ainController:                                                                                          \
        return f(ainController);                                                                                       \
    case Frame_accControllerSP:                                                                                        \
        return f(accControllerSP);                                                                                     \
    case Frame_speedControllerSP:                                                                                      \
        return f(speedControllerSP);                                                                                   \
    case Frame_torqueControllerSP:                                                                                     \
        return f(torqueControllerSP);                                                                                  \
    case Frame_ainControllerSP:                                                                                        \
        return f(ainControllerSP);                                                                                     \
    case Frame_pidDetails:                                                                                             \
        return f(pidDetails);                                                                                          \
    case Frame_pidDetailsV2:                                                                                           \
        return f(pidDetailsV2);                                                                                        \
    case Frame_ain:                                                                                                    \
        return f(ain);                                                                                                 \
    case Frame_ain_2:                                                                                                  \
        return f(ain_2);                                                                                               \
    case Frame_hpAin:                                                                                                  \
        return f(hpAin);                                                                                               \
    case Frame_ambient:                                                                                                \
        return f(ambient);                                                                                             \
    case Frame_obd:                                                                                                    \
        return f(obd);                                                                                                 \
    case Frame_can:                                                                                                    \
        return f(can);                                                                                                 \
    case Frame_channel:                                                                                                \
        return f(channel);                                                                                             \
    case Frame_audio_1:                                                                                                \
        return f(audio[0]);                                                                                            \
    case Frame_audio_2:                                                                                                \
        return f(audio[1]);                                                                                            \
    case Frame_serialInputChannel:                                                                                     \
        return f(serialInputChannel);                                                                                  \
    case Frame_modbus:                                                                                                 \
        return f(modbus);                                                                                              \
    default:                                                                                                           \
        return f(udsInputChannel);                                                                                     \
    }

// Turns a run-time kind into a compile-time record type: f is instantiated once per distinct list
// type, and the switch picks the call. The kind must already be within 0 to Frame_COUNT - 1,
// because the default branch would answer any other number with udsInputChannel.
template<typename F> auto RunFrames::visit(int kind, F&& f) const
{
    // The return type is deduced from all the branches together, so f has to return the same type
    // for every list. A callable returning list.constData() without a cast would not compile,
    // since freqFrame_t and canFrame_t pointers differ. Frame numbers start at one and array
    // indices at zero: Frame_freq_3 reaches freq[2].
    RUNFRAMES_VISIT_BODY
}

// Same dispatch for a mutable object: f receives the list by non-const reference and may replace
// it, which clear and resizeRaw depend on.
template<typename F> auto RunFrames::visit(int kind, F&& f)
{
    RUNFRAMES_VISIT_BODY
}

#undef RUNFRAMES_VISIT_BODY

namespace {

// Sizes a list of plain records without zero-filling it first: the whole dataset
// is read over it at once, so the memory is written exactly once. Null when the
// allocation fails (the list is then empty) or for no records.
template<typename T> void* allocateForOverwrite(QList<T>& list, qsizetype records)
{
    // The storage is handed out as raw bytes and no constructor runs on it, which is acceptable
    // just for types that can be copied bytewise. A record type gaining, say, a QString member
    // stops the build here.
    static_assert(std::is_trivially_copyable_v<T>);
    // This order keeps the old and new storage from existing side by side, unless another copy of
    // the list still shares the old one. The price is that the old records are gone even when the
    // allocation below fails.
    list = QList<T>(); // drop the old records before allocating the new ones
    // Zero records is a valid request that ends with an empty list, so a null result alone does
    // not tell a caller that memory ran out; the requested count has to be looked at too.
    if (records == 0)
        return nullptr;
    // Yields the array header and the pointer to the first element, with room for at least the
    // requested records but no element initialised.
    auto allocated = QTypedArrayData<T>::allocate(records);
    if (!allocated.first || !allocated.second)
        return nullptr;
    // The pointer object takes ownership of the allocation and sets the size to the full record
    // count at once. For 1000 records the list reports size 1000 while its contents are still
    // indeterminate, so nothing may read it before the caller has filled it.
    list = QList<T>(QArrayDataPointer<T>(allocated, records));
    // The new list is the sole owner of its storage, so data() does not detach here and the
    // address is that of the block just allocated.
    return list.data();
}

} // namespace

// The two sampling arrays have no initialisers of their own, so clear() gives them their first
// defined values.
RunFrames::RunFrames()
{
    clear();
}

// Brings the object to the same state as a newly constructed one, so it can be filled again for
// another run. Pointers obtained earlier from rawData or resizeRaw must not be used afterwards.
void RunFrames::clear()
{
    for (int kind = 0; kind < Frame_COUNT; ++kind) {
        // The lambda takes the list by reference, so the assignment reaches the member itself. Its
        // return value is the same type for each list, as visit demands, and is ignored here.
        visit(kind, [](auto& list) {
            decltype(list.size()) n = 0;
            list = {};
            return n;
        });
        // Sampling type and frequency go back to the table's nominal values together with the
        // lists, so values set for an earlier run do not stay behind with an empty dataset.
        samplingType[kind] = RunFileFrameTable::nominalSamplingType(kind);
        samplingFrequency[kind] = RunFileFrameTable::nominalSamplingFrequency(kind);
    }
}

// Number of records, not bytes, in the list of a kind; an unknown kind counts as empty.
qsizetype RunFrames::count(int kind) const
{
    // Without this check a number outside the range would fall into the default branch and report
    // the size of udsInputChannel.
    if (kind < 0 || kind >= Frame_COUNT)
        return 0;
    return visit(kind, [](const auto& list) { return list.size(); });
}

// Bytes per record come from the frame table, not from the list's element type, so the table's
// nominal size and the record struct have to agree for byte arithmetic on rawData and resizeRaw to
// hold.
qsizetype RunFrames::recordSize(int kind)
{
    return RunFileFrameTable::nominalRecordSize(kind);
}

// Read access to the storage as untyped bytes, spanning count(kind) records. The pointer lasts
// until the list is next resized, cleared or otherwise modified.
const void* RunFrames::rawData(int kind) const
{
    if (kind < 0 || kind >= Frame_COUNT)
        return nullptr;
    // constData() never detaches, so reading a list that shares its storage makes no copy. The
    // cast gives all branches the one return type that visit needs.
    return visit(kind, [](const auto& list) { return static_cast<const void*>(list.constData()); });
}

// An unknown kind or a negative count is refused before the list is touched, so its old records
// survive. From there on the old records are dropped, whatever the outcome.
void* RunFrames::resizeRaw(int kind, qsizetype records)
{
    if (kind < 0 || kind >= Frame_COUNT || records < 0)
        return nullptr;
    // The explicit return type keeps the callable uniform across lists. The sampling type and
    // frequency are left as they are; a caller that has other values for the dataset sets them
    // itself.
    return visit(kind, [records](auto& list) -> void* { return allocateForOverwrite(list, records); });
}

// Sums records times record size over the kinds, so it measures the payload and leaves out spare
// capacity and list headers. A list with 1000 records of 2 bytes adds 2000. Storage shared with
// another copy of the lists is counted in full here too.
qint64 RunFrames::totalBytes() const
{
    qint64 total = 0;
    // The count is widened before multiplying, so the product is formed in 64 bits even where
    // qsizetype is narrower.
    for (int kind = 0; kind < Frame_COUNT; ++kind)
        total += qint64(count(kind)) * recordSize(kind);
    return total;
}
