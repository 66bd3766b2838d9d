// The text editor behind the text, float and integer boxes.
//
// Keys come from the key-event ring, not from SDL text input: only key codes
// 32..122 type characters (with a US Shift table), so braces, "|" and "~"
// cannot be typed and Caps Lock has no effect. The editor advances the shared
// cursor keyEventFrameStart, so keys typed into a field never reach the game
// controls that read the ring later in the frame.
//
// Each field keeps its own maxLength in its widget record. The editor works
// with the limit of the widget it edits and writes a text field back bounded
// by that limit, so the caller's buffer (maxLength + 1 bytes) is never
// overrun, whatever other fields were placed in the same frame.

#include "draw/gui.h"
#include "foundation/scancodes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr int FIRST_TYPED_KEY = 32;
static constexpr int LAST_TYPED_KEY = 122;

static int TextLength()
{
    return (int)strnlen(guiEdit.buffer, GUI_EDIT_CAPACITY - 1);
}

static void ClampSelection()
{
    guiEdit.buffer[GUI_EDIT_CAPACITY - 1] = 0;
    int length = TextLength();
    if (guiEdit.selectionStart < 0) {
        guiEdit.selectionStart = 0;
    }
    if (guiEdit.selectionStart > length) {
        guiEdit.selectionStart = length;
    }
    if (guiEdit.caret < 0) {
        guiEdit.caret = 0;
    }
    if (guiEdit.caret > length) {
        guiEdit.caret = length;
    }
}

// The character a key code types, with the US layout's Shift pairs.
static int ShiftedCharacter(int keycode, int shift)
{
    if (!shift) {
        return keycode;
    }
    if (keycode >= 'a' && keycode <= 'z') {
        return keycode - 'a' + 'A';
    }
    switch (keycode) {
    case '=': return '+';
    case ';': return ':';
    case '9': return '(';
    case '8': return '*';
    case '7': return '&';
    case '6': return '^';
    case '5': return '%';
    case '4': return '$';
    case '3': return '#';
    case '2': return '@';
    case '1': return '!';
    case '0': return ')';
    case '/': return '?';
    case '.': return '>';
    case '-': return '_';
    case ',': return '<';
    case '\'': return '"';
    default: return keycode;
    }
}

int ZDNextEditKey()
{
    ClampSelection();
    if (keyEventFrameStart < 0 || keyEventFrameStart >= KEY_EVENT_RING) {
        keyEventFrameStart = keyEventWrite;
    }
    while (keyEventFrameStart != keyEventWrite) {
        const KeyEvent e = keyEvents[keyEventFrameStart];
        keyEventFrameStart = (keyEventFrameStart + 1) % KEY_EVENT_RING;
        if (e.released) {
            continue;
        }
        // Return and Escape act on their press only: the repeats of a held
        // Return (the one that opened the chat line, held over a slow
        // frame) would end the edit before anything is typed.
        if (e.repeat && (e.scancode == SCANCODE_RETURN || e.scancode == SCANCODE_ESCAPE)) {
            continue;
        }
        const int shift = e.modifiers & KEY_MOD_SHIFT;
        const int length = TextLength();
        switch (e.scancode) {
        case SCANCODE_ESCAPE: return GUI_EDIT_ESCAPE;
        case SCANCODE_DELETE: return GUI_EDIT_DELETE;
        case SCANCODE_BACKSPACE: return GUI_EDIT_BACKSPACE;
        case SCANCODE_RETURN: return GUI_EDIT_RETURN;
        case SCANCODE_TAB: return shift ? GUI_EDIT_SHIFT_TAB : GUI_EDIT_TAB;
        case SCANCODE_LSHIFT: continue;
        case SCANCODE_INSERT:
            guiEdit.overwrite ^= 1;
            continue;
        case SCANCODE_HOME: guiEdit.caret = 0; break;
        case SCANCODE_END: guiEdit.caret = length; break;
        case SCANCODE_LEFT:
            if (guiEdit.caret > 0) {
                guiEdit.caret--;
            }
            break;
        case SCANCODE_RIGHT:
            if (guiEdit.caret < length) {
                guiEdit.caret++;
            }
            break;
        default:
            if (e.keycode >= FIRST_TYPED_KEY && e.keycode <= LAST_TYPED_KEY) {
                return ShiftedCharacter(e.keycode, shift);
            }
            continue;
        }
        // The caret moved: without Shift the selection collapses onto it.
        if (!shift) {
            guiEdit.selectionStart = guiEdit.caret;
        }
        ClampSelection();
    }
    return GUI_EDIT_NONE;
}

