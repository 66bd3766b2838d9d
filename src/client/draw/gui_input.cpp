// The GUI's input step: pointer, shortcut keys, hovered window, window order,
// hot and active widget, ageing of the records.

#include "draw/gui.h"

#include <SDL.h>

#include "draw/view.h"

// Bounds the walks along parent links, so that a damaged chain cannot loop.
static constexpr int GUI_MAX_NESTING = GUI_WINDOWS;

static int ValidWindow(int w)
{
    return w >= 0 && w < GUI_WINDOWS;
}

static int ValidWidget(int w)
{
    return w >= 0 && w < GUI_WIDGETS;
}

static int IsTextEntryKind(int kind)
{
    return kind == GUI_TEXT_BOX || kind == GUI_FLOAT_BOX || kind == GUI_INT_BOX;
}

// Fires the shortcut keys pressed since the last input step. Keys typed into
// a text field in the previous frame are passed over, and so are the
// keyboard's repeats: a held Escape would otherwise close the menu it opened.
static void FireShortcuts()
{
    const int end = keyEventWrite;
    if (!guiEdit.active) {
        int i = guiLayout.keyReadIndex;
        if (i < 0 || i >= KEY_EVENT_RING) {
            i = end;
        }
        while (i != end) {
            const KeyEvent& e = keyEvents[i];
            if (e.released == 0 && e.repeat == 0 && e.scancode >= 0 && e.scancode < GUI_SCANCODES) {
                int w = guiShortcutWidget[e.scancode];
                if (ValidWidget(w)) {
                    guiWidgets[w].shortcutFired = 1;
                }
            }
            i = (i + 1) % KEY_EVENT_RING;
        }
    }
    guiLayout.keyReadIndex = end;
}

void ZDSetPointerButtons(uint32_t heldNow)
{
    // At a few frames a second a quick click falls between two readings; the
    // frame's latched presses make it a press now and a release next frame.
    const uint32_t mask = ApplyMouseButtonLatch(heldNow, (uint32_t)guiPointer.mask, mouseButtonLatch);
    guiPointer.left = (mask & 1u) ? 1 : 0;
    guiPointer.right = (mask & 4u) ? 1 : 0;
    guiPointer.mask = (int)mask;
}

static void ReadPointer()
{
    int px = 0;
    int py = 0;
    Uint32 mask = SDL_GetMouseState(&px, &py);
    if (windowWidth > 0 && windowHeight > 0) {
        guiPointer.x = virtualScreenWidth * (float)px / (float)windowWidth;
        guiPointer.y = virtualScreenHeight * (float)py / (float)windowHeight;
    }
    ZDSetPointerButtons(mask);
}

// The deepest window at state 3 under the pointer: among the children of
// each level the front-most (smallest z; on equal z the later record) wins.
static int FindHoverWindow()
{
    int parent = -1;
    int found = -1;
    for (int depth = 0; depth < GUI_MAX_NESTING; depth++) {
        int best = -1;
        for (int i = 0; i < guiWindowCount; i++) {
            const GuiWindow& w = guiWindows[i];
            if (w.state != GUI_PLACED || w.parent != parent || i == parent) {
                continue;
            }
            if (!GuiPointInRect(guiMouse.x, guiMouse.y, w.screenX, w.screenY, w.screenW, w.screenH)) {
                continue;
            }
            if (best < 0 || w.z <= guiWindows[best].z) {
                best = i;
            }
        }
        if (best < 0) {
            break;
        }
        found = best;
        parent = best;
    }
    if (fileDialogs[0].state == GUI_PLACED && ValidWindow(fileDialogs[0].window)) {
        found = fileDialogs[0].window;
    }
    return found;
}

// Brings a window to the front of its siblings, then its parent, and so on up
// to a top-level window.
static void RaiseWindow(int window)
{
    int w = window;
    for (int depth = 0; depth < GUI_MAX_NESTING && ValidWindow(w); depth++) {
        GuiWindow& raised = guiWindows[w];
        for (int i = 0; i < guiWindowCount; i++) {
            GuiWindow& other = guiWindows[i];
            if (i == w || (other.state != GUI_PLACED && other.state != GUI_PLACED_LAST)) {
                continue;
            }
            if (other.parent == raised.parent && other.z < raised.z) {
                other.z++;
            }
        }
        raised.z = 0;
        w = raised.parent;
    }
}

