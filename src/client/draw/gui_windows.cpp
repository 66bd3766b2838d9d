// Windows, popups, scrollbars, lists and the file dialog.
//
// Windows group widgets in a movable, resizable, scrolling rectangle with a
// title bar; they nest, and each level keeps its own front-to-back order in
// z (0 = front). The client opens windows only as popups (the drop-down
// list's title-less popup).

#include "draw/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/view.h"
#include "foundation/hash_sort.h"
#include "foundation/invariant.h"
#include "foundation/platform.h"

// Keeps window records from frame to frame and finds each again by a hash of its title.
// ZDBeginWindow sets up or moves the window, lays it out and makes it current; widgets placed from
// then on are positioned relative to its content area, until ZDEndWindow measures them, adds the
// scrollbar and close button and returns to the parent. Begin and end calls must pair, except that
// a begin which returned -1 opened nothing. Windows and lists share ZDScrollbar and the global
// mouseWheel, and a list under the pointer takes the wheel before its window sees it. The file
// dialog is built from these same calls.
static constexpr uint32_t WINDOW_ID_SEED = 1;
static constexpr float WINDOW_BORDER = 2.0f;
static constexpr float WINDOW_TITLE_HEIGHT = 20.0f;
static constexpr float WINDOW_MIN_POSITION = 4.0f;
static constexpr float WINDOW_MIN_SIZE = 64.0f;
static constexpr float GRIP_SIZE = 16.0f;
static constexpr float CLOSE_BUTTON_SIZE = 16.0f;
static constexpr int WINDOW_Z_LIMIT = 256;

// Top-level windows have the parent -1, which fails here, so they skip the parent offset in
// LayOutWindow.
static int ValidWindow(int w)
{
    return w >= 0 && w < GUI_WINDOWS;
}

// [SECTION] Windows

static void SetUpWindow(GuiWindow& win, const char* title, float x, float y, float w, float h, int flags)
{
    // This wipes state, z and scroll too, so ZDBeginWindow must read the old state beforehand and
    // fill in state, id and parent afterwards.
    std::memset(&win, 0, sizeof(win));
    // The flags say which point of the window x and y refer to: a window 200 wide, centred on x =
    // 640, gets its left edge at 540.
    if (flags & GUI_WINDOW_CENTRE_X) {
        x -= w / 2.0f;
    } else if (flags & GUI_WINDOW_RIGHT) {
        x -= w;
    }
    if (flags & GUI_WINDOW_CENTRE_Y) {
        y -= h / 2.0f;
    } else if (flags & GUI_WINDOW_BOTTOM) {
        y -= h;
    }
    win.x = x;
    win.y = y;
    win.w = w;
    win.h = h;
    win.border = WINDOW_BORDER;
    if (flags & GUI_WINDOW_NO_TITLE) {
        win.titleHeight = 0.0f;
        win.noTitleBar = 1;
    } else {
        win.titleHeight = WINDOW_TITLE_HEIGHT;
    }
    ZDCopyLabel(win.title, title);
}

// Derives all screen rectangles from position, size and parent. The parent must already be laid
// out in this frame, which holds because it is the window currently open. A titled window of 512 x
// 320 gets a content area of 508 x 296: borders of 2 on each side and a title of 20.
static void LayOutWindow(GuiWindow& win)
{
    win.screenX = win.x;
    win.screenY = win.y;
    if (ValidWindow(win.parent)) {
        const GuiWindow& p = guiWindows[win.parent];
        win.screenX = p.contentX + win.x;
        // A nested window scrolls with its parent's content, by the same formula that ZDFindWidget
        // uses for widgets.
        win.screenY = p.contentY - p.scrollY + win.y;
    }
    win.screenW = win.w;
    win.screenH = win.h;
    win.titleBarX = win.screenX + win.border;
    win.titleBarY = win.screenY + win.border;
    win.titleBarW = win.w - 2.0f * win.border;
    win.titleBarH = win.titleHeight;
    win.contentX = win.screenX + win.border;
    win.contentY = win.screenY + win.border + win.titleHeight;
    win.contentW = win.w - 2.0f * win.border;
    win.contentH = win.h - 2.0f * win.border - win.titleHeight;
    // The grip is 16 plus the border wide, so its right and bottom sides meet the window's outer
    // edge. The resize offsets in ZDBeginWindow rely on that.
    win.gripX = win.screenX + win.w - GRIP_SIZE - win.border;
    win.gripY = win.screenY + win.h - GRIP_SIZE - win.border;
    win.gripW = win.border + GRIP_SIZE;
    win.gripH = win.border + GRIP_SIZE;
}

