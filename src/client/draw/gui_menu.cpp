// Menu widgets of the front end and the in-game menus: button, selectable
// button, toggle, integer box, integer slider and drop-down list. Each
// returns by the rule in gui.h: 1 when pressed or when its value changed.

#include "draw/gui.h"

#include <algorithm>

// Title of the drop-down's popup: one for every drop-down, so only one list
// can be open at a time.
static const char* const DROP_DOWN_POPUP = "zd_combobox";
// Popup flags: no title bar, set up again whenever it is shown after a pause.
static constexpr int DROP_DOWN_POPUP_FLAGS = 0x700;

static int OutsideModalDialog(const Widget& w)
{
    return fileDialogs[0].state == GUI_PLACED && w.window != fileDialogs[0].window;
}

int vl_DrawMenuButton(const char* label)
{
    int i = GuiPlaceWidget(label, GUI_BUTTON, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    if (w.disabled) {
        // A key pressed while the button was disabled must not fire it later.
        w.shortcutFired = 0;
        return 0;
    }
    if (GuiIsClick(i)) {
        return 1;
    }
    if (w.shortcutFired) {
        w.shortcutFired = 0;
        return 1;
    }
    return 0;
}

int vl_DrawMenuButtonSelectable(const char* label, int* value, int choice)
{
    int i = GuiPlaceWidget(label, GUI_SELECTABLE, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.intValue = value;
    w.choice = choice;
    if (w.disabled) {
        w.shortcutFired = 0;
        return 0;
    }
    if (GuiIsClick(i)) {
        if (value) {
            *value = choice;
        }
        return 1;
    }
    if (OutsideModalDialog(w)) {
        return 0;
    }
    if (w.shortcutFired) {
        w.shortcutFired = 0;
        if (value) {
            *value = choice;
        }
        return 1;
    }
    return 0;
}

int vl_DrawMenuToggle(const char* label, int* value)
{
    int i = GuiPlaceWidget(label, GUI_TOGGLE, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.intValue = value;
    w.mask = 1;
    if (GuiIsClick(i)) {
        if (value) {
            *value ^= 1;
        }
        return 1;
    }
    return 0;
}

int vl_DrawMenuTextBox(const char* label, int* value, int minimum, int maximum)
{
    int i = GuiPlaceWidget(label, GUI_INT_BOX, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.intValue = value;
    w.intMinimum = minimum;
    w.intMaximum = maximum;
    w.maxLength = GUI_NUMBER_CHARS;
    return GuiEditWhileActive(i);
}

int vl_DrawMenuSlider(const char* label, int* value, int minimum, int maximum, int step)
{
    int i = GuiPlaceWidget(label, GUI_INT_SLIDER, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.intValue = value;
    w.intMinimum = minimum;
    w.intMaximum = maximum;
    w.intStep = step;
    w.thumb = GUI_THUMB;
    // From the press on it until the button comes up, wherever the pointer is.
    // The value moves in whole units, rounded; the step does not snap it.
    if (guiLayout.activeWidget != i || !guiMouse.left || !value || w.w <= w.thumb) {
        return 0;
    }
    const int before = *value;
    const float range = (float)std::max((long long)maximum - minimum, 1LL);
    const float f = GuiSliderFraction(w, guiMouse.x) * range + 0.5f;
    int v = minimum;
    if (f >= 0.0f) {
        long long t = f < 2147483647.0f ? (long long)f : 2147483647LL;
        v = (int)std::min((long long)minimum + t, (long long)maximum);
    }
    *value = std::min(v, maximum);
    return *value != before;
}

int vl_DrawMenuList(const char* label, float listWidth, float listHeight, float w, float h,
                    int ignored, int* selection, const char* items, int stride, int count)
{
    (void)ignored;
    int i = GuiPlaceWidget(label, GUI_DROP_DOWN, w, h);
    if (i < 0) {
        return 0;
    }
    Widget& r = guiWidgets[i];
    const int before = selection ? *selection : -1;
    r.selectionPointer = selection;
    r.selection = before;
    r.cellWidth = w;
    r.cellHeight = h;
    r.items = items;
    r.stride = stride;
    r.count = count;

    if (guiLayout.hotWidget == i && selection) {
        if (count <= 0) {
            *selection = 0;
        } else if (mouseWheel != 0) {
            // Away from the user moves forward, towards the user back, both
            // wrapping around the ends.
            long long s = ((long long)*selection + mouseWheel) % count;
            if (s < 0) {
                s += count;
            }
            *selection = (int)s;
        }
        mouseWheel = 0;
        r.selection = *selection;
    }

    const int pressed = GuiIsClick(i);
    if (pressed) {
        r.open = 1;
    }
    if (!r.open) {
        return pressed || (selection && *selection != before);
    }

    GuiPushPosition();
    const float savedRowHeight = guiLayout.rowHeight;
    const GuiDrawCallback callback = r.drawCallback;
    const int arg1 = r.drawArg1;
    const int arg2 = r.drawArg2;
    int chosen = 0;
    int popup = ZDBeginWindow(DROP_DOWN_POPUP, guiLayout.x, guiLayout.y - h - guiLayout.spacing,
                              guiLayout.spacing + listWidth + GUI_THUMB, guiLayout.spacing + listHeight,
                              0, DROP_DOWN_POPUP_FLAGS);
    if (popup >= 0) {
        guiLayout.x = 0.0f;
        guiLayout.y = 0.0f;
        if (callback) {
            guiLayout.nextDrawCallback = callback;
            guiLayout.nextDrawArg1 = arg1;
            guiLayout.nextDrawArg2 = arg2;
        }
        chosen = ZDList(label, listWidth + GUI_THUMB, listHeight, w, h, 0, selection, items, stride, count);
        if (chosen) {
            guiWidgets[i].open = 0;
            guiWidgets[i].selection = selection ? *selection : -1;
        }
        // Only a popup that did open is closed again: without one, an
        // end call would close the window that holds the drop-down.
        ZDEndWindow();
    }
    GuiPopPosition();
    guiLayout.rowHeight = savedRowHeight;

    if (popup < 0 || guiLayout.activeWindow != popup) {
        guiWidgets[i].open = 0;
    }
    return pressed || chosen || (selection && *selection != before);
}
