/*
 * Carries a dataset's state changes and moves to its links through the enabled sources, and keeps
 * for each link a window of buffered record ordinals. SetState, Moved, Resynced and EnableControls
 * adjust windows before they deliver events, so a link that reacts already sees its new m_first.
 * Sources and links register in each other's pointer vectors, and the destructors undo that.
 * Delivery loops run over copies of the vectors, so a handler that attaches or detaches does not
 * break the iteration. Ordinals start at 1; an m_first of 0 means no window.
 */
#include "platform/db/dataset.h"

#include <atomic>

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_commitMutex;
std::function<bool()> g_updateToCommit;
}  // namespace

// The swap hands back the previous reader, so a caller can restore it later. An empty function
// removes the reader.
std::function<bool()> SetFDUpdateToCommitProc(std::function<bool()> proc) {
    std::lock_guard lock(g_commitMutex);
    std::swap(g_updateToCommit, proc);
    return proc;
}

bool FDUpdateToCommit() {
    std::function<bool()> proc;
    {
        // The reader is copied under the lock and called after its release, so a reader that calls
        // SetFDUpdateToCommitProc does not deadlock on this non-recursive mutex.
        std::lock_guard lock(g_commitMutex);
        proc = g_updateToCommit;
    }
    return proc ? proc() : true;
}

// --- dataset ---

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() {
    // SetDataSet(nullptr) erases the source from m_sources, hence the copy. The source clears its
    // pointer before it notifies, so links see no dataset during this ActiveChange.
    const std::vector<TDataSource*> sources = m_sources;
    for (TDataSource* s : sources) s->SetDataSet(nullptr);
}

std::vector<TDataLink*> TDataSet::Links() const {
    std::vector<TDataLink*> links;
    for (TDataSource* s : m_sources)
        if (s->Enabled()) links.insert(links.end(), s->m_links.begin(), s->m_links.end());
    return links;
}

void TDataSet::SetState(TDataSetState state) {
    if (state == m_state) return;
    const bool activeChange = state == dsInactive || m_state == dsInactive;
    m_state = state;
    // Going from edit to insert or back keeps the flag; a change to browse or inactive clears it.
    if (state != dsEdit && state != dsInsert) m_modified = false;
    if (activeChange) {
        // AdjustWindow asks the virtual Active(), not m_state. The derived class must therefore
        // report active before it calls SetState on opening, or the windows stay at 0.
        for (TDataLink* l : Links()) l->m_first = 0;
        if (state != dsInactive)
            for (TDataLink* l : Links()) AdjustWindow(l, TMoveKind::First, 0);
        DataEvent(TDataEvent::ActiveChange);
    } else {
        DataEvent(TDataEvent::EditingChange);
    }
}

void TDataSet::DataEvent(TDataEvent event, TFDField* field) {
    for (TDataSource* s : std::vector<TDataSource*>(m_sources))
        s->Notify(event, field, 0, ControlsDisabled());
}

// Moves one window after the current record moved. With 10 buffered records, a Jump to record 50
// gives 50 - 4 = 46, so 46..55. If the data ends at 52, the window moves back to 43..52.
void TDataSet::AdjustWindow(TDataLink* link, TMoveKind kind, int distance) {
    if (!Active()) {
        link->m_first = 0;
        return;
    }
    const int cur = CurrentOrdinal();
    const int count = std::max(link->m_bufferCount, 1);
    int first = link->m_first;
    // Without a current record the window is set to start at 1 and nothing is fetched.
    if (cur <= 0) {
        link->m_first = 1;
        return;
    }
    if (first <= 0 && kind == TMoveKind::Step) kind = TMoveKind::Jump;
    switch (kind) {
        case TMoveKind::First:
            first = 1;
            break;
        case TMoveKind::Last:
            first = cur - count + 1;
            break;
        case TMoveKind::Step:
            // A step at least as long as the window that lands outside it centers the record. A
            // shorter one scrolls just enough: with window 1..10 and current record 11, first
            // becomes 2.
            if (std::abs(distance) >= count && (cur < first || cur >= first + count))
                first = cur - (count - 1) / 2;
            else if (cur < first)
                first = cur;
            else if (cur >= first + count)
                first = cur - count + 1;
            break;
        case TMoveKind::Jump:
            first = cur - (count - 1) / 2;
            break;
    }
    // Last and Jump can go below 1 near the start: record 3 with 10 buffered gives 3 - 10 + 1 =
    // -6.
    first = std::max(first, 1);
    // A window that runs past the end of the data moves back, as far as it can.
    const int found = RecordsUpTo(first + count - 1);
    if (found < first + count - 1) first = std::max(1, found - count + 1);
    first = std::min(first, cur);
    link->m_first = first;
}

