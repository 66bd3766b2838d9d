// The GUI drawing pass: everything placed this frame, on the 1024 x 576
// virtual screen. Widgets and labels of the screen first, then the windows
// from back to front, each with its frame, title, widgets, labels and child
// windows clipped to its rectangle, and last the mouse cursor.
//
// The look is flat: filled rectangles in greys (solid rectangles sample the
// bound font texture's white corner texel), white text, no textures but the
// cursor.

#include "draw/gui.h"

#include <algorithm>
#include <cstring>

#include "draw/font.h"
#include "draw/gl.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/view.h"

// Paints the records that this frame's widget and window calls left behind, later items over
// earlier ones, so it has to run after those calls. vl_DrawMenu starts with the screen's own items
// and then takes the top-level windows, each of which recurses into its children. Both routes go
// through DrawWidgetsAndLabels to ZDDrawWidget, which picks a painter by kind. The painters share
// currentFont, the bound texture and the clip stack. Solid rectangles depend on the font texture,
// so the button and toggle painters bind it again after a draw callback.
static constexpr float CURSOR_SIZE = 32.0f;
static constexpr float LIST_TEXT_SIZE = 13.0f;
static constexpr float LIST_TEXT_X = 4.0f;
static constexpr float LIST_TEXT_Y = 3.5f;
static constexpr int MASKED_MAX_STARS = 31;
// Deepest window nesting the pass follows (the window stack's depth).
static constexpr int DRAW_MAX_NESTING = GUI_STACK_DEPTH;

// Text flags of the pass.
static constexpr unsigned CENTRED_RAW = TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_RAW;  // 0x45
static constexpr unsigned MIDDLE_RAW = TEXT_CENTER_Y | TEXT_RAW;                   // 0x44
// Without TEXT_RAW the string passes through the formatter, where "/i" and "/f" take their value
// from a slot.
static constexpr unsigned MIDDLE = TEXT_CENTER_Y;                                  // 4
static constexpr unsigned CENTRED = TEXT_CENTER_X | TEXT_CENTER_Y;                 // 5


static void BindFontTexture()
{
    // With no loaded font in the current slot the binding stays as it was, so callers need no
    // check of their own.
    if (currentFont >= 0 && currentFont < FONT_SLOTS && fontRecords[currentFont].loaded) {
        glBindTexture(GL_TEXTURE_2D, fontRecords[currentFont].texture);
    }
}

static void Grey(float x, float y, float w, float h, float g, float a)
{
    ZDDrawSolidRect(x, y, w, h, 0, g, g, g, a);
}

// A label drawn through the formatter has no values of its own: with no
// argument list every code reads 0, however many codes the label holds.
static void Text(const char* text, float x, float y, float size, unsigned flags)
{
    ZDDrawTextV(text, x, y, size, flags, 1.0f, 1.0f, 1.0f, 1.0f, nullptr);
}

// [SECTION] Clip stack

int ZDPushClip(float x, float y, float w, float h)
{
    // Popping the last clip leaves guiClipRect at its old value, so at depth 0 the parent has to
    // be the whole virtual screen instead.
    GuiRect parent = guiClipDepth == 0 ? GuiRect{0.0f, 0.0f, virtualScreenWidth, virtualScreenHeight}
                                       : guiClipRect;
    guiClipRect = parent;
    // Intersects with the parent: x 1000 and width 100 inside a parent from 0 to 1024 give 1000 to
    // 1024, a width of 24.
    float x0 = std::max(parent.x, x);
    float x1 = std::min(x + w, parent.x + parent.w);
    float y0 = std::max(parent.y, y);
    float y1 = std::min(y + h, parent.y + parent.h);
    // A refused push has changed neither the stack nor the scope balance, so the caller must not
    // pop after a 0.
    if (x1 < x0 || y1 < y0 || guiClipDepth >= GUI_STACK_DEPTH) {
        return 0;
    }
    guiClipRect = GuiRect{x0, y0, x1 - x0, y1 - y0};
    // The stack holds rectangles already cut to their parents, so a pop can restore one without
    // intersecting again.
    guiClipStack[guiClipDepth++] = guiClipRect;
    guiScopeBalance[GUI_SCOPE_CLIP]++;
    if (guiClipDepth == 1) {
        glEnable(GL_SCISSOR_TEST);
    }
    ZDSetScissor(guiClipRect.x, guiClipRect.y, guiClipRect.w, guiClipRect.h);
    return 1;
}