// Returns the window's index, or -1 when the table is full. After -1 nothing has been pushed, so
// the caller must not call ZDEndWindow.
int ZDBeginWindow(const char* title, float x, float y, float w, float h, int ignored, int flags)
{
    (void)ignored;
    const uint32_t id = ZDHashLabel(title ? title : "", WINDOW_ID_SEED);
    int index = -1;
    for (int i = 0; i < guiWindowCount; i++) {
        const GuiWindow& win = guiWindows[i];
        // A record already placed in this frame is passed over, so a second window of the same
        // title gets its own record. The parent plays no part in the identifier.
        if ((win.state == GUI_KEPT || win.state == GUI_PLACED_LAST) && win.id == id) {
            index = i;
        }
    }
    int isNew = 0;
    if (index < 0) {
        // The first free record: none below the count is ever freed.
        if (guiWindowCount >= GUI_WINDOWS) {
            return -1;
        }
        index = guiWindowCount++;
        isNew = 1;
    }
    GuiWindow& win = guiWindows[index];
    // Taken before SetUpWindow, which clears the state.
    const int previousState = win.state;
    // The position and size arguments count only here. In other frames the record keeps what the
    // user has dragged it to.
    if (isNew || (previousState == GUI_KEPT && (flags & GUI_WINDOW_RESET))) {
        SetUpWindow(win, title, x, y, w, h, flags);
    }

    // Shown after a pause (or for the first time): to the front of its
    // siblings, with the focus.
    if (previousState < GUI_PLACED_LAST) {
        for (int i = 0; i < guiWindowCount; i++) {
            GuiWindow& other = guiWindows[i];
            if (i == index || (other.state != GUI_PLACED && other.state != GUI_PLACED_LAST)) {
                continue;
            }
            // Siblings at z 0 and 1 move to 1 and 2, which leaves 0 for this window.
            if (other.parent == guiCurrentWindow && other.z < WINDOW_Z_LIMIT) {
                other.z++;
            }
        }
        win.z = 0;
        // Must be read before the next line gives the focus away.
        win.opener = guiLayout.activeWindow;
        guiLayout.activeWindow = index;
    }

    win.state = GUI_PLACED;
    win.id = id;
    win.parent = guiCurrentWindow;

    // The drag is applied before the layout, so the window and its widgets follow the pointer in
    // the same frame.
    if (guiDragWindow == index) {
        if (guiDragMode == 0) {
            win.x = std::max(guiMouse.x - guiDragOffsetX, WINDOW_MIN_POSITION);
            win.y = std::max(guiMouse.y - guiDragOffsetY, WINDOW_MIN_POSITION);
        } else {
            // screenX still comes from the previous layout here. With the left edge at 100 and the
            // right at 300, a press at 295 stores the offset -5; moving to 345 gives 345 + 5 - 100
            // = 250.
            win.w = std::max(guiMouse.x - guiDragOffsetX - win.screenX, WINDOW_MIN_SIZE);
            win.h = std::max(guiMouse.y - guiDragOffsetY - win.screenY, WINDOW_MIN_SIZE);
        }
    }

    // The hit tests below and every widget placed in the window use these rectangles, so this must
    // come first.
    LayOutWindow(win);

    if (GuiIsPressEdge() && guiLayout.hoverWindow == index) {
        // Without a title bar this rectangle has height 0 and contains no point, so such a window
        // cannot be moved, though its grip still works.
        if (GuiPointInRect(guiMouse.x, guiMouse.y, win.titleBarX, win.titleBarY, win.titleBarW,
                           win.titleBarH)) {
            guiDragMode = 0;
            guiDragOffsetX = guiMouse.x - win.x;
            guiDragOffsetY = guiMouse.y - win.y;
            guiDragWindow = index;
        } else if (GuiPointInRect(guiMouse.x, guiMouse.y, win.gripX, win.gripY, win.gripW, win.gripH)) {
            guiDragMode = 1;
            guiDragOffsetX = guiMouse.x - (win.gripX + win.gripW);
            guiDragOffsetY = guiMouse.y - (win.gripY + win.gripH);
            guiDragWindow = index;
        }
    }

    // Windows nest as the screen code writes them; deeper than the stack is
    // a bug of ours.
    VL_ASSERT(guiWindowDepth < GUI_STACK_DEPTH);
    guiScopeBalance[GUI_SCOPE_WINDOW]++;
    guiCurrentWindow = index;
    guiWindowStack[guiWindowDepth++] = index;
    // The cursor now counts from the content area's corner. The outer cursor is not saved here; a
    // caller that goes on laying out afterwards saves it itself, as vl_DrawMenuList does.
    guiLayout.x = 4.0f;
    guiLayout.y = 4.0f;
    return index;
}

