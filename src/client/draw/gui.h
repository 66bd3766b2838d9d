#pragma once

// Immediate-mode GUI toolkit.
//
// A screen calls a widget function every frame it wants the widget to exist;
// the call returns at once what the user did to it. Behind the calls live
// fixed tables of records (widgets, windows, labels) keyed by identifiers
// hashed from the labels, so that state survives from frame to frame.
//
// One frame:
//   1. ZDUpdateGui(flags)  right after the event poll: pointer, shortcuts,
//                          hovered window, hot and active widget, ageing.
//   2. widget calls        each finds its record, marks it placed (state 3),
//                          stores this frame's geometry and answers from (1).
//   3. vl_DrawMenu(flags)  draws what was placed and empties the label queue.
//
// Input is always matched against the geometry of the previous frame, i.e.
// what the user saw.
//
// All coordinates are units of the 1024 x 576 virtual screen, origin top
// left, y downwards.
//
// Identity: a widget's identifier is ZDHashLabel of its whole label (text
// after "##" included) seeded with the current window and tree node; only the
// text before "##" is shown. Records are released only by ZDResetGui, so a
// screen that shows ever-new labels (a list paging through thousands of
// entries) must name its rows by row number, e.g. "row##3", and pass the
// entry it shows through the draw arguments; otherwise the 1024 records run
// out and new widgets are refused (the call returns 0 and draws nothing).
//
// Files: gui_state.cpp (tables, identifiers, layout), gui_input.cpp
// (ZDUpdateGui), gui_widgets.cpp (generic widgets), gui_editor.cpp (text
// editing), gui_windows.cpp (windows, scrollbars, lists, file dialog),
// gui_menu.cpp (menu widgets), gui_draw.cpp (the draw pass).

#include <cstdint>

#include "foundation/input_state.h"

// ---- Capacities ---------------------------------------------------------------

constexpr int GUI_WIDGETS = 1024;
constexpr int GUI_WINDOWS = 256;
constexpr int GUI_LABELS = 1024;
constexpr int GUI_TEXT_CHARS = 256;       // label and title fields, NUL included
constexpr int GUI_STACK_DEPTH = 16;       // item size, position, window, tree, clip
constexpr int GUI_SCANCODES = 512;        // shortcut table
constexpr int GUI_EDIT_CAPACITY = 16384;  // text editor buffer, NUL included
constexpr int GUI_EDIT_CARET_LIMIT = 8192;
constexpr int GUI_FILE_DIALOGS = 4;
constexpr int GUI_FILE_NAME_CHARS = 1024;

// Fixed gap after every widget the cursor passes.
constexpr float GUI_ITEM_GAP = 4.0f;
// Scroll distance of one wheel step.
constexpr float GUI_WHEEL_STEP = 16.0f;
// Thumb size of the sliders and the width of scrollbars.
constexpr float GUI_THUMB = 16.0f;
// Longest number text of the number fields.
constexpr int GUI_NUMBER_CHARS = 24;

// ---- Widget kinds ---------------------------------------------------------------

enum GuiKind {
    GUI_BUTTON = 0,
    GUI_TOGGLE = 1,        // also the flag checkbox
    GUI_SELECTABLE = 2,
    GUI_TEXT_BOX = 3,
    GUI_FLOAT_BOX = 4,
    GUI_INT_BOX = 5,
    GUI_CUSTOM = 6,
    GUI_SCROLLBAR = 7,
    GUI_LIST = 8,
    GUI_DROP_DOWN = 10,
    GUI_INT_SLIDER = 11,
    GUI_FLOAT_SLIDER = 12,
    GUI_TREE_NODE = 13,
};

// Widget states.
enum GuiState {
    GUI_FREE = 0,
    GUI_KEPT = 1,           // not placed in the last frame
    GUI_PLACED_LAST = 2,    // placed in the last frame
    GUI_PLACED = 3,         // placed in this frame
};

// Flags handed to draw callbacks.
constexpr int GUI_DRAW_HOT = 1;
constexpr int GUI_DRAW_SELECTED = 4;
constexpr int GUI_DRAW_DISABLED = 8;