void ZDPopClip()
{
    // Counted down even when the stack is empty, so that a pop without a push leaves a negative
    // balance for ZDCheckGuiScopes to find.
    guiScopeBalance[GUI_SCOPE_CLIP]--;
    if (guiClipDepth <= 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    guiClipDepth--;
    if (guiClipDepth == 0) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        guiClipRect = guiClipStack[guiClipDepth - 1];
        ZDSetScissor(guiClipRect.x, guiClipRect.y, guiClipRect.w, guiClipRect.h);
    }
}

// [SECTION] Widgets

static void DrawButton(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    // The choices of one group point at the same int, so changing that value moves the highlight
    // without touching any record.
    const int selected = w.kind == GUI_SELECTABLE && w.intValue && *w.intValue == w.choice;
    if (w.drawCallback) {
        int flags = (hot ? GUI_DRAW_HOT : 0) | (selected ? GUI_DRAW_SELECTED : 0) |
                    (w.disabled ? GUI_DRAW_DISABLED : 0);
        w.drawCallback(w.drawArg1, w.drawArg2, x, y, w.w, w.h, flags);
        // The callback may have bound a texture of its own, and the next widget's solid rectangles
        // need the font's.
        BindFontTexture();
        return;
    }
    float f = 0.625f;
    float g = 0.0f;
    if (hot) {
        g = 0.5f;
    }
    // The order of these tests sets the priority: disabled overrides hot, and selected comes last,
    // so a disabled selected button has a 0.25 frame around a 0.375 fill.
    if (w.disabled) {
        f = 0.25f;
        g = 0.0f;
    }
    if (selected) {
        g = 0.375f;
    }
    Grey(x, y, w.w, w.h, f, 1.0f);
    Grey(x + 2.0f, y + 2.0f, w.w - 4.0f, w.h - 4.0f, g, 1.0f);
    Text(w.label, x + w.w / 2.0f, y + w.h / 2.0f, guiLayout.textSize, CENTRED_RAW);
}

static void DrawToggle(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    if (w.drawCallback) {
        w.drawCallback(w.drawArg1, w.drawArg2, x, y, w.w, w.h, hot ? GUI_DRAW_HOT : 0);
        BindFontTexture();
        return;
    }
    int set = 0;
    if (w.kind == GUI_TREE_NODE) {
        set = w.open != 0;
    } else if (w.intValue) {
        // All bits of the mask must be set: with mask 6, a value of 2 shows as off and 7 as on.
        set = (*w.intValue & w.mask) == w.mask;
    }
    // The box leaves 4 units above and below, so height 24 gives side 16. The minimum of 4 keeps
    // the inner square, 4 units smaller, from getting a negative size.
    const float s = std::max(w.h - 8.0f, 4.0f);
    float inner = 0.0f;
    if (set && hot) {
        inner = 1.0f;
    } else if (set) {
        inner = 0.875f;
    } else if (hot) {
        inner = 0.25f;
    }
    Grey(x, y, w.w, w.h, 0.875f, 1.0f);
    Grey(x + 2.0f, y + 2.0f, w.w - 4.0f, w.h - 4.0f, 0.0f, 1.0f);
    Grey(x + 4.0f, y + 4.0f, s, s, 0.5f, 1.0f);
    Grey(x + 6.0f, y + 6.0f, s - 4.0f, s - 4.0f, inner, 1.0f);
    // Centres the label in the space right of the box side s: with s 16 and width 200 the centre
    // is at 108, midway between 16 and 200.
    Text(w.label, x + (s + w.w) / 2.0f, y + w.h / 2.0f, guiLayout.textSize, CENTRED_RAW);
}