void ZDUpdateGui(int flags)
{
    // The frame that just ended must have closed every scope it opened;
    // the reset below would otherwise hide the screen code's mistake.
    ZDCheckGuiScopes();
    guiLayout.previousActiveWidget = guiLayout.activeWidget;

    // Shortcuts. The client always asks for them; without the bit the read
    // position still moves on, so old keys never fire later.
    if (flags & GUI_SHORTCUTS) {
        FireShortcuts();
    } else {
        guiLayout.keyReadIndex = keyEventWrite;
    }

    guiMousePrev = guiMouse;
    if (!(flags & GUI_KEEP_POINTER)) {
        ReadPointer();
    }

    // Frame reset.
    guiCurrentWindow = -1;
    guiWindowDepth = 0;
    guiTreeNode = -1;
    guiTreeDepth = 0;
    guiLayout.x = 4.0f;
    guiLayout.y = 4.0f;
    guiLayout.rowMode = 1;
    guiMouse = guiPointer;

    // A window that was not placed in the last frame hands the focus back to
    // the window that was active when it opened.
    // One hand-over per step: the opener may itself have gone, and is then
    // handed on at the next step.
    {
        int aw = guiLayout.activeWindow;
        if (ValidWindow(aw) && guiWindows[aw].state < GUI_PLACED) {
            guiLayout.activeWindow = guiWindows[aw].opener;
        }
    }
    if (!ValidWindow(guiLayout.activeWindow)) {
        guiLayout.activeWindow = -1;
    }

    guiLayout.hoverWindow = FindHoverWindow();

    const int pressEdge = GuiIsPressEdge();
    const int rightPress = guiMouse.right && !guiMousePrev.right;
    if (pressEdge || rightPress) {
        guiLayout.activeWindow = guiLayout.hoverWindow;
        if (ValidWindow(guiLayout.hoverWindow)) {
            RaiseWindow(guiLayout.hoverWindow);
        }
    }

    guiLayout.keyWindow = guiLayout.activeWindow;
    if (ValidWindow(guiLayout.activeWindow) && guiWindows[guiLayout.activeWindow].noTitleBar) {
        guiLayout.keyWindow = guiWindows[guiLayout.activeWindow].opener;
    }

    guiLayout.hotWidget = -1;
    for (int sc = 0; sc < GUI_SCANCODES; sc++) {
        int w = guiShortcutWidget[sc];
        if (w == -1) {
            continue;
        }
        if (!ValidWidget(w) || guiWidgets[w].state != GUI_PLACED || guiWidgets[w].shortcut != sc) {
            guiShortcutWidget[sc] = -1;
        }
    }

    // Hot and active widget from the geometry placed in the last frame. While
    // a drag goes on, only the widget it began on can be hot.
    const int held = guiMouse.left;
    const int wasHeld = guiMousePrev.left;
    for (int i = 0; i < guiWidgetCount; i++) {
        const Widget& w = guiWidgets[i];
        if (w.state != GUI_PLACED || w.window != guiLayout.hoverWindow) {
            continue;
        }
        if (!GuiPointInRect(guiMouse.x, guiMouse.y, w.screenX, w.screenY, w.screenW, w.screenH)) {
            continue;
        }
        if (held && wasHeld && i != guiLayout.activeWidget) {
            continue;
        }
        guiLayout.hotWidget = i;
        if (held && pressEdge) {
            guiLayout.activeWidget = i;
        }
    }
    if (guiLayout.hotWidget == -1 && pressEdge) {
        guiLayout.activeWidget = -1;
    }

    if (!held) {
        guiDragWindow = -1;
        if (!wasHeld) {
            // A button stays active during the frame of its release so the
            // click is seen; a text field keeps the keyboard focus.
            int a = guiLayout.activeWidget;
            if (!(ValidWidget(a) && guiWidgets[a].state == GUI_PLACED &&
                  IsTextEntryKind(guiWidgets[a].kind))) {
                guiLayout.activeWidget = -1;
            }
        }
    }

    // Ageing: 3 -> 2 -> 1.
    for (int i = 0; i < guiWindowCount; i++) {
        GuiWindow& w = guiWindows[i];
        if (w.state == GUI_PLACED || w.state == GUI_PLACED_LAST) {
            w.state--;
        }
    }
    for (int i = 0; i < guiWidgetCount; i++) {
        Widget& w = guiWidgets[i];
        // A shortcut fired for a widget that its screen did not draw in that
        // frame went nowhere: kept, it would act the next time the widget is
        // drawn (a menu closing the moment it opens again).
        if (w.state == GUI_PLACED_LAST) {
            w.shortcutFired = 0;
        }
        if (w.state == GUI_PLACED || w.state == GUI_PLACED_LAST) {
            w.state--;
        }
    }
    if (fileDialogs[0].state > 0) {
        fileDialogs[0].state--;
    }
    guiEdit.active = 0;
}
