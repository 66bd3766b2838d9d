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
// Return rule: every widget call returns 1 in the frame the widget was
// pressed (clicked, its shortcut fired, or Return or Escape ended the edit
// of a text-entry widget) or its value changed, else 0. A widget that cannot
// be placed (the table is full) returns 0 and does nothing else. How a text
// edit ended is in guiEdit.ended. ZDTreeNode and ZDBeginWindow open scopes
// instead and say whether they did.
//
// Scopes: calls that open a scope (ZDBeginWindow, ZDTreeNode, ZDPushItemSize,
// ZDPushClip) are closed by their partner (ZDEndWindow, ZDTreePop,
// ZDPopItemSize, ZDPopClip) in the same frame, exactly when the opening call
// opened one (ZDBeginWindow returned a window, ZDTreeNode or ZDPushClip
// returned 1; ZDPushItemSize always does). Each input step checks that the
// last frame closed every scope it opened; a frame that did not is a bug of
// the screen code and stops the program with an invariant failure.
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
// Sections of this header carry "// [SECTION] name" tags.
//
// Files: gui_state.cpp (tables, identifiers, layout), gui_input.cpp
// (ZDUpdateGui), gui_widgets.cpp (generic widgets), gui_editor.cpp (text
// editing), gui_windows.cpp (windows, scrollbars, lists, file dialog),
// gui_menu.cpp (menu widgets), gui_draw.cpp (the draw pass).

#include <cstdint>

#include "foundation/input_state.h"

// [SECTION] Capacities and constants

constexpr int GUI_WIDGETS = 1024;         // widget records
constexpr int GUI_WINDOWS = 256;          // window records
constexpr int GUI_LABELS = 1024;          // labels queued per frame
constexpr int GUI_TEXT_CHARS = 256;       // label and title fields, NUL included
constexpr int GUI_STACK_DEPTH = 16;       // item size, position, window, tree, clip
constexpr int GUI_SCANCODES = 512;        // shortcut table
constexpr int GUI_EDIT_CAPACITY = 16384;  // text editor buffer, NUL included
constexpr int GUI_EDIT_CARET_LIMIT = 8192;  // no character is typed at or past this caret
constexpr int GUI_FILE_DIALOGS = 4;         // file dialog records
constexpr int GUI_FILE_NAME_CHARS = 1024;   // file dialog name fields, NUL included

// Fixed gap after every widget the cursor passes.
constexpr float GUI_ITEM_GAP = 4.0f;
// Scroll distance of one wheel step.
constexpr float GUI_WHEEL_STEP = 16.0f;
// Thumb size of the sliders and the width of scrollbars.
constexpr float GUI_THUMB = 16.0f;
// Longest number text of the number fields.
constexpr int GUI_NUMBER_CHARS = 24;

// [SECTION] Widget kinds, states and callbacks

// The kind field of a widget record.
enum GuiKind {
    GUI_BUTTON = 0,        // vl_DrawMenuButton
    GUI_TOGGLE = 1,        // vl_DrawMenuToggle, also the flag checkbox
    GUI_SELECTABLE = 2,    // vl_DrawMenuButtonSelectable
    GUI_TEXT_BOX = 3,      // ZDTextBox
    GUI_FLOAT_BOX = 4,     // ZDFloatBox
    GUI_INT_BOX = 5,       // vl_DrawMenuTextBox
    GUI_CUSTOM = 6,        // ZDCustomWidget
    GUI_SCROLLBAR = 7,     // ZDScrollbar
    GUI_LIST = 8,          // ZDList
    GUI_DROP_DOWN = 10,    // vl_DrawMenuList
    GUI_INT_SLIDER = 11,   // vl_DrawMenuSlider
    GUI_FLOAT_SLIDER = 12, // ZDSliderFloat
    GUI_TREE_NODE = 13,    // ZDTreeNode
};

// Widget states.
enum GuiState {
    GUI_FREE = 0,
    GUI_KEPT = 1,           // not placed in the last frame
    GUI_PLACED_LAST = 2,    // placed in the last frame
    GUI_PLACED = 3,         // placed in this frame
};

// Flags handed to draw callbacks.
constexpr int GUI_DRAW_HOT = 1;        // under the pointer
constexpr int GUI_DRAW_SELECTED = 4;   // the selected list cell
constexpr int GUI_DRAW_DISABLED = 8;   // placed with nextDisabled

// Draw callback: (drawArg1, second, x, y, w, h, flags). second is drawArg2
// for buttons, toggles, tree nodes and custom areas, the item index for list
// cells and the selected index for the drop-down list.
using GuiDrawCallback = void (*)(int arg1, int arg2, float x, float y, float w, float h,
                                 int flags);
