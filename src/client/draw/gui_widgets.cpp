// The toolkit's generic widgets: text box, float box, flag checkbox, tree
// node, custom-draw area and float slider. The menu widgets of the front end
// are in gui_menu.cpp, lists and scrollbars in gui_windows.cpp. Each returns
// by the rule in gui.h: 1 when pressed or when its value changed.

#include "draw/gui.h"

#include <algorithm>
#include <cstring>

#include "foundation/hash_sort.h"
#include "foundation/invariant.h"

// A custom-draw area's identifier seed lies this far from the usual one, so
// that it never meets a button of the same label.
static constexpr uint32_t CUSTOM_SEED_OFFSET = 6;
// Indentation of a tree node's children.
static constexpr float TREE_INDENT = 16.0f;

static int ClampLength(int maxLength)
{
    return std::clamp(maxLength, 0, GUI_EDIT_CAPACITY - 1);
}

int ZDTextBox(const char* label, char* buffer, int maxLength)
{
    int i = GuiPlaceWidget(label, GUI_TEXT_BOX, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.textBuffer = buffer;
    w.maxLength = ClampLength(maxLength);
    return GuiEditWhileActive(i);
}

int ZDFloatBox(const char* label, float* value, float minimum, float maximum)
{
    int i = GuiPlaceWidget(label, GUI_FLOAT_BOX, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.floatValue = value;
    w.minimum = minimum;
    w.maximum = maximum;
    w.maxLength = GUI_NUMBER_CHARS;
    return GuiEditWhileActive(i);
}

int ZDCheckboxFlags(const char* label, int* flags, int mask)
{
    int i = GuiPlaceWidget(label, GUI_TOGGLE, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.intValue = flags;
    w.mask = mask;
    if (GuiIsClick(i)) {
        if (flags) {
            *flags ^= mask;
        }
        return 1;
    }
    return 0;
}

int ZDTreeNode(const char* label)
{
    int i = GuiPlaceWidget(label, GUI_TREE_NODE, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    if (GuiIsClick(i)) {
        w.open ^= 1;
    }
    if (!w.open) {
        return 0;
    }
    // Nesting is written in the screen code, never read from data: deeper
    // than the stack is a bug of ours.
    VL_ASSERT(guiTreeDepth < GUI_STACK_DEPTH);
    guiScopeBalance[GUI_SCOPE_TREE]++;
    guiLayout.x += TREE_INDENT;
    guiTreeNode = i;
    guiTreeStack[guiTreeDepth++] = i;
    return 1;
}

void ZDTreePop()
{
    guiScopeBalance[GUI_SCOPE_TREE]--;
    if (guiTreeDepth <= 0) {
        // Nothing to close: the balance check of the next input step
        // reports it.
        return;
    }
    guiTreeDepth--;
    guiTreeNode = guiTreeDepth > 0 ? guiTreeStack[guiTreeDepth - 1] : -1;
    guiLayout.x -= TREE_INDENT;
}

int ZDCustomWidget(const char* label, float x, float y, float w, float h, int argument,
                   GuiUpdateCallback update, GuiDrawCallback draw)
{
    uint32_t id = ZDHashLabel(label ? label : "", GuiIdSeed() + CUSTOM_SEED_OFFSET);
    int i = ZDFindWidget(id, x, y, w, h, guiLayout.textSize);
    if (i < 0) {
        return 0;
    }
    Widget& r = guiWidgets[i];
    r.kind = GUI_CUSTOM;
    ZDCopyLabel(r.label, label);
    r.drawCallback = draw;
    r.drawArg1 = argument;
    r.drawArg2 = 0;
    r.updateCallback = update;
    r.updateArgument = argument;
    if (update) {
        update(argument, 1);
    }
    return GuiIsClick(i);
}

int ZDSliderFloat(const char* label, float* value, float minimum, float maximum, float step)
{
    int i = GuiPlaceWidget(label, GUI_FLOAT_SLIDER, guiLayout.itemWidth, guiLayout.itemHeight);
    if (i < 0) {
        return 0;
    }
    Widget& w = guiWidgets[i];
    w.floatValue = value;
    w.minimum = minimum;
    w.maximum = maximum;
    w.step = step;
    w.thumb = GUI_THUMB;
    if (guiLayout.activeWidget != i || !guiMouse.left || !value || w.w <= w.thumb) {
        return 0;
    }
    const float before = *value;
    const float t = GuiSliderFraction(w, guiMouse.x) * std::max(maximum - minimum, 0.0f);
    *value = std::min(std::max(minimum + t, minimum), maximum);
    // Compared by bits: a NaN that stays NaN frame after frame is no change.
    return std::memcmp(&before, value, sizeof before) != 0;
}
