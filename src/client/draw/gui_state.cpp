// GUI tables, identifiers and the layout cursor.
//
//   [SECTION] Tables          the records and the reset
//   [SECTION] Identifiers     labels, seeds and ZDFindWidget
//   [SECTION] Layout          cursor advance, stacks, labels
//   [SECTION] Scopes          the once-per-frame balance check
//   [SECTION] Input helpers   press and release edges, clicks, character
//                             widths, slider fraction

#include "draw/gui.h"

#include <algorithm>
#include <cstring>

#include "draw/font.h"
#include "draw/text.h"
#include "foundation/clear_table.h"
#include "foundation/hash_sort.h"
#include "foundation/invariant.h"

// [SECTION] Tables

Widget guiWidgets[GUI_WIDGETS];
int guiWidgetCount;
GuiWindow guiWindows[GUI_WINDOWS];
int guiWindowCount;
GuiLabel guiLabels[GUI_LABELS];
int guiLabelCount = 0;
GuiLayout guiLayout;
GuiEdit guiEdit;

int guiCurrentWindow = -1;
int guiWindowDepth = 0;
int guiWindowStack[GUI_STACK_DEPTH];
int guiTreeNode = -1;
int guiTreeDepth = 0;
int guiTreeStack[GUI_STACK_DEPTH];
int guiFont = 0;
int guiItemSizeDepth = 0;
float guiItemSizeStack[GUI_STACK_DEPTH][2];
int guiPositionDepth = 0;
float guiPositionStack[GUI_STACK_DEPTH][2];
int guiScopeBalance[GUI_SCOPE_KINDS];
int guiShortcutWidget[GUI_SCANCODES];
MouseSnapshot guiPointer;
MouseSnapshot guiMouse;
MouseSnapshot guiMousePrev;
int guiClipDepth = 0;
GuiRect guiClipStack[GUI_STACK_DEPTH];
GuiRect guiClipRect;
int guiDragWindow = -1;
int guiDragMode = 0;
float guiDragOffsetX = 0.0f;
float guiDragOffsetY = 0.0f;
FileDialog fileDialogs[GUI_FILE_DIALOGS];