// Update callback of a custom-draw area: (argument, 1), called at placement.
using GuiUpdateCallback = void (*)(int argument, int phase);

// [SECTION] Records

// One widget: identity, this frame's geometry and its kind-dependent values.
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

// One window or popup: identity, order, geometry and scroll.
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

// One text queued for this frame's draw pass.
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
constexpr int GUI_WINDOW_CENTRE_X = 0x1;     // x is the centre
constexpr int GUI_WINDOW_RIGHT = 0x2;        // x is the right edge
constexpr int GUI_WINDOW_CENTRE_Y = 0x4;     // y is the middle
constexpr int GUI_WINDOW_BOTTOM = 0x8;       // y is the bottom edge
constexpr int GUI_WINDOW_RESET = 0x100;      // set up again when shown after a pause
constexpr int GUI_WINDOW_NO_TITLE = 0x200;   // no title bar (popups)

// Alignment bits of ZDLabel.
constexpr int GUI_ALIGN_CENTRE_X = 1;   // x is the text's centre
constexpr int GUI_ALIGN_RIGHT = 2;      // x is the text's right end
constexpr int GUI_ALIGN_CENTRE_Y = 4;   // y is the text's middle
constexpr int GUI_ALIGN_BOTTOM = 8;     // y is the text's bottom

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
    int active;          // set by every edit step, cleared by the input step
    int selectionStart;
    int caret;
    int overwrite;
    int maxLength;       // the limit of the widget being edited
    // How the last text-entry widget call that returned 1 ended its edit:
    // GUI_EDIT_ENDED_RETURN, GUI_EDIT_ENDED_ESCAPE, or 0 when the edit goes
    // on (the value changed).
    int ended;
    char buffer[GUI_EDIT_CAPACITY];
};

// A rectangle of the clip stack, in virtual-screen units.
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

// The scope kinds whose opening and closing calls the input step balances.
enum GuiScope {
    GUI_SCOPE_WINDOW = 0,    // ZDBeginWindow / ZDEndWindow
    GUI_SCOPE_TREE = 1,      // ZDTreeNode / ZDTreePop
    GUI_SCOPE_ITEM_SIZE = 2, // ZDPushItemSize / ZDPopItemSize
    GUI_SCOPE_POSITION = 3,  // GuiPushPosition / GuiPopPosition
    GUI_SCOPE_CLIP = 4,      // ZDPushClip / ZDPopClip
    GUI_SCOPE_KINDS = 5,
};

// [SECTION] Tables and globals

extern Widget guiWidgets[GUI_WIDGETS];      // widget records, freed only by ZDResetGui
// Records in use: 0 .. guiWidgetCount - 1 (a widget takes the first free
// record and none is freed before ZDResetGui); the scans stop there, so a
// frame reads none of the unused records' pages.
extern int guiWidgetCount;
extern GuiWindow guiWindows[GUI_WINDOWS];   // window records, freed only by ZDResetGui
// Window records in use: 0 .. guiWindowCount - 1, as for the widgets.
extern int guiWindowCount;
extern GuiLabel guiLabels[GUI_LABELS];      // this frame's queued labels
extern int guiLabelCount;                   // labels queued; the draw pass empties the queue
extern GuiLayout guiLayout;                 // cursor, one-shots, colours and focus
extern GuiEdit guiEdit;                     // the text being edited

extern int guiCurrentWindow;                       // window that widgets are placed in; -1 the screen
extern int guiWindowDepth;                         // windows open on the stack
extern int guiWindowStack[GUI_STACK_DEPTH];        // open windows, innermost last
extern int guiTreeNode;                            // innermost open tree node; -1 none
extern int guiTreeDepth;                           // tree nodes open on the stack
extern int guiTreeStack[GUI_STACK_DEPTH];          // open tree nodes, innermost last
extern int guiFont;                                // font slot of widgets and labels placed now
extern int guiItemSizeDepth;                       // item sizes saved
extern float guiItemSizeStack[GUI_STACK_DEPTH][2]; // saved item width and height
extern int guiPositionDepth;                       // cursor positions saved
extern float guiPositionStack[GUI_STACK_DEPTH][2]; // saved cursor x and y
extern int guiScopeBalance[GUI_SCOPE_KINDS];       // scopes opened less scopes closed this frame
extern int guiShortcutWidget[GUI_SCANCODES];       // widget that a scancode fires; -1 none
extern MouseSnapshot guiPointer;                   // pointer read by the input step
extern MouseSnapshot guiMouse;                     // pointer of this frame
extern MouseSnapshot guiMousePrev;                 // pointer of the last frame
extern int guiClipDepth;                           // clip rectangles pushed
extern GuiRect guiClipStack[GUI_STACK_DEPTH];      // pushed clip rectangles
extern GuiRect guiClipRect;                        // the scissor rectangle in force
extern int guiDragWindow;                          // window being moved or resized; -1 none
extern int guiDragMode;                            // 0 move, 1 resize
extern float guiDragOffsetX, guiDragOffsetY;       // pointer offset kept during a drag
extern FileDialog fileDialogs[GUI_FILE_DIALOGS];   // open/save dialog records