// Draw callback: (drawArg1, second, x, y, w, h, flags). second is drawArg2
// for buttons, toggles, tree nodes and custom areas, the item index for list
// cells and the selected index for the drop-down list.
using GuiDrawCallback = void (*)(int arg1, int arg2, float x, float y, float w, float h,
                                 int flags);
// Update callback of a custom-draw area: (argument, 1), called at placement.
using GuiUpdateCallback = void (*)(int argument, int phase);

// ---- Records ----------------------------------------------------------------------

struct Widget {
    int state;          // GuiState
    uint32_t id;
    int kind;           // GuiKind
    int disabled;
    int shortcut;       // SDL scancode, 0 none
    int shortcutFired;
    int window;         // -1 the screen
    int font;
    int masked;
    float x, y, w, h;   // in its window's content coordinates
    float textSize;
    float screenX, screenY, screenW, screenH;
    int drawArg1, drawArg2;
    GuiDrawCallback drawCallback;
    char label[GUI_TEXT_CHARS];

    // Kind-dependent values.
    int* intValue;          // toggle, selectable, integer box, integer slider
    float* floatValue;      // float box, float slider, scrollbar
    char* textBuffer;       // text box: the caller's buffer (maxLength + 1 bytes)
    int maxLength;          // text-entry kinds: this widget's own limit
    int mask;               // toggle / flag checkbox
    int choice;             // selectable
    int intMinimum, intMaximum, intStep;
    float minimum, maximum, step;
    float thumb;            // sliders, scrollbar
    int open;               // tree node, drop-down
    int dragging;           // scrollbar
    // List and drop-down.
    const char* items;
    int stride;
    int count;
    int selection;
    int* selectionPointer;
    int hovered;
    float cellWidth, cellHeight;
    int columns;
    float gap;
    float scroll, maxScroll;
    // Custom-draw area.
    GuiUpdateCallback updateCallback;
    int updateArgument;
};

struct GuiWindow {
    int state;
    uint32_t id;
    int parent;     // -1 top level
    int opener;     // activeWindow when it was shown
    int z;          // 0 = front among the windows of the same parent
    float x, y, w, h;
    float border;
    float titleHeight;
    float scrollY;
    float maxScroll;
    char title[GUI_TEXT_CHARS];
    int noTitleBar;
    float screenX, screenY, screenW, screenH;
    float titleBarX, titleBarY, titleBarW, titleBarH;
    float contentX, contentY, contentW, contentH;
    float gripX, gripY, gripW, gripH;
};

struct GuiLabel {
    int font;
    int window;
    float x, y;
    float color[4];
    float size;
    float screenX, screenY;
    char text[GUI_TEXT_CHARS];
};

// Window flags of ZDBeginWindow.
constexpr int GUI_WINDOW_CENTRE_X = 0x1;
constexpr int GUI_WINDOW_RIGHT = 0x2;
constexpr int GUI_WINDOW_CENTRE_Y = 0x4;
constexpr int GUI_WINDOW_BOTTOM = 0x8;
constexpr int GUI_WINDOW_RESET = 0x100;      // set up again when shown after a pause
constexpr int GUI_WINDOW_NO_TITLE = 0x200;

// Alignment bits of ZDLabel.
constexpr int GUI_ALIGN_CENTRE_X = 1;
constexpr int GUI_ALIGN_RIGHT = 2;
constexpr int GUI_ALIGN_CENTRE_Y = 4;
constexpr int GUI_ALIGN_BOTTOM = 8;