static void DrawTextField(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    const int active = guiLayout.activeWidget == index;
    const float size = w.textSize;
    const float middle = y + w.h / 2.0f;
    Grey(x, y, w.w, w.h, hot ? 0.3125f : 0.1875f, 0.5f);
    Text(w.label, x + w.w + 4.0f, middle, size, MIDDLE_RAW);

    // Keeps the length, plus its NUL, within the local copy below whatever limit the record
    // carries.
    const int limit = std::clamp(w.maxLength, 0, GUI_EDIT_CAPACITY - 1);
    const char* shown = nullptr;
    // While editing, the typed text is shown instead of the stored value, for number fields too.
    // An inactive number field leaves shown null and is formatted from its value further down.
    if (active) {
        shown = guiEdit.buffer;
    } else if (w.kind == GUI_TEXT_BOX) {
        shown = w.textBuffer;
    }
    if (shown != nullptr) {
        if (w.masked) {
            char stars[MASKED_MAX_STARS + 1];
            // At most 31 stars are drawn, so a text of 40 characters looks the same as one of 31.
            int n = (int)strnlen(shown, (size_t)std::min(limit, MASKED_MAX_STARS));
            std::memset(stars, '*', (size_t)n);
            stars[n] = 0;
            Text(stars, x, middle, size, MIDDLE_RAW);
        } else if (active) {
            Text(shown, x, middle, size, MIDDLE_RAW);
        } else {
            // The caller's buffer holds at most maxLength characters.
            char copy[GUI_EDIT_CAPACITY];
            // The bounded scan stops at the limit even when no NUL comes before it; the copy then
            // gets its own.
            size_t n = strnlen(shown, (size_t)limit);
            std::memcpy(copy, shown, n);
            copy[n] = 0;
            Text(copy, x, middle, size, MIDDLE_RAW);
        }
    } else if (w.kind == GUI_FLOAT_BOX && w.floatValue) {
        ZDFormatSlot slot[1] = {ZDArgDouble((double)*w.floatValue)};
        // The flags leave TEXT_RAW out here, since with it the code "/f" itself would be drawn
        // instead of the number.
        ZDDrawTextV("/f", x, middle, size, MIDDLE, 1.0f, 1.0f, 1.0f, 1.0f, slot);
    } else if (w.kind == GUI_INT_BOX && w.intValue) {
        ZDFormatSlot slot[1] = {ZDArgInt(*w.intValue)};
        ZDDrawTextV("/i", x, middle, size, MIDDLE, 1.0f, 1.0f, 1.0f, 1.0f, slot);
    }

    if (active) {
        const float caretX = ZDTextPrefixWidth(index, guiEdit.caret);
        ZDDrawSolidRect(x + caretX, middle + size / 4.0f, size / 2.0f, 4.0f, 0, 1.0f, 1.0f, 1.0f, 0.5f);
        if (guiEdit.selectionStart != guiEdit.caret) {
            // The selection start may lie on either side of the caret. Start 7 and caret 3 are
            // sorted to 3 and 7, which keeps the highlight's width positive.
            const int lo = std::min(guiEdit.selectionStart, guiEdit.caret);
            const int hi = std::max(guiEdit.selectionStart, guiEdit.caret);
            const float loX = ZDTextPrefixWidth(index, lo);
            const float hiX = ZDTextPrefixWidth(index, hi);
            ZDDrawSolidRect(x + loX, y, hiX - loX, w.h, 0, 1.0f, 1.0f, 1.0f, 0.25f);
        }
    }
}

static void DrawScrollbar(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    Grey(x, y, w.w, w.h, hot ? 0.375f : 0.25f, 1.0f);
    float offset = 0.0f;
    // Equal bounds would divide by zero, so the thumb then stays at the top. Otherwise height 200,
    // thumb 16 and value 50 in 0 to 100 give 184 * 50 / 100 = 92. The value is not clamped here
    // and must already lie within its bounds.
    if (w.floatValue && w.maximum != w.minimum) {
        offset = (w.h - w.thumb) * (*w.floatValue - w.minimum) / (w.maximum - w.minimum);
    }
    Grey(x, y + offset, w.w, w.thumb, 0.5f, 1.0f);
}

// The text of item i, cut to the stride and the label size.
static void ItemText(const Widget& w, int i, char* out)
{
    out[0] = 0;
    if (w.items == nullptr || w.stride <= 0) {
        return;
    }
    // Widened before multiplying, because index times stride can exceed an int in a long list.
    const char* text = w.items + (long long)i * w.stride;
    // An item that fills its stride has no NUL of its own; the bound keeps the scan from running
    // into the next item.
    size_t n = strnlen(text, (size_t)std::min(w.stride, GUI_TEXT_CHARS - 1));
    std::memcpy(out, text, n);
    out[n] = 0;
}