// [SECTION] State, identifiers and layout (gui_state.cpp)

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

// Saves the item size (up to 16 deep; deeper pushes still set it) and sets
// it to w x h. Opens a scope.
void ZDPushItemSize(float w, float h);
// Restores the item size saved last; closes the scope of ZDPushItemSize.
void ZDPopItemSize();

// Queues a label at the cursor and moves the cursor.
void ZDLayoutLabel(const char* text);
// Queues a label at (x, y) of the current window; GUI_ALIGN_* bits.
void ZDLabel(const char* text, float x, float y, float size, int align);

// Ends a row laid out rightwards: counts a navigation row when the grid is
// active and turns the flow downwards again.
void ZDEndLayoutRow();

// Stops the program (invariant failure) when the frame just ended left a
// scope open or closed one it did not open; called by every input step.
void ZDCheckGuiScopes();

// [SECTION] Internal helpers shared by the toolkit's files

// The common steps of a widget call at the cursor with size w x h:
// identifier, record, cursor advance, kind and label. -1 when the table is
// full (nothing else happens then).
int GuiPlaceWidget(const char* label, int kind, float w, float h);
// Moves the cursor past a widget of w x h (down in row mode 1, else right).
void GuiAdvanceCursor(float w, float h);
// Saves the cursor (16 deep). Opens a scope.
void GuiPushPosition();
// Restores the cursor saved last; closes the scope of GuiPushPosition.
void GuiPopPosition();
// 1 in the frame the left button went down.
int GuiIsPressEdge();
// 1 in the frame the left button came up.
int GuiIsReleaseEdge();
// 1 when the left button came up over the widget the press began on.
int GuiIsClick(int widget);
// Runs the editor while a text-entry widget is the active widget and sets
// guiEdit.ended; the widget's result under the return rule.
int GuiEditWhileActive(int widget);
// 1 when (px, py) lies in the rectangle, left and top edges included.
int GuiPointInRect(float px, float py, float x, float y, float w, float h);
// The drawn width of one character of a font at a text size.
float GuiCharWidth(int font, unsigned char ch, float size);
// Where the pointer x lies along a slider's track: 0 with the thumb's
// centre at its left end, 1 at its right end, beyond those outside them.
float GuiSliderFraction(const Widget& slider, float px);

// [SECTION] Input and focus (gui_input.cpp)

constexpr int GUI_KEEP_POINTER = 1;  // leave guiPointer as it is
constexpr int GUI_SHORTCUTS = 2;     // fire shortcut keys

// Starts a frame right after the event poll: checks the last frame's scopes,
// then pointer, shortcuts, hovered window, hot and active widget, ageing.
void ZDUpdateGui(int flags);
// Sets guiPointer's buttons from the buttons held now and this frame's latched
// presses and releases (ApplyMouseButtonLatch); ZDUpdateGui's pointer reading.
void ZDSetPointerButtons(uint32_t heldNow);

// [SECTION] Widgets (gui_widgets.cpp)

// Text field editing the caller's buffer (maxLength + 1 bytes); 1 when the
// text changed or Return or Escape ended the edit.
int ZDTextBox(const char* label, char* buffer, int maxLength);
// Number field for a float kept within [minimum, maximum]; 1 when the value
// changed or Return or Escape ended the edit.
int ZDFloatBox(const char* label, float* value, float minimum, float maximum);
// Checkbox for the bits of mask in *flags; 1 when clicked (the bits flipped).
int ZDCheckboxFlags(const char* label, int* flags, int mask);
// Tree node that the user opens and closes; 1 while open, and then its
// children follow, indented, and ZDTreePop closes its scope.
int ZDTreeNode(const char* label);
// Closes the innermost open tree node's scope and its indentation.
void ZDTreePop();
// Area at (x, y, w, h) drawn by the draw callback; calls update(argument, 1)
// at once; 1 when clicked.
int ZDCustomWidget(const char* label, float x, float y, float w, float h, int argument,
                   GuiUpdateCallback update, GuiDrawCallback draw);