// The layout cursor, the one-shot settings for the next widget, the style
// colours and the focus state.
struct GuiLayout {
    float x, y;
    float itemWidth, itemHeight;
    float textSize;
    float spacing;
    int nextFocus;
    int nextShortcut;
    int nextDisabled;
    int nextMasked;
    int nextDrawArg1, nextDrawArg2;
    GuiDrawCallback nextDrawCallback;
    int rowMode;        // 1 each widget below the previous one, 0 to its right
    float rowHeight;    // in row mode 0: last widget's height + 4
    float textColor[4];
    float windowColor[4];
    float sliderColor[4];
    float sliderHotColor[4];
    int activeWindow;
    int keyWindow;
    int hoverWindow;
    int activeWidget;
    int previousActiveWidget;
    int hotWidget;
    int keyReadIndex;
    // Where the current row began (set by the menus that lay out rows).
    float rowOriginX, rowOriginY;
    // Keyboard navigation grid of the in-game menus: while active, every
    // widget laid out in row mode 0 counts one column, and ZDEndLayoutRow
    // counts one row.
    int navigationActive;
    int navigationRow;
    int navigationColumn;
};

// The text being edited: only the active text-entry widget edits.
struct GuiEdit {
    int active;          // set by every ZDEditText call, cleared by the input step
    int selectionStart;
    int caret;
    int overwrite;
    int maxLength;       // the limit of the widget being edited
    char buffer[GUI_EDIT_CAPACITY];
};

struct GuiRect {
    float x, y, w, h;
};

// The toolkit's open/save dialog.
struct FileDialog {
    int state;
    int mode;       // 0 open, 1 save
    int window;
    int selected;
    int previouslySelected;
    char fileName[GUI_FILE_NAME_CHARS];
    char result[GUI_FILE_NAME_CHARS];
};

// ---- Tables and globals -------------------------------------------------------------

extern Widget guiWidgets[GUI_WIDGETS];
extern GuiWindow guiWindows[GUI_WINDOWS];
extern GuiLabel guiLabels[GUI_LABELS];
extern int guiLabelCount;
extern GuiLayout guiLayout;
extern GuiEdit guiEdit;

extern int guiCurrentWindow;
extern int guiWindowDepth;
extern int guiWindowStack[GUI_STACK_DEPTH];
extern int guiTreeNode;
extern int guiTreeDepth;
extern int guiTreeStack[GUI_STACK_DEPTH];
extern int guiFont;
extern int guiItemSizeDepth;
extern float guiItemSizeStack[GUI_STACK_DEPTH][2];
extern int guiPositionDepth;
extern float guiPositionStack[GUI_STACK_DEPTH][2];
extern int guiShortcutWidget[GUI_SCANCODES];
extern MouseSnapshot guiPointer;
extern MouseSnapshot guiMouse;
extern MouseSnapshot guiMousePrev;
extern int guiClipDepth;
extern GuiRect guiClipStack[GUI_STACK_DEPTH];
extern GuiRect guiClipRect;
extern int guiDragWindow;
extern int guiDragMode;          // 0 move, 1 resize
extern float guiDragOffsetX, guiDragOffsetY;
extern FileDialog fileDialogs[GUI_FILE_DIALOGS];

// ---- State, identifiers and layout (gui_state.cpp) ----------------------------------

// Frees every record and puts the layout, stacks and focus back to the
// start-up values. guiFont is left alone (the main loop owns it).
void ZDResetGui();

// Copies a label into a 256-byte field, cut at the first "##" and at 255
// characters; returns the kept length.
int ZDCopyLabel(char* destination, const char* label);

// The identifier seed of widgets placed now: window x 256 + tree node x 65536.
uint32_t GuiIdSeed();

// The record of this identifier, placed for this frame at the given local
// rectangle; -1 when the table is full.
int ZDFindWidget(uint32_t id, float x, float y, float w, float h, float textSize);

void ZDPushItemSize(float w, float h);
void ZDPopItemSize();

// Queues a label at the cursor and moves the cursor.
void ZDLayoutLabel(const char* text);
// Queues a label at (x, y) of the current window; GUI_ALIGN_* bits.
void ZDLabel(const char* text, float x, float y, float size, int align);

// Ends a row laid out rightwards: counts a navigation row when the grid is
// active and turns the flow downwards again.
void ZDEndLayoutRow();