static void DrawList(const Widget& w, float x, float y)
{
    if (!ZDPushClip(x, y, w.w, w.h)) {
        return;
    }
    Grey(x, y, w.w, w.h, 0.125f, 0.5f);
    // At least one column, since the row test below takes a remainder by this number.
    const int columns = std::max(w.columns, 1);
    const float startX = x + w.gap / 2.0f;
    float cellX = startX;
    float cellY = y + w.gap / 2.0f - w.scroll;
    char text[GUI_TEXT_CHARS];
    // Items scrolled out of view are not skipped; the scissor hides them. A draw callback
    // therefore runs for each item in the list, in sight or not.
    for (int i = 0; i < w.count; i++) {
        const int selected = i == w.selection;
        const int hovered = i == w.hovered;
        if (w.drawCallback) {
            int flags = (selected ? GUI_DRAW_SELECTED : 0) | (hovered ? GUI_DRAW_HOT : 0);
            w.drawCallback(w.drawArg1, i, cellX, cellY, w.cellWidth, w.cellHeight, flags);
        } else {
            if (selected || hovered) {
                Grey(cellX, cellY, w.cellWidth, w.cellHeight, selected ? 0.75f : 0.625f, 0.5f);
            }
            // Item texts (file and device names) are drawn as they are: a "/"
            // in a name is not a formatting code.
            ItemText(w, i, text);
            Text(text, cellX + LIST_TEXT_X, cellY + LIST_TEXT_Y, LIST_TEXT_SIZE, TEXT_RAW);
        }
        // With 3 columns, items 0 to 2 share a row and the cell position wraps after item 2, where
        // (2 + 1) % 3 is 0.
        if ((i + 1) % columns == 0) {
            cellX = startX;
            cellY += w.cellHeight + w.gap;
        } else {
            cellX += w.cellWidth + w.gap;
        }
    }
    ZDPopClip();
    ZDBegin2D();
}

static void DrawDropDown(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    if (w.drawCallback) {
        w.drawCallback(w.drawArg1, w.selection, x, y, w.w, w.h, hot ? GUI_DRAW_HOT : 0);
        ZDBegin2D();
        return;
    }
    Grey(x, y, w.w, w.h, hot ? 0.75f : 0.5f, 0.5f);
    // A selection outside the list, such as -1, leaves the field without item text; the label is
    // still drawn.
    if (w.selection >= 0 && w.selection < w.count) {
        char text[GUI_TEXT_CHARS];
        ItemText(w, w.selection, text);
        Text(text, x + w.w / 2.0f, y + w.h / 2.0f, LIST_TEXT_SIZE, CENTRED_RAW);
    }
    Text(w.label, x + w.w + 4.0f, y + w.h / 2.0f, w.textSize, MIDDLE);
}

static void DrawSlider(const Widget& w, int index, float x, float y)
{
    const int hot = guiLayout.hotWidget == index;
    const float* c = hot ? guiLayout.sliderHotColor : guiLayout.sliderColor;
    ZDDrawSolidRect(x, y, w.w, w.h, 0, c[0], c[1], c[2], c[3]);
    // Both slider kinds are reduced to a float value and bounds for the thumb, while the slot
    // keeps the number in its own type for the text.
    ZDFormatSlot slot[1] = {0};
    float v = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    const char* format = "/i";
    if (w.kind == GUI_INT_SLIDER) {
        int value = w.intValue ? *w.intValue : 0;
        slot[0] = ZDArgInt(value);
        v = (float)value;
        minimum = (float)w.intMinimum;
        maximum = (float)w.intMaximum;
    } else {
        float value = w.floatValue ? *w.floatValue : 0.0f;
        slot[0] = ZDArgDouble((double)value);
        format = "/f";
        v = value;
        minimum = w.minimum;
        maximum = w.maximum;
    }
    // Only the thumb is clamped: a value of 120 in 0 to 100 prints as 120 with the thumb at the
    // right end. The bounds are sorted first because std::clamp needs the lower one first.
    v = std::clamp(v, std::min(minimum, maximum), std::max(minimum, maximum));
    float offset = 0.0f;
    if (maximum != minimum) {
        // The thumb travels the width less its own size: width 216, thumb 16 and value 25 in 0 to
        // 100 give 200 * 25 / 100 = 50.
        offset = (w.w - w.thumb) * (v - minimum) / (maximum - minimum);
    }
    Grey(x + offset, y + 4.0f, w.thumb, w.h - 8.0f, 0.5f, 1.0f);
    ZDDrawTextV(format, x + w.w / 2.0f, y + w.h / 2.0f, w.textSize, CENTRED, 1.0f, 1.0f, 1.0f, 1.0f, slot);
    Text(w.label, x + w.w + 4.0f, y + w.h / 2.0f, w.textSize, MIDDLE);
}