void TDataSet::Moved(TMoveKind kind, int distance) {
    const bool disabled = ControlsDisabled();
    for (TDataSource* s : std::vector<TDataSource*>(m_sources)) {
        if (!s->Enabled()) continue;
        for (TDataLink* l : std::vector<TDataLink*>(s->m_links)) {
            const int before = l->m_first;
            AdjustWindow(l, kind, distance);
            // A silenced visual link has its window moved all the same; EnableControls tells it
            // later.
            if (disabled && l->m_visual) continue;
            l->Deliver(TDataEvent::DataSetScroll, nullptr, l->m_first - before);
        }
    }
}

void TDataSet::Resynced() {
    // Distance 0 is below the smallest window size, so an existing window scrolls just enough and
    // is not centered.
    for (TDataLink* l : Links()) AdjustWindow(l, TMoveKind::Step, 0);
    DataEvent(TDataEvent::DataSetChange);
}

void TDataSet::BufferedRange(int* first, int* last) const {
    *first = 0;
    *last = -1;
    for (const TDataLink* l : Links()) {
        if (l->m_first <= 0) continue;
        const int end = l->m_first + std::max(l->m_bufferCount, 1) - 1;
        // last < first marks that no window was found yet. Windows 5..14 and 40..49 give 5..49,
        // the gap included; with no window the result stays 0..-1.
        if (*last < *first) {
            *first = l->m_first;
            *last = end;
        } else {
            *first = std::min(*first, l->m_first);
            *last = std::max(*last, end);
        }
    }
}

void TDataSet::FieldsChanged() {
    // One counter serves the datasets of the whole process, and it is atomic because they may live
    // in different threads. The first value given out is 1.
    static std::atomic<quint64> Counter{0};
    m_fieldsGeneration = ++Counter;
}

bool TDataSet::ReadBookmarkRecord(const TBookmark& bookmark) {
    const int ordinal = Active() ? BookmarkOrdinal(bookmark) : 0;
    if (ordinal <= 0) return false;
    SetReadOrdinal(ordinal == CurrentOrdinal() ? 0 : ordinal);
    return true;
}

void TDataSet::CheckBrowseMode() {
    if (m_state != dsEdit && m_state != dsInsert) return;
    // Must come before the test of m_modified: links write their pending edits here, which can set
    // the flag. Tested earlier, a typed but unwritten value would be cancelled.
    DataEvent(TDataEvent::UpdateData);
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::DisableControls() {
    // The outermost call alone records the open state, which EnableControls compares with the
    // state at the end.
    if (m_disableCount++ == 0) m_activeAtDisable = Active();
}

void TDataSet::EnableControls() {
    if (m_disableCount == 0 || --m_disableCount > 0) return;
    for (TDataLink* l : Links()) AdjustWindow(l, TMoveKind::Step, 0);
    DataEvent(m_activeAtDisable != Active() ? TDataEvent::ActiveChange : TDataEvent::DataSetChange);
}

void TDataSet::FocusField(TFDField* field) {
    // The links are asked in turn, each with its own pointer; the first that clears it ends the
    // search.
    for (TDataLink* l : Links()) {
        if (ControlsDisabled() && l->m_visual) continue;
        TFDField* f = field;
        l->FocusControl(&f);
        if (!f) break;
    }
}

// --- source ---

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* l : links) l->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet) return;
    if (m_dataSet) std::erase(m_dataSet->m_sources, this);
    m_dataSet = dataSet;
    if (m_dataSet) m_dataSet->m_sources.push_back(this);
    for (TDataLink* l : std::vector<TDataLink*>(m_links)) {
        // The window stays 0 when there is no dataset or the source is disabled, since
        // AdjustWindow is then not called.
        l->m_first = 0;
        if (m_dataSet && m_enabled) m_dataSet->AdjustWindow(l, TDataSet::TMoveKind::First, 0);
        l->Deliver(TDataEvent::ActiveChange, nullptr, 0);
    }
}

