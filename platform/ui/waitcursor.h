#pragma once
// The application's wait cursors as scoped guards; the cursor before is back when the guard ends.

#include <Qt>

inline constexpr Qt::CursorShape crHourGlass = Qt::WaitCursor;
inline constexpr Qt::CursorShape crSQLWait = Qt::BusyCursor;

class TkxWaitCursor {
public:
    explicit TkxWaitCursor(Qt::CursorShape Shape = crHourGlass);
    ~TkxWaitCursor();
    TkxWaitCursor(const TkxWaitCursor&) = delete;
    TkxWaitCursor& operator=(const TkxWaitCursor&) = delete;
};