// Slider for a float within [minimum, maximum] (the step is kept, not
// applied); 1 when dragging changed the value.
int ZDSliderFloat(const char* label, float* value, float minimum, float maximum, float step);

// [SECTION] Text editing (gui_editor.cpp)

// Edit codes of ZDNextEditKey; 32 to 122 are typed characters.
constexpr int GUI_EDIT_NONE = -1;       // no key event left
constexpr int GUI_EDIT_ESCAPE = 1;      // Escape
constexpr int GUI_EDIT_DELETE = 9;      // Delete
constexpr int GUI_EDIT_BACKSPACE = 10;  // Backspace
constexpr int GUI_EDIT_RETURN = 11;     // Return
constexpr int GUI_EDIT_TAB = 12;        // Tab without Shift
constexpr int GUI_EDIT_SHIFT_TAB = 13;  // Tab with Shift

// Results of an edit step (GuiEditWhileActive), also kept in guiEdit.ended.
constexpr int GUI_EDIT_ENDED_RETURN = 1;   // Return ended the edit
constexpr int GUI_EDIT_ENDED_ESCAPE = -1;  // Escape ended the edit

// The next edit code of this frame's key events; GUI_EDIT_NONE when none.
int ZDNextEditKey();
// Removes the selected characters; 1 when there were any.
int ZDDeleteSelection();
// The character index under px (relative to the widget's left edge).
int ZDTextHitTest(int widget, float px);
// The drawn width of the first count characters being edited.
float ZDTextPrefixWidth(int widget, int count);

// [SECTION] Windows, scrollbars, lists, file dialog (gui_windows.cpp)

// Opens the window of this title (set up from the arguments when new, or
// with GUI_WINDOW_RESET after a pause) as the current one; its index, or -1
// when the table is full (then no scope is open).
int ZDBeginWindow(const char* title, float x, float y, float w, float h, int ignored, int flags);
// Closes the current window's scope (scroll, scrollbar, close button); 1 when
// its close button was pressed.
int ZDEndWindow();
// Vertical scrollbar for *value in [minimum, maximum]; 1 when the value
// changed (wheel or drag).
int ZDScrollbar(uint32_t ownerId, float x, float y, float w, float h, float thumb, float* value,
                float minimum, float maximum);
// List of count items (stride bytes apart) in cells; 1 when a cell was
// clicked (its index is then in *selection).
int ZDList(const char* label, float w, float h, float cellWidth, float cellHeight, int ignored,
           int* selection, const char* items, int stride, int count);
// Open (mode 0) or save (mode 1) dialog over folder/pattern; 1 when Open or
// Save was pressed (the name is then in the record's result).
int ZDFileDialog(int dialog, int mode, const char* folder, const char* pattern);

// [SECTION] Menu widgets (gui_menu.cpp)

// Button; 1 when clicked or its shortcut fired (never while disabled).
int vl_DrawMenuButton(const char* label);
// One choice of several bound to *value; 1 when chosen (*value = choice).
int vl_DrawMenuButtonSelectable(const char* label, int* value, int choice);
// On/off switch of *value; 1 when clicked (*value flipped).
int vl_DrawMenuToggle(const char* label, int* value);
// Integer field kept within [minimum, maximum]; 1 when the value changed or
// Return or Escape ended the edit.
int vl_DrawMenuTextBox(const char* label, int* value, int minimum, int maximum);
// Slider for an int within [minimum, maximum] in whole units (the step is
// kept, not applied); 1 when dragging changed the value.
int vl_DrawMenuSlider(const char* label, int* value, int minimum, int maximum, int step);
// Drop-down list of count items; 1 when pressed (opened) or when the wheel or
// a click in its popup changed *selection.
int vl_DrawMenuList(const char* label, float listWidth, float listHeight, float w, float h,
                    int ignored, int* selection, const char* items, int stride, int count);

// [SECTION] Drawing pass (gui_draw.cpp)

constexpr int GUI_DRAW_NO_CURSOR = 1;  // vl_DrawMenu: leave the mouse cursor out

// Draws everything placed this frame, then the cursor; empties the label queue.
void vl_DrawMenu(int flags);
// Draws one window with its widgets, labels and child windows, clipped.
void ZDDrawWindow(int window);
// Draws one widget at a screen position by its kind.
void ZDDrawWidget(int widget, float x, float y);
// Narrows the scissor to its intersection with the rectangle and pushes it;
// 1 when pushed (a scope is open), 0 when empty or 16 deep (nothing to draw).
int ZDPushClip(float x, float y, float w, float h);
// Restores the previous scissor; closes the scope of ZDPushClip.
void ZDPopClip();