// Call it after the window's last widget, since the content height is measured from those placed
// so far. Returns 1 when the close button was pressed; acting on that is left to the caller.
int ZDEndWindow()
{
    guiScopeBalance[GUI_SCOPE_WINDOW]--;
    if (guiWindowDepth <= 0 || !ValidWindow(guiCurrentWindow)) {
        // No window to close: the balance check of the next input step
        // reports it.
        guiCurrentWindow = -1;
        return 1;
    }
    const int index = guiCurrentWindow;
    GuiWindow& win = guiWindows[index];

    // The limit is last frame's maxScroll, as the new one is only measured below. Clearing the
    // wheel keeps enclosing windows from scrolling as well.
    if (guiLayout.hoverWindow == index) {
        win.scrollY = std::clamp(win.scrollY - (float)mouseWheel * GUI_WHEEL_STEP, 0.0f,
                                 std::max(win.maxScroll, 0.0f));
        mouseWheel = 0;
    }

    // Measured before the scrollbar and close button are placed: both move with scrollY and would
    // distort the height. Widgets of nested windows carry another index and do not count.
    float contentHeight = 0.0f;
    for (int i = 0; i < guiWidgetCount; i++) {
        const Widget& w = guiWidgets[i];
        if (w.state == GUI_PLACED && w.window == index) {
            contentHeight = std::max(contentHeight, w.y + w.h);
        }
    }

    if (contentHeight > win.contentH) {
        win.maxScroll = contentHeight - win.contentH;
        // The thumb covers the visible share of its track: half of it when the content is twice as
        // high as the view.
        float thumb = std::max((win.contentH - GUI_THUMB) * win.contentH / contentHeight, GUI_THUMB);
        // Passing scrollY as the bar's y cancels the scroll that ZDFindWidget subtracts, so the
        // bar stays put while the content moves.
        ZDScrollbar(win.id, win.contentW - GUI_THUMB, win.scrollY, GUI_THUMB, win.contentH - GUI_THUMB,
                    thumb, &win.scrollY, 0.0f, win.maxScroll);
    } else {
        win.scrollY = 0.0f;
        win.maxScroll = 0.0f;
    }

    // The close button: the title bar's top-right 16 x 16 corner, just above
    // the content (so the draw pass clips it away, but it still takes clicks).
    ZDPushItemSize(CLOSE_BUTTON_SIZE, CLOSE_BUTTON_SIZE);
    // Placing the button advances the cursor, so the position is restored afterwards.
    GuiPushPosition();
    guiLayout.x = win.contentW - CLOSE_BUTTON_SIZE;
    guiLayout.y = win.scrollY - CLOSE_BUTTON_SIZE;
    // Placed while this window is still current: its index is part of the identifier seed, which
    // keeps the "X" buttons of different windows apart.
    int closed = vl_DrawMenuButton("X");
    GuiPopPosition();
    ZDPopItemSize();

    guiWindowDepth--;
    guiCurrentWindow = guiWindowDepth > 0 ? guiWindowStack[guiWindowDepth - 1] : -1;
    return closed;
}

// [SECTION] Scrollbars and lists