int ZDDeleteSelection()
{
    int lo = guiEdit.selectionStart < guiEdit.caret ? guiEdit.selectionStart : guiEdit.caret;
    int hi = guiEdit.selectionStart < guiEdit.caret ? guiEdit.caret : guiEdit.selectionStart;
    int length = TextLength();
    if (lo < 0) {
        lo = 0;
    }
    if (hi > length) {
        hi = length;
    }
    if (lo >= hi) {
        return 0;
    }
    std::memmove(guiEdit.buffer + lo, guiEdit.buffer + hi, (size_t)(length - hi + 1));
    guiEdit.caret = lo;
    guiEdit.selectionStart = lo;
    return 1;
}

static int WidgetMaxLength(const Widget& w)
{
    if (w.maxLength < 0) {
        return 0;
    }
    return w.maxLength < GUI_EDIT_CAPACITY - 1 ? w.maxLength : GUI_EDIT_CAPACITY - 1;
}

int ZDTextHitTest(int widget, float px)
{
    if (widget < 0 || widget >= GUI_WIDGETS) {
        return 0;
    }
    const Widget& w = guiWidgets[widget];
    const int limit = WidgetMaxLength(w);
    float sum = 0.0f;
    int i = 0;
    for (; i < limit && guiEdit.buffer[i] != 0; i++) {
        sum += GuiCharWidth(w.font, (unsigned char)guiEdit.buffer[i], w.textSize);
        if (sum > px) {
            return i;
        }
    }
    return i;
}

float ZDTextPrefixWidth(int widget, int count)
{
    if (widget < 0 || widget >= GUI_WIDGETS) {
        return 0.0f;
    }
    const Widget& w = guiWidgets[widget];
    const int limit = WidgetMaxLength(w);
    if (count > limit) {
        count = limit;
    }
    float sum = 0.0f;
    for (int i = 0; i < count && guiEdit.buffer[i] != 0; i++) {
        unsigned char ch = w.masked ? '*' : (unsigned char)guiEdit.buffer[i];
        sum += GuiCharWidth(w.font, ch, w.textSize);
    }
    return sum;
}

// The field has just received the focus: its value becomes the text.
static void FillFromValue(const Widget& w, int maxLength)
{
    guiEdit.buffer[0] = 0;
    switch (w.kind) {
    case GUI_FLOAT_BOX:
        if (w.floatValue) {
            std::snprintf(guiEdit.buffer, GUI_EDIT_CAPACITY, "%.3f", (double)*w.floatValue);
        }
        break;
    case GUI_INT_BOX:
        if (w.intValue) {
            std::snprintf(guiEdit.buffer, GUI_EDIT_CAPACITY, "%d", *w.intValue);
        }
        break;
    default:
        if (w.textBuffer) {
            size_t n = strnlen(w.textBuffer, (size_t)maxLength);
            std::memcpy(guiEdit.buffer, w.textBuffer, n);
            guiEdit.buffer[n] = 0;
        }
        break;
    }
}

// The bound value follows the text every frame. A number text that cannot be
// read leaves the value as it was; the clamp applies either way. Returns 1
// when the bound value is not what it was before.
static int WriteBack(const Widget& w, int maxLength)
{
    switch (w.kind) {
    case GUI_FLOAT_BOX: {
        if (!w.floatValue) {
            return 0;
        }
        const float before = *w.floatValue;
        char* end = nullptr;
        float v = std::strtof(guiEdit.buffer, &end);
        if (end != guiEdit.buffer && !std::isnan(v)) {
            *w.floatValue = v;
        }
        if (*w.floatValue < w.minimum) {
            *w.floatValue = w.minimum;
        }
        if (*w.floatValue > w.maximum) {
            *w.floatValue = w.maximum;
        }
        // Compared by bits: a NaN that stays NaN is no change.
        return std::memcmp(&before, w.floatValue, sizeof before) != 0;
    }
    case GUI_INT_BOX: {
        if (!w.intValue) {
            return 0;
        }
        const int before = *w.intValue;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(guiEdit.buffer, &end, 10);
        if (end != guiEdit.buffer) {
            if (v < INT_MIN) {
                v = INT_MIN;
            }
            if (v > INT_MAX) {
                v = INT_MAX;
            }
            *w.intValue = (int)v;
        }
        if (*w.intValue < w.intMinimum) {
            *w.intValue = w.intMinimum;
        }
        if (*w.intValue > w.intMaximum) {
            *w.intValue = w.intMaximum;
        }
        return *w.intValue != before;
    }
    default: {
        if (!w.textBuffer) {
            return 0;
        }
        size_t n = strnlen(guiEdit.buffer, (size_t)maxLength);
        // The caller's buffer holds maxLength + 1 bytes, so byte n is there;
        // strncmp stops at a shorter text's NUL.
        const int changed = std::strncmp(w.textBuffer, guiEdit.buffer, n) != 0 || w.textBuffer[n] != 0;
        std::memmove(w.textBuffer, guiEdit.buffer, n);
        w.textBuffer[n] = 0;
        return changed;
    }
    }
}