static void SetColor(float* c, float r, float g, float b, float a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void ZDResetGui()
{
    ZDClearTable(guiWidgets, sizeof guiWidgets);
    guiWidgetCount = 0;
    ZDClearTable(guiWindows, sizeof guiWindows);
    guiWindowCount = 0;
    ZDClearTable(guiLabels, sizeof guiLabels);
    guiLabelCount = 0;
    for (int& w : guiShortcutWidget) {
        w = -1;
    }

    std::memset(&guiLayout, 0, sizeof(guiLayout));
    guiLayout.x = 4.0f;
    guiLayout.y = 4.0f;
    guiLayout.itemWidth = 192.0f;
    guiLayout.itemHeight = 24.0f;
    guiLayout.textSize = 13.0f;
    guiLayout.spacing = 4.0f;
    guiLayout.rowMode = 1;
    guiLayout.rowHeight = 0.0f;
    SetColor(guiLayout.textColor, 1.0f, 1.0f, 1.0f, 1.0f);
    SetColor(guiLayout.windowColor, 0.125f, 0.125f, 0.125f, 0.875f);
    SetColor(guiLayout.sliderColor, 0.125f, 0.25f, 0.375f, 1.0f);
    SetColor(guiLayout.sliderHotColor, 0.25f, 0.375f, 0.5f, 1.0f);
    guiLayout.activeWindow = -1;
    guiLayout.keyWindow = -1;
    guiLayout.hoverWindow = -1;
    guiLayout.activeWidget = -1;
    guiLayout.previousActiveWidget = -1;
    guiLayout.hotWidget = -1;
    guiLayout.keyReadIndex = 0;

    std::memset(&guiEdit, 0, sizeof(guiEdit));

    guiCurrentWindow = -1;
    guiWindowDepth = 0;
    guiTreeNode = -1;
    guiTreeDepth = 0;
    guiItemSizeDepth = 0;
    guiPositionDepth = 0;
    std::memset(guiWindowStack, 0, sizeof(guiWindowStack));
    std::memset(guiScopeBalance, 0, sizeof(guiScopeBalance));
    std::memset(guiTreeStack, 0, sizeof(guiTreeStack));
    std::memset(&guiPointer, 0, sizeof(guiPointer));
    std::memset(&guiMouse, 0, sizeof(guiMouse));
    std::memset(&guiMousePrev, 0, sizeof(guiMousePrev));
    guiClipDepth = 0;
    guiClipRect = GuiRect{0.0f, 0.0f, 0.0f, 0.0f};
    guiDragWindow = -1;
    guiDragMode = 0;
    guiDragOffsetX = 0.0f;
    guiDragOffsetY = 0.0f;
    std::memset(fileDialogs, 0, sizeof(fileDialogs));
}

// [SECTION] Identifiers

int ZDCopyLabel(char* destination, const char* label)
{
    if (label == nullptr) {
        destination[0] = 0;
        return 0;
    }
    int length = 0;
    while (length < GUI_TEXT_CHARS - 1 && label[length] != 0) {
        if (label[length] == '#' && label[length + 1] == '#') {
            break;
        }
        length++;
    }
    std::memcpy(destination, label, (size_t)length);
    destination[length] = 0;
    return length;
}

uint32_t GuiIdSeed()
{
    // Wrapping 32-bit arithmetic: with no window and no tree node this is
    // -256 - 65536.
    return (uint32_t)guiCurrentWindow * 256u + (uint32_t)guiTreeNode * 65536u;
}

static void ClearOneShots()
{
    guiLayout.nextFocus = 0;
    guiLayout.nextDisabled = 0;
    guiLayout.nextMasked = 0;
    guiLayout.nextShortcut = 0;
    guiLayout.nextDrawArg1 = 0;
    guiLayout.nextDrawArg2 = 0;
    guiLayout.nextDrawCallback = nullptr;
}

int ZDFindWidget(uint32_t id, float x, float y, float w, float h, float textSize)
{
    // A record placed earlier in this frame (state 3) is not matched, so a
    // second widget with the same identifier gets a record of its own.
    int index = -1;
    for (int i = 0; i < guiWidgetCount; i++) {
        const Widget& r = guiWidgets[i];
        if ((r.state == GUI_KEPT || r.state == GUI_PLACED_LAST) && r.id == id) {
            index = i;
        }
    }
    if (index < 0) {
        // The first free record is the one after those in use.
        if (guiWidgetCount >= GUI_WIDGETS) {
            // Full: the one-shot settings were meant for this widget and must
            // not fall on the next one.
            ClearOneShots();
            return -1;
        }
        index = guiWidgetCount++;
        std::memset(&guiWidgets[index], 0, sizeof(Widget));
    }

    Widget& r = guiWidgets[index];
    r.state = GUI_PLACED;
    r.id = id;
    r.window = guiCurrentWindow;
    r.font = guiFont;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.textSize = textSize;
    r.screenX = x;
    r.screenY = y;
    if (guiCurrentWindow >= 0 && guiCurrentWindow < GUI_WINDOWS) {
        const GuiWindow& win = guiWindows[guiCurrentWindow];
        r.screenX = win.contentX + x;
        r.screenY = win.contentY - win.scrollY + y;
    }
    r.screenW = w;
    r.screenH = h;

    if (guiLayout.nextFocus) {
        guiLayout.activeWidget = index;
    }
    r.disabled = guiLayout.nextDisabled;
    r.masked = guiLayout.nextMasked;
    r.shortcut = guiLayout.nextShortcut;
    if (r.shortcut >= 1 && r.shortcut < GUI_SCANCODES) {
        if (guiShortcutWidget[r.shortcut] == -1 || guiCurrentWindow == guiLayout.activeWindow) {
            guiShortcutWidget[r.shortcut] = index;
        }
    }
    if (guiLayout.nextDrawCallback != nullptr) {
        r.drawArg1 = guiLayout.nextDrawArg1;
        r.drawArg2 = guiLayout.nextDrawArg2;
        r.drawCallback = guiLayout.nextDrawCallback;
    }
    ClearOneShots();
    return index;
}

int GuiPlaceWidget(const char* label, int kind, float w, float h)
{
    uint32_t id = ZDHashLabel(label ? label : "", GuiIdSeed());
    int index = ZDFindWidget(id, guiLayout.x, guiLayout.y, w, h, guiLayout.textSize);
    if (index < 0) {
        return -1;
    }
    GuiAdvanceCursor(w, h);
    guiWidgets[index].kind = kind;
    ZDCopyLabel(guiWidgets[index].label, label);
    return index;
}

// [SECTION] Layout

void GuiAdvanceCursor(float w, float h)
{
    if (guiLayout.rowMode == 1) {
        guiLayout.y += h + GUI_ITEM_GAP;
    } else {
        guiLayout.x += w + GUI_ITEM_GAP;
        guiLayout.rowHeight = h + GUI_ITEM_GAP;
        if (guiLayout.navigationActive) {
            guiLayout.navigationColumn++;
        }
    }
}

void ZDEndLayoutRow()
{
    if (guiLayout.rowMode == 0 && guiLayout.navigationActive) {
        guiLayout.navigationRow++;
        guiLayout.navigationColumn = 0;
    }
    guiLayout.rowMode = 1;
}

void ZDPushItemSize(float w, float h)
{
    guiScopeBalance[GUI_SCOPE_ITEM_SIZE]++;
    if (guiItemSizeDepth < GUI_STACK_DEPTH) {
        guiItemSizeStack[guiItemSizeDepth][0] = guiLayout.itemWidth;
        guiItemSizeStack[guiItemSizeDepth][1] = guiLayout.itemHeight;
        guiItemSizeDepth++;
    }
    guiLayout.itemWidth = w;
    guiLayout.itemHeight = h;
}

void ZDPopItemSize()
{
    guiScopeBalance[GUI_SCOPE_ITEM_SIZE]--;
    if (guiItemSizeDepth > 0) {
        guiItemSizeDepth--;
        guiLayout.itemWidth = guiItemSizeStack[guiItemSizeDepth][0];
        guiLayout.itemHeight = guiItemSizeStack[guiItemSizeDepth][1];
    }
}

void GuiPushPosition()
{
    // Only the toolkit saves positions, one per window or drop-down being
    // closed, and both nest less deep than the stack.
    VL_ASSERT(guiPositionDepth < GUI_STACK_DEPTH);
    guiScopeBalance[GUI_SCOPE_POSITION]++;
    guiPositionStack[guiPositionDepth][0] = guiLayout.x;
    guiPositionStack[guiPositionDepth][1] = guiLayout.y;
    guiPositionDepth++;
}

void GuiPopPosition()
{
    VL_ASSERT(guiPositionDepth > 0);
    guiScopeBalance[GUI_SCOPE_POSITION]--;
    guiPositionDepth--;
    guiLayout.x = guiPositionStack[guiPositionDepth][0];
    guiLayout.y = guiPositionStack[guiPositionDepth][1];
}

// Queues one label; the caller has checked that there is room.
static void QueueLabel(const char* text, float x, float y, float size)
{
    GuiLabel& l = guiLabels[guiLabelCount++];
    l.font = guiFont;
    l.window = guiCurrentWindow;
    l.x = x;
    l.y = y;
    std::memcpy(l.color, guiLayout.textColor, sizeof(l.color));
    l.size = size;
    l.screenX = x;
    l.screenY = y;
    if (guiCurrentWindow >= 0 && guiCurrentWindow < GUI_WINDOWS) {
        const GuiWindow& win = guiWindows[guiCurrentWindow];
        l.screenX = win.contentX + x;
        l.screenY = win.contentY - win.scrollY + y;
    }
    size_t n = text ? strnlen(text, GUI_TEXT_CHARS - 1) : 0;
    if (n > 0) {
        std::memcpy(l.text, text, n);
    }
    l.text[n] = 0;
}

void ZDLayoutLabel(const char* text)
{
    if (guiLabelCount >= GUI_LABELS) {
        return;
    }
    QueueLabel(text, guiLayout.x, guiLayout.y, guiLayout.textSize);
    if (guiLayout.rowMode == 1) {
        guiLayout.y += guiLayout.textSize + GUI_ITEM_GAP;
    } else {
        guiLayout.x += ZDMeasureText(guiFont, text ? text : "", guiLayout.textSize) + GUI_ITEM_GAP;
    }
}

void ZDLabel(const char* text, float x, float y, float size, int align)
{
    if (guiLabelCount >= GUI_LABELS) {
        return;
    }
    if (align & (GUI_ALIGN_CENTRE_X | GUI_ALIGN_RIGHT)) {
        float width = ZDMeasureText(guiFont, text ? text : "", size);
        x = (align & GUI_ALIGN_CENTRE_X) ? x - width / 2.0f : x - width;
    }
    if (align & GUI_ALIGN_CENTRE_Y) {
        y -= size / 2.0f;
    } else if (align & GUI_ALIGN_BOTTOM) {
        y -= size;
    }
    QueueLabel(text, x, y, size);
}

// [SECTION] Scopes

// Every scope a frame opens is closed in that frame by the same screen code,
// so an imbalance is a bug of ours, never of the data. The stacks alone
// cannot show it: a pop on an empty stack is allowed to do nothing, and the
// item size stack keeps working past its depth. The balance counts every
// opening and closing call instead.
void ZDCheckGuiScopes()
{
    VL_ASSERT(guiScopeBalance[GUI_SCOPE_WINDOW] == 0);
    VL_ASSERT(guiScopeBalance[GUI_SCOPE_TREE] == 0);
    VL_ASSERT(guiScopeBalance[GUI_SCOPE_ITEM_SIZE] == 0);
    VL_ASSERT(guiScopeBalance[GUI_SCOPE_POSITION] == 0);
    VL_ASSERT(guiScopeBalance[GUI_SCOPE_CLIP] == 0);
}

// [SECTION] Input helpers

int GuiIsPressEdge()
{
    return guiMouse.left && !guiMousePrev.left;
}

int GuiIsReleaseEdge()
{
    return !guiMouse.left && guiMousePrev.left;
}

int GuiIsClick(int widget)
{
    return GuiIsReleaseEdge() && guiLayout.hotWidget == widget && guiLayout.activeWidget == widget;
}

int GuiPointInRect(float px, float py, float x, float y, float w, float h)
{
    return x <= px && px < x + w && y <= py && py < y + h;
}

float GuiCharWidth(int font, unsigned char ch, float size)
{
    if (font < 0 || font >= FONT_SLOTS || !fontRecords[font].loaded) {
        return 0.0f;
    }
    return fontRecords[font].advance[ch] * size;
}

float GuiSliderFraction(const Widget& slider, float px)
{
    // One formula for both slider kinds: the fraction first, then scaled to
    // the range, so a pointer reads the same on an integer and a float
    // slider of equal range (the integer one then rounds it).
    return (px - slider.screenX - slider.thumb / 2.0f) / (slider.w - slider.thumb);
}