int ZDScrollbar(uint32_t ownerId, float x, float y, float w, float h, float thumb, float* value,
                float minimum, float maximum)
{
    // The owner's identifier enters the seed so that a window's own bar and those of its lists get
    // separate records.
    const uint32_t id = ZDHashLabel("Scrollbar", ownerId + GuiIdSeed());
    int i = ZDFindWidget(id, x, y, w, h, 0.0f);
    if (i < 0) {
        return 0;
    }
    Widget& r = guiWidgets[i];
    r.kind = GUI_SCROLLBAR;
    r.label[0] = 0;
    r.floatValue = value;
    r.thumb = thumb;
    r.minimum = minimum;
    r.maximum = maximum;
    if (value == nullptr) {
        return 0;
    }

    const float before = *value;
    int skipWheel = 0;
    if (!guiMouse.left) {
        r.dragging = 0;
    }
    if (GuiIsPressEdge()) {
        if (guiLayout.hotWidget == i) {
            // The drag lasts until the button comes up, even when the pointer leaves the bar.
            r.dragging = 1;
        } else {
            skipWheel = 1;
        }
    }
    // std::clamp requires a lower bound no greater than the upper, hence the std::max on the
    // maximum.
    if (!skipWheel && guiLayout.hotWidget == i) {
        *value = std::clamp(*value - (float)mouseWheel * GUI_WHEEL_STEP, minimum, std::max(maximum, minimum));
    }
    // A thumb as long as the track leaves no travel, and the division below would be by zero.
    if (r.dragging && h - thumb > 0.0f) {
        // The thumb's centre follows the pointer. With a track of 200, a thumb of 40 and a range
        // of 0 to 320, a pointer 100 below the top gives (100 - 20) / 160 * 320 = 160.
        float v = (guiMouse.y - r.screenY - thumb / 2.0f) / (h - thumb) * (maximum - minimum);
        *value = std::clamp(v, minimum, std::max(maximum, minimum));
    }
    // Compared by bits: a NaN that stays NaN is no change.
    return std::memcmp(&before, value, sizeof before) != 0;
}

// Returns 1 only in the frame in which an item is clicked, even if it was already selected.
int ZDList(const char* label, float w, float h, float cellWidth, float cellHeight, int ignored,
           int* selection, const char* items, int stride, int count)
{
    (void)ignored;
    // GuiPlaceWidget advances the cursor, but the scrollbar needs the list's own corner.
    const float listX = guiLayout.x;
    const float listY = guiLayout.y;
    int i = GuiPlaceWidget(label, GUI_LIST, w, h);
    if (i < 0) {
        return 0;
    }
    Widget& r = guiWidgets[i];
    r.selectionPointer = selection;
    r.selection = selection ? *selection : -1;
    r.items = items;
    r.stride = stride;
    r.count = count;
    r.gap = 0.0f;
    r.cellWidth = cellWidth;
    r.cellHeight = cellHeight;
    r.columns = 1;
    if (cellWidth > 0.0f) {
        float c = std::floor(w / cellWidth);
        // At least 1, because the row count divides by it, and capped so that the conversion to
        // int stays in range.
        r.columns = c >= 1.0f ? (c < (float)GUI_WIDGETS * 1024.0f ? (int)c : GUI_WIDGETS * 1024) : 1;
    }

    // Rounded up, so a partly filled last row counts: 7 items in 3 columns make 3 rows.
    const int rows = count > 0 ? (count + r.columns - 1) / r.columns : 0;
    const float content = (cellHeight + r.gap) * (float)rows;
    if (content > h) {
        r.maxScroll = content - h;
        // Ten cells of 20 in a list 128 high give 128 * 128 / 200 = 81.92, or GUI_THUMB if that is
        // larger.
        float thumb = std::max(h * h / content, GUI_THUMB);
        ZDScrollbar(r.id, listX + w - GUI_THUMB, listY, GUI_THUMB, h, thumb, &guiWidgets[i].scroll, 0.0f,
                    r.maxScroll);
    } else {
        r.scroll = 0.0f;
        r.maxScroll = 0.0f;
    }

    if (guiLayout.hotWidget == i) {
        r.scroll = std::clamp(r.scroll - (float)mouseWheel * GUI_WHEEL_STEP, 0.0f, std::max(r.maxScroll, 0.0f));
        mouseWheel = 0;
        const float px = guiMouse.x - r.screenX;
        const float py = guiMouse.y - r.screenY;
        int column = 0;
        if (r.gap + cellWidth > 0.0f) {
            float c = std::floor(px / (r.gap + cellWidth));
            // A pointer beyond the last column picks the last one.
            column = c <= 0.0f ? 0 : (c >= (float)(r.columns - 1) ? r.columns - 1 : (int)c);
        }
        int row = 0;
        if (cellHeight + r.gap > 0.0f) {
            // With cells 20 high, a scroll of 30 and the pointer 15 below the top, 45 / 20 gives
            // row 2.
            float rr = std::floor((r.scroll + py) / (cellHeight + r.gap));
            row = rr <= 0.0f ? 0 : (rr < 1e9f ? (int)rr : 1000000000);
        }
        // Computed in 64 bits, since a capped row times the columns can exceed an int.
        long long item = (long long)column + (long long)row * r.columns;
        if (item <= (long long)count - 1) {
            r.hovered = (int)item;
            // The press must have made this list active; the item under the pointer at release is
            // the one chosen.
            if (GuiIsReleaseEdge() && guiLayout.activeWidget == i) {
                r.selection = (int)item;
                if (selection) {
                    *selection = (int)item;
                }
                return 1;
            }
            return 0;
        }
    }
    // Reached when the pointer is not on the list, or is over a cell past the last item.
    r.hovered = -1;
    return 0;
}