// Internal helpers shared by the toolkit's files.
// The common steps of a widget call at the cursor with size w x h:
// identifier, record, cursor advance, kind and label. -1 when the table is
// full (nothing else happens then).
int GuiPlaceWidget(const char* label, int kind, float w, float h);
void GuiAdvanceCursor(float w, float h);
void GuiPushPosition();
void GuiPopPosition();
int GuiIsPressEdge();
int GuiIsReleaseEdge();
int GuiIsClick(int widget);
// A text-entry widget edits while it is the active widget: the ZDEditText
// result with the pointer relative to the widget, else 0.
int GuiEditWhileActive(int widget);
int GuiPointInRect(float px, float py, float x, float y, float w, float h);
// The drawn width of one character of a font at a text size.
float GuiCharWidth(int font, unsigned char ch, float size);

// ---- Input and focus (gui_input.cpp) --------------------------------------------------

constexpr int GUI_KEEP_POINTER = 1;  // leave guiPointer as it is
constexpr int GUI_SHORTCUTS = 2;     // fire shortcut keys

void ZDUpdateGui(int flags);

// ---- Widgets (gui_widgets.cpp) -----------------------------------------------------------

int ZDTextBox(const char* label, char* buffer, int maxLength);
int ZDFloatBox(const char* label, float* value, float minimum, float maximum);
int ZDCheckboxFlags(const char* label, int* flags, int mask);
int ZDTreeNode(const char* label);
int ZDCustomWidget(const char* label, float x, float y, float w, float h, int argument,
                   GuiUpdateCallback update, GuiDrawCallback draw);
int ZDSliderFloat(const char* label, float* value, float minimum, float maximum, float step);

// ---- Text editing (gui_editor.cpp) ---------------------------------------------------------

// Edit codes of ZDNextEditKey.
constexpr int GUI_EDIT_NONE = -1;
constexpr int GUI_EDIT_ESCAPE = 1;
constexpr int GUI_EDIT_DELETE = 9;
constexpr int GUI_EDIT_BACKSPACE = 10;
constexpr int GUI_EDIT_RETURN = 11;
constexpr int GUI_EDIT_TAB = 12;
constexpr int GUI_EDIT_SHIFT_TAB = 13;

// Edits the active text-entry widget; 1 when Return ended the edit, -1 when
// Escape did, else 0.
int ZDEditText(int widget, float px, float py);
int ZDNextEditKey();
int ZDDeleteSelection();
int ZDTextHitTest(int widget, float px);
float ZDTextPrefixWidth(int widget, int count);

// ---- Windows, scrollbars, lists, file dialog (gui_windows.cpp) -------------------------------

int ZDBeginWindow(const char* title, float x, float y, float w, float h, int ignored, int flags);
int ZDEndWindow();
void ZDScrollbar(uint32_t ownerId, float x, float y, float w, float h, float thumb, float* value,
                 float minimum, float maximum);
int ZDList(const char* label, float w, float h, float cellWidth, float cellHeight, int ignored,
           int* selection, const char* items, int stride, int count);
void ZDFileDialog(int dialog, int mode, const char* folder, const char* pattern);

// ---- Menu widgets (gui_menu.cpp) -------------------------------------------------------------

int vl_DrawMenuButton(const char* label);
int vl_DrawMenuButtonSelectable(const char* label, int* value, int choice);
int vl_DrawMenuToggle(const char* label, int* value);
int vl_DrawMenuTextBox(const char* label, int* value, int minimum, int maximum);
int vl_DrawMenuSlider(const char* label, int* value, int minimum, int maximum, int step);
int vl_DrawMenuList(const char* label, float listWidth, float listHeight, float w, float h,
                    int ignored, int* selection, const char* items, int stride, int count);

// ---- Drawing pass (gui_draw.cpp) ---------------------------------------------------------------

constexpr int GUI_DRAW_NO_CURSOR = 1;

void vl_DrawMenu(int flags);
void ZDDrawWindow(int window);
void ZDDrawWidget(int widget, float x, float y);
int ZDPushClip(float x, float y, float w, float h);
void ZDPopClip();
