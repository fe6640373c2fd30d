// The thread's message queue: posted messages in order, the native events turned into
// messages when the queue runs dry, and WM_QUIT once nothing else is waiting.
#include "platform/native.h"
#include "platform/window_table.h"

namespace {

// The ring holds at most this many messages; once it is full, postMessage drops each new message
// rather than growing.
constexpr int kQueueSize = 1024;

// Entry i, counted from the oldest, sits at (head + i) % kQueueSize; nothing here moves head,
// because removals shift later entries back by one instead.
MSG queue[kQueueSize];
int head = 0;
int length = 0;

// A posted quit is kept apart from the ring, so a full queue cannot lose it, and PeekMessageW
// hands it out only when no other matching message waits.
bool quitPosted = false;
int quitCode = 0;

// A null window matches every window's messages; first and last both 0 match every message,
// otherwise the range is inclusive, e.g. WM_KEYDOWN to WM_SYSKEYUP takes 0x100 through 0x105.
bool matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window != nullptr && m.hwnd != window) {
        return false;
    }
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// Removes entry `at` (counted from the head), keeping the order of the rest.
void removeAt(int at) {
    // Each later entry moves one slot toward the head, wrapping with the modulus, so removing from
    // the middle costs time in proportion to the length.
    for (int i = at; i + 1 < length; ++i) {
        queue[(head + i) % kQueueSize] = queue[(head + i + 1) % kQueueSize];
    }
    --length;
}

// Scans from the oldest entry, so matches come out in posting order; with PM_NOREMOVE the message
// stays queued and the next peek sees it again.
bool takeQueued(MSG* out, HWND window, UINT first, UINT last, UINT remove) {
    for (int i = 0; i < length; ++i) {
        const MSG& m = queue[(head + i) % kQueueSize];
        if (matches(m, window, first, last)) {
            *out = m;
            if ((remove & PM_REMOVE) != 0) {
                removeAt(i);
            }
            return true;
        }
    }
    return false;
}

}  // namespace

void postMessage(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (length == kQueueSize) {
        return;
    }
    MSG& m = queue[(head + length) % kQueueSize];
    m.hwnd = handleOf(window);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // Time and cursor position are stamped when the message is posted, not when it is taken.
    m.time = timeGetTime();
    m.pt = cursorScreenPosition();
    ++length;
}

void dropMessagesOf(PlatformWindow* window) {
    HWND handle = handleOf(window);
    // Walks from the tail so that removeAt's shifting never moves an entry the loop has yet to
    // check.
    for (int i = length - 1; i >= 0; --i) {
        if (queue[(head + i) % kQueueSize].hwnd == handle) {
            removeAt(i);
        }
    }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    if (message == nullptr) {
        return FALSE;
    }
    if (takeQueued(message, window, first, last, remove)) {
        return TRUE;
    }
    // Native events are polled only when nothing queued matches; their callbacks post through
    // postMessage, so the queue is searched again.
    nativePollEvents();
    if (takeQueued(message, window, first, last, remove)) {
        return TRUE;
    }
    // A peek filtered to one window never sees WM_QUIT; it comes only when the range is open or
    // takes in 0x0012.
    bool wantsQuit = window == nullptr && ((first == 0 && last == 0) ||
                                           (WM_QUIT >= first && WM_QUIT <= last));
    if (quitPosted && wantsQuit) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(quitCode);
        message->time = timeGetTime();
        message->pt = cursorScreenPosition();
        if ((remove & PM_REMOVE) != 0) {
            // With PM_NOREMOVE the quit stays posted, and each later peek returns it again.
            quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    // No character messages: nothing reads them.
    (void)message;
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (message == nullptr) {
        return 0;
    }
    // A handle that liveWindow does not resolve is dropped, with 0 as the result.
    PlatformWindow* window = liveWindow(message->hwnd);
    if (window == nullptr) {
        return 0;
    }
    return sendMessage(window, message->message, message->wParam, message->lParam);
}

// A second call before the quit is taken only replaces the code; at most one WM_QUIT is pending.
void PostQuitMessage(int code) {
    quitPosted = true;
    quitCode = code;
}