// [SECTION] File dialog

// The dialog's list of names: list 0 of the 128-byte directory lists.
static constexpr int FILE_DIALOG_LIST = 0;

// Call it in each frame in which the dialog is to show. Returns 1 when Open or Save is pressed,
// with the name left in the dialog's result field.
int ZDFileDialog(int dialog, int mode, const char* folder, const char* pattern)
{
    if (dialog < 0 || dialog >= GUI_FILE_DIALOGS) {
        return 0;
    }
    FileDialog& d = fileDialogs[dialog];
    const int known = mode == 0 || mode == 1;
    // Tested before the state is set below: the folder is read only when the dialog appears after
    // a pause, not in every frame.
    if (d.state < GUI_PLACED_LAST && known) {
        char path[2 * DIRECTORY_NAME_SIZE + 512];
        std::snprintf(path, sizeof(path), "%s/%s", folder ? folder : ".", pattern ? pattern : "*");
        ZDListFiles(path, FILE_DIALOG_LIST, 0);
        d.fileName[0] = 0;
        d.result[0] = 0;
        d.selected = -1;
        d.previouslySelected = -1;
    }
    d.state = GUI_PLACED;
    d.mode = mode;
    if (!known) {
        return 0;
    }

    const DirectoryList& list = directoryLists[FILE_DIALOG_LIST];
    d.window = ZDBeginWindow(mode == 0 ? "Open File" : "Save File", virtualScreenWidth / 2.0f - 256.0f,
                             virtualScreenHeight / 2.0f - 160.0f, 512.0f, 320.0f, 0, GUI_WINDOW_RESET);
    // No window was opened, so ZDEndWindow must not be called.
    if (d.window < 0) {
        return 0;
    }
    ZDList("Files", 256.0f, 128.0f, 256.0f, 20.0f, 1, &d.selected, list.names[0], DIRECTORY_NAME_SIZE,
           std::clamp(list.count, 0, DIRECTORY_LIST_CAPACITY));
    // The name is copied only when the selection changes; copying it in every frame would
    // overwrite what the user types in the box below.
    if (d.selected != d.previouslySelected && d.selected >= 0 && d.selected < list.count &&
        d.selected < DIRECTORY_LIST_CAPACITY) {
        std::snprintf(d.fileName, sizeof(d.fileName), "%s", list.names[d.selected]);
    }
    ZDTextBox("Filename", d.fileName, 256);

    GuiPushPosition();
    ZDPushItemSize(128.0f, 24.0f);
    guiLayout.x = 324.0f;
    guiLayout.y = 4.0f;
    const int chosen = vl_DrawMenuButton(mode == 0 ? "Open" : "Save");
    if (chosen) {
        size_t n = strnlen(d.fileName, sizeof(d.fileName) - 1);
        std::memcpy(d.result, d.fileName, n);
        d.result[n] = 0;
    }
    // The next widget placed takes this one-shot setting, so nothing may be placed between this
    // line and the Cancel button.
    guiLayout.nextShortcut = 41;
    vl_DrawMenuButton("Cancel");
    ZDPopItemSize();
    GuiPopPosition();

    // Updated only after the comparison above, so that the next frame can detect a new selection.
    d.previouslySelected = d.selected;
    ZDEndWindow();
    return chosen;
}