void ZDDrawWidget(int widget, float x, float y)
{
    if (widget < 0 || widget >= GUI_WIDGETS) {
        return;
    }
    const Widget& w = guiWidgets[widget];
    switch (w.kind) {
    case GUI_BUTTON:
    case GUI_SELECTABLE:
        DrawButton(w, widget, x, y);
        break;
    case GUI_TOGGLE:
    case GUI_TREE_NODE:
        DrawToggle(w, widget, x, y);
        break;
    case GUI_TEXT_BOX:
    case GUI_FLOAT_BOX:
    case GUI_INT_BOX:
        DrawTextField(w, widget, x, y);
        break;
    case GUI_CUSTOM:
        // The callback is tested first, so a clip is pushed only where the matching pop below will
        // run.
        if (w.drawCallback && ZDPushClip(x, y, w.w, w.h)) {
            w.drawCallback(w.drawArg1, w.drawArg2, x, y, w.w, w.h, 0);
            ZDPopClip();
            ZDBegin2D();
        }
        break;
    case GUI_SCROLLBAR:
        DrawScrollbar(w, widget, x, y);
        break;
    case GUI_LIST:
        DrawList(w, x, y);
        break;
    case GUI_DROP_DOWN:
        DrawDropDown(w, widget, x, y);
        break;
    case GUI_INT_SLIDER:
    case GUI_FLOAT_SLIDER:
        DrawSlider(w, widget, x, y);
        break;
    default:
        break;
    }
}

// [SECTION] Windows and the pass

static void DrawWidgetsAndLabels(int window)
{
    // Runs in record order, which is the order in which widgets were first placed since the last
    // reset, not the order of this frame's calls. Labels follow in a second loop and so lie over
    // the widgets. currentFont keeps the last item's font afterwards.
    for (int i = 0; i < guiWidgetCount; i++) {
        const Widget& w = guiWidgets[i];
        if (w.state == GUI_PLACED && w.window == window) {
            currentFont = w.font;
            ZDDrawWidget(i, w.screenX, w.screenY);
        }
    }
    for (int i = 0; i < guiLabelCount && i < GUI_LABELS; i++) {
        const GuiLabel& l = guiLabels[i];
        if (l.window == window) {
            currentFont = l.font;
            ZDDrawTextV(l.text, l.screenX, l.screenY, l.size, TEXT_RAW, l.color[0], l.color[1], l.color[2],
                        l.color[3], nullptr);
        }
    }
}

// The windows at state 3 whose parent is `parent`, back (largest z) first;
// on equal z the later record is in front.
static int WindowsBackToFront(int parent, int* out)
{
    int n = 0;
    for (int i = 0; i < guiWindowCount; i++) {
        // The test against parent keeps a window that names itself as parent from being listed as
        // its own child. The out array needs room for GUI_WINDOWS entries.
        if (guiWindows[i].state == GUI_PLACED && guiWindows[i].parent == parent && i != parent) {
            out[n++] = i;
        }
    }
    // Records 0, 1 and 2 with z 2, 0 and 1 come out as 0, 2, 1, so the front window is painted
    // last.
    std::stable_sort(out, out + n, [](int a, int b) { return guiWindows[a].z > guiWindows[b].z; });
    return n;
}