void TDataSource::SetEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    for (TDataLink* l : std::vector<TDataLink*>(m_links)) {
        l->m_first = 0;
        if (on && m_dataSet) m_dataSet->AdjustWindow(l, TDataSet::TMoveKind::First, 0);
        l->Deliver(TDataEvent::ActiveChange, nullptr, 0);
    }
}

void TDataSource::Notify(TDataEvent event, TFDField* field, int info, bool controlsDisabled) {
    if (!m_enabled) return;
    for (TDataLink* l : std::vector<TDataLink*>(m_links)) {
        // UpdateData passes even while controls are disabled, because a visual control may hold an
        // edit that has to reach the record before the post.
        if (controlsDisabled && l->m_visual && event != TDataEvent::UpdateData) continue;
        l->Deliver(event, field, info);
    }
}

// --- link ---

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Just the registration is dropped. By now the derived part is gone, so a virtual
    // ActiveChanged call would reach the empty base version.
    if (m_source) std::erase(m_source->m_links, this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == m_source) return;
    if (m_source) std::erase(m_source->m_links, this);
    m_source = source;
    m_first = 0;
    if (m_source) {
        m_source->m_links.push_back(this);
        if (TDataSet* ds = DataSet(); ds && m_source->Enabled())
            ds->AdjustWindow(this, TDataSet::TMoveKind::First, 0);
    }
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return m_source ? m_source->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    const TDataSet* ds = DataSet();
    return ds && m_source->Enabled() && ds->Active();
}

bool TDataLink::Editing() const {
    const TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

void TDataLink::SetBufferCount(int count) {
    count = std::max(count, 1);
    if (count == m_bufferCount) return;
    m_bufferCount = count;
    // A smaller window may have to move: first 1, current record 10 and a count of 5 give first 6.
    // No event is sent.
    if (Active()) DataSet()->AdjustWindow(this, TDataSet::TMoveKind::Step, 0);
}

int TDataLink::RecordCount() const {
    if (!Active() || m_first <= 0) return 0;
    TDataSet* ds = DataSet();
    // May fetch records. With first 1, 10 buffered and 3 records found, the result is 3.
    const int found = ds->RecordsUpTo(m_first + m_bufferCount - 1);
    return std::clamp(found - m_first + 1, 0, m_bufferCount);
}

int TDataLink::ActiveRecord() const {
    if (!Active() || m_first <= 0) return 0;
    const TDataSet* ds = DataSet();
    const int read = ds->ReadOrdinal();
    // The result counts from 0 and follows the record the fields read, if one was set: window
    // 5..14 and record 7 give 2.
    return (read > 0 ? read : ds->CurrentOrdinal()) - m_first;
}

void TDataLink::SetActiveRecord(int index) {
    if (!Active() || m_first <= 0) return;
    TDataSet* ds = DataSet();
    const int ordinal = m_first + index;
    ds->SetReadOrdinal(ordinal == ds->CurrentOrdinal() ? 0 : ordinal);
}

bool TDataLink::Edit() {
    TDataSet* ds = DataSet();
    // Edit is called from browse alone; a dataset already in edit or insert passes straight to the
    // result. The return value is the state reached, so an Edit that changed nothing gives false.
    if (!m_readOnly && ds && m_source->AutoEdit() && ds->State() == dsBrowse) ds->Edit();
    return Editing();
}

void TDataLink::UpdateRecord() {
    // While UpdateData runs, Deliver skips a further UpdateData event for this link, which stops
    // recursion. The destructor of reset clears the flag even when UpdateData throws.
    m_updating = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_updating};
    UpdateData();
}

void TDataLink::Deliver(TDataEvent event, TFDField* field, int info) {
    switch (event) {
        case TDataEvent::ActiveChange:
            ActiveChanged();
            break;
        case TDataEvent::DataSetChange:
            DataSetChanged();
            break;
        case TDataEvent::DataSetScroll:
            DataSetScrolled(info);
            break;
        case TDataEvent::EditingChange:
            EditingChanged();
            break;
        case TDataEvent::RecordChange:
            RecordChanged(field);
            break;
        case TDataEvent::LayoutChange:
            LayoutChanged();
            break;
        case TDataEvent::FocusControl: {
            // The link's answer is dropped here, so the event goes on to the other links, unlike
            // in FocusField.
            TFDField* f = field;
            FocusControl(&f);
            break;
        }
        case TDataEvent::UpdateData:
            if (!m_updating) UpdateRecord();
            break;
    }
}