static void TypeCharacter(int ch, int maxLength)
{
    ZDDeleteSelection();
    int length = TextLength();
    if (length >= maxLength || guiEdit.caret >= GUI_EDIT_CARET_LIMIT) {
        return;
    }
    int caret = guiEdit.caret;
    if (!guiEdit.overwrite) {
        std::memmove(guiEdit.buffer + caret + 1, guiEdit.buffer + caret, (size_t)(length - caret + 1));
        guiEdit.buffer[caret] = (char)ch;
    } else {
        guiEdit.buffer[caret] = (char)ch;
        if (caret == length) {
            guiEdit.buffer[caret + 1] = 0;
        }
    }
    guiEdit.caret = caret + 1;
    guiEdit.selectionStart = guiEdit.caret;
}

// Edits the active text-entry widget at the pointer's x within it; 1 when
// Return ended the edit, -1 when Escape did, else 0; also says whether the
// bound value changed.
static int EditText(int widget, float px, int* changed)
{
    guiEdit.active = 1;
    *changed = 0;
    if (widget < 0 || widget >= GUI_WIDGETS) {
        return 0;
    }
    const Widget& w = guiWidgets[widget];
    const int maxLength = WidgetMaxLength(w);
    guiEdit.maxLength = maxLength;
    int result = 0;

    if (widget == guiLayout.previousActiveWidget) {
        // A text field never holds more than its own limit, also when its
        // record was last edited through another call.
        if (w.kind == GUI_TEXT_BOX && TextLength() > maxLength) {
            guiEdit.buffer[maxLength] = 0;
        }
        if (guiMouse.left) {
            if (GuiIsPressEdge()) {
                guiEdit.selectionStart = ZDTextHitTest(widget, px);
            }
            guiEdit.caret = ZDTextHitTest(widget, px);
            ClampSelection();
        }
    } else {
        FillFromValue(w, maxLength);
        if (GuiIsPressEdge()) {
            int at = ZDTextHitTest(widget, px);
            guiEdit.caret = at < 0 ? 0 : at;
            guiEdit.selectionStart = guiEdit.caret;
        } else {
            guiEdit.selectionStart = 0;
            guiEdit.caret = TextLength();
        }
        ClampSelection();
    }

    // Every key of the frame, also in the frame the field gets the focus:
    // at a few frames a second the keys typed right after the click, or
    // after the Return that opened the chat line, share that frame.
    for (;;) {
        int code = ZDNextEditKey();
        if (code == GUI_EDIT_NONE) {
            break;
        }
        if (code == GUI_EDIT_RETURN || code == GUI_EDIT_ESCAPE) {
            guiLayout.activeWidget = -1;
            result = code == GUI_EDIT_RETURN ? GUI_EDIT_ENDED_RETURN : GUI_EDIT_ENDED_ESCAPE;
            break;
        }
        if (code == GUI_EDIT_DELETE) {
            if (!ZDDeleteSelection()) {
                int length = TextLength();
                int caret = guiEdit.caret;
                if (caret < length) {
                    std::memmove(guiEdit.buffer + caret, guiEdit.buffer + caret + 1, (size_t)(length - caret));
                }
            }
        } else if (code == GUI_EDIT_BACKSPACE) {
            if (!ZDDeleteSelection() && guiEdit.caret > 0) {
                int length = TextLength();
                int caret = guiEdit.caret;
                std::memmove(guiEdit.buffer + caret - 1, guiEdit.buffer + caret, (size_t)(length - caret + 1));
                guiEdit.caret = caret - 1;
                guiEdit.selectionStart = caret - 1;
            }
        } else if (code == GUI_EDIT_TAB || code == GUI_EDIT_SHIFT_TAB) {
            // No effect.
        } else if (code >= FIRST_TYPED_KEY && code <= LAST_TYPED_KEY) {
            TypeCharacter(code, maxLength);
        }
    }

    *changed = WriteBack(w, maxLength);
    return result;
}

int GuiEditWhileActive(int widget)
{
    if (widget < 0 || widget >= GUI_WIDGETS || guiLayout.activeWidget != widget) {
        return 0;
    }
    const Widget& w = guiWidgets[widget];
    int changed = 0;
    guiEdit.ended = EditText(widget, guiMouse.x - w.screenX, &changed);
    return changed || guiEdit.ended != 0;
}