static void DrawWindowAt(int window, int depth)
{
    // The depth test ends the recursion even if parent links formed a loop.
    if (window < 0 || window >= GUI_WINDOWS || depth >= DRAW_MAX_NESTING) {
        return;
    }
    const GuiWindow& win = guiWindows[window];
    if (ZDPushClip(win.screenX, win.screenY, win.screenW, win.screenH)) {
        BindFontTexture();
        const float* c = guiLayout.windowColor;
        ZDDrawSolidRect(win.screenX, win.screenY, win.screenW, win.screenH, 0, c[0], c[1], c[2], c[3]);
        const float b = win.border;
        Grey(win.screenX, win.screenY, win.w, b, 0.375f, 1.0f);
        Grey(win.screenX, win.screenY + win.h - b, win.w, b, 0.375f, 1.0f);
        Grey(win.screenX, win.screenY, b, win.h, 0.375f, 1.0f);
        Grey(win.screenX + win.w - b, win.screenY, b, win.h, 0.375f, 1.0f);
        if (!win.noTitleBar) {
            Grey(win.titleBarX, win.titleBarY, win.titleBarW, win.titleBarH,
                 guiLayout.keyWindow == window ? 0.625f : 0.5f, 1.0f);
            Text(win.title, win.titleBarX + b, win.titleBarY + 4.0f, guiLayout.textSize, TEXT_RAW);
        }
        // The frame's clip is closed before the content's is opened, so the content is cut against
        // the enclosing clip and its own rectangle. Child windows are drawn inside the content
        // clip and cannot reach past it.
        ZDPopClip();
    }
    if (ZDPushClip(win.contentX, win.contentY, win.contentW, win.contentH)) {
        DrawWidgetsAndLabels(window);
        int children[GUI_WINDOWS];
        int n = WindowsBackToFront(window, children);
        for (int k = 0; k < n; k++) {
            DrawWindowAt(children[k], depth + 1);
        }
        ZDPopClip();
    }
}

void ZDDrawWindow(int window)
{
    // Depth counts from the window passed in, whatever its own level in the tree.
    DrawWindowAt(window, 0);
}

void vl_DrawMenu(int flags)
{
    // Close the gaps that windows no longer placed leave in the order.
    for (int i = 0; i < guiWindowCount; i++) {
        // At this point the state marks a window that was shown last frame but not in this one.
        if (guiWindows[i].state != GUI_PLACED_LAST) {
            continue;
        }
        for (int j = 0; j < guiWindowCount; j++) {
            GuiWindow& other = guiWindows[j];
            if (j == i || (other.state != GUI_PLACED && other.state != GUI_PLACED_LAST)) {
                continue;
            }
            // Departed windows are shifted too, so that several can leave at once. With z 0 to 3
            // and 1 and 2 gone, the first round turns 2 and 3 into 1 and 2, the second turns that
            // 2 into 1, and 0 and 1 remain.
            if (other.parent == guiWindows[i].parent && other.z > guiWindows[i].z) {
                other.z--;
            }
        }
    }

    // Starts from an empty clip stack whatever the screen code left on it; the scope balance is
    // not reset here.
    guiClipDepth = 0;
    guiClipRect = GuiRect{0.0f, 0.0f, virtualScreenWidth, virtualScreenHeight};
    BindFontTexture();

    DrawWidgetsAndLabels(-1);

    int windows[GUI_WINDOWS];
    int n = WindowsBackToFront(-1, windows);
    for (int k = 0; k < n; k++) {
        ZDDrawWindow(windows[k]);
    }

    // The cursor image belongs to the font slot that the last drawn item left current; if that
    // slot has no loaded font, no cursor is drawn.
    if (!(flags & GUI_DRAW_NO_CURSOR) && currentFont >= 0 && currentFont < FONT_SLOTS &&
        fontRecords[currentFont].loaded) {
        glBindTexture(GL_TEXTURE_2D, fontRecords[currentFont].cursorTexture);
        ZDDrawTextureRect(guiPointer.x, guiPointer.y, CURSOR_SIZE, CURSOR_SIZE, ALIGN_CENTER_X | ALIGN_CENTER_Y,
                          1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Labels have no state that ages, so without this they would be drawn again in the next pass.
    guiLabelCount = 0;
}
