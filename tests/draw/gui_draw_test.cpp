// The GUI draw pass on a real GL 3.3 core context (run under Xvfb), with a
// baked serif font kept under tests/data (font/rockwell.png and .csv, and the
// pointer texture/mouse01.png): pixel checks of the flat look and clipping,
// and one golden image of a small screen compared with a tolerance. The font
// was baked once by make_sample_data from DejaVu Serif and is not baked again
// on each build, so another DejaVu or stb_truetype cannot move the golden.
//
// VELMORA_UPDATE_GOLDEN=1 writes the golden image again from this run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/draw_test_util.h"
#include "draw/gl.h"
#include "draw/gui_fixture.h"
#include "draw/shapes.h"
#include "draw/text.h"
#include "draw/view.h"
#include "stb_image.h"
#include "support/golden_picture.h"

namespace {

constexpr int GUI_FONT_SLOT = 2;

// Reads an 8-bit grey level of a pixel (red channel), y from the top.
int GreyAt(int x, int y)
{
    return ReadTestPixel(x, y).r;
}

bool Near(int value, float level, int tolerance = 3)
{
    return std::abs(value - (int)std::lround(level * 255.0f)) <= tolerance;
}

std::string GoldenPath()
{
    return TestSourceDataFolder() + "/gui_screen_golden.png";
}

// Blocks of two RGB images of one size compared by the mean absolute
// difference of their pixels, per channel. Absolute, not signed: a glyph
// drawn wrong inside a block (mirrored, shifted, garbled) keeps the block's
// mean colour and would cancel out in a signed sum.
struct BlockComparison {
    int blocks = 0;
    int differing = 0;
    double worst = 0.0;  // largest mean absolute difference of one channel in one block
};

constexpr int GOLDEN_BLOCK = 8;
// Glyph edges of another GL driver shift by a level or two over a few
// pixels of a block; a wrong glyph, a moved or a missing widget does not stay
// within this.
constexpr double GOLDEN_TOLERANCE = 12.0;

BlockComparison CompareBlocks(const uint8_t* a, const uint8_t* b, int w, int h)
{
    BlockComparison result;
    for (int by = 0; by + GOLDEN_BLOCK <= h; by += GOLDEN_BLOCK) {
        for (int bx = 0; bx + GOLDEN_BLOCK <= w; bx += GOLDEN_BLOCK) {
            double sum[3] = {0, 0, 0};
            for (int y = by; y < by + GOLDEN_BLOCK; y++) {
                for (int x = bx; x < bx + GOLDEN_BLOCK; x++) {
                    size_t i = ((size_t)y * w + x) * 3;
                    for (int c = 0; c < 3; c++) {
                        sum[c] += std::abs((int)a[i + c] - (int)b[i + c]);
                    }
                }
            }
            double d = 0.0;
            for (double v : sum) {
                d = std::max(d, v / (GOLDEN_BLOCK * GOLDEN_BLOCK));
            }
            result.worst = std::max(result.worst, d);
            result.blocks++;
            result.differing += d > GOLDEN_TOLERANCE;
        }
    }
    return result;
}

// The golden image as RGB bytes (empty when it cannot be read).
std::vector<uint8_t> LoadGolden(int* w, int* h)
{
    int comps = 0;
    unsigned char* golden = stbi_load(GoldenPath().c_str(), w, h, &comps, 3);
    if (!golden) {
        return {};
    }
    std::vector<uint8_t> rgb(golden, golden + (size_t)*w * *h * 3);
    stbi_image_free(golden);
    return rgb;
}

}  // namespace

class GuiDrawTest : public DrawGLTest {
protected:
    void SetUp() override
    {
        DrawGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ClearInputState();
        ZDResetGui();
        CwdScope data(TestSourceDataFolder());
        ASSERT_TRUE(data.ok()) << "VELMORA_TEST_DATA must name tests/data";
        ASSERT_EQ(LoadBitmapFont(GUI_FONT_SLOT, "rockwell", 0), 1);
        guiFont = GUI_FONT_SLOT;
        currentFont = GUI_FONT_SLOT;
        ZDBegin2D();
    }

    void TearDown() override
    {
        ZDResetGui();
        ClearInputState();
        DrawGLTest::TearDown();
    }

    void Input(float x, float y)
    {
        keyEventFrameStart = keyEventWrite;
        mouseWheel = 0;
        guiPointer.x = x;
        guiPointer.y = y;
        guiPointer.left = 0;
        ZDUpdateGui(GUI_KEEP_POINTER | GUI_SHORTCUTS);
    }

    char name[32] = "Agent 7";
    int port = 27584;
    int vsync = 1;
    int volume = 25;
    int listChoice = 1;
    int device = 2;
    const char items[5][16] = {"alpha", "bravo", "charlie", "delta", "echo"};
    const char devices[3][16] = {"Speakers", "Headset", "HDMI"};

    // A main menu column, a few settings and a window with a list and a
    // drop-down.
    void PlaceScreen()
    {
        guiLayout.x = 32;
        guiLayout.y = 32;
        vl_DrawMenuButton("Practice");
        vl_DrawMenuButton("Options");
        guiLayout.nextDisabled = 1;
        vl_DrawMenuButton("Join Game");
        vl_DrawMenuToggle("V-Sync", &vsync);
        vl_DrawMenuSlider("Volume", &volume, 0, 100, 10);
        vl_DrawMenuTextBox("Port", &port, 0, 65535);
        ZDTextBox("Name", name, 30);
        ZDLabel("Velmora", 1000, 560, 24, GUI_ALIGN_RIGHT | GUI_ALIGN_BOTTOM);

        ZDBeginWindow("Settings", 600, 100, 320, 260, 0, 0);
        ZDLayoutLabel("Pick one:");
        ZDList("letters", 200, 100, 200, 20, 0, &listChoice, items[0], 16, 5);
        vl_DrawMenuList("Output", 200, 60, 200, 20, 0, &device, devices[0], 16, 3);
        ZDEndWindow();
    }

    void DrawScreen(float px, float py, int flags)
    {
        Input(px, py);
        PlaceScreen();
        Input(px, py);
        PlaceScreen();
        ClearTestFramebuffer(0, 0, 0, 0);
        ZDBegin2D();
        vl_DrawMenu(flags);
    }
};

TEST_F(GuiDrawTest, ButtonsShowFrameFillHotAndDisabledGreys)
{
    // The pointer over "Practice" (32, 32, 192, 24).
    DrawScreen(100, 40, 0);
    EXPECT_TRUE(Near(GreyAt(33, 40), 0.625f)) << "frame";
    EXPECT_TRUE(Near(GreyAt(40, 36), 0.5f)) << "hot fill";
    EXPECT_TRUE(Near(GreyAt(40, 64), 0.0f)) << "fill of Options";
    EXPECT_TRUE(Near(GreyAt(33, 96), 0.25f)) << "disabled frame";
    EXPECT_EQ(guiLabelCount, 0);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE) << "the pass leaves the scissor test off";
}

TEST_F(GuiDrawTest, WindowClipsItsCloseButtonAwayButShowsItsTitleBar)
{
    DrawScreen(100, 40, 0);
    const GuiWindow& win = guiWindows[0];
    ASSERT_EQ(win.state, GUI_PLACED);
    // The title bar (the window was the last shown, so it is the key window).
    EXPECT_TRUE(Near(GreyAt((int)win.titleBarX + 150, (int)win.titleBarY + 2), 0.625f));
    // The close button's black fill would show in the bar's top-right corner.
    int x = (int)(win.contentX + win.contentW - 8);
    int y = (int)(win.contentY - 8);
    EXPECT_TRUE(Near(GreyAt(x, y), 0.625f)) << "clipped to the content";
    // Borders grey 0.375.
    EXPECT_TRUE(Near(GreyAt((int)win.screenX, (int)win.screenY + 100), 0.375f));
}

TEST_F(GuiDrawTest, CursorIsDrawnUnlessFlagBitZeroIsSet)
{
    DrawScreen(500, 450, GUI_DRAW_NO_CURSOR);
    int without = CountTestPixels(484, 434, 516, 466, TestPixel{0, 0, 0, 0}, 0);
    EXPECT_EQ(without, 32 * 32);
    DrawScreen(500, 450, 0);
    int with = CountTestPixels(484, 434, 516, 466, TestPixel{0, 0, 0, 0}, 0);
    EXPECT_LT(with, 32 * 32);
}

TEST_F(GuiDrawTest, SmallScreenMatchesTheGoldenImage)
{
    DrawScreen(100, 40, 0);
    const int w = TestFramebufferWidth();
    const int h = TestFramebufferHeight();
    std::vector<uint8_t> pixels = ReadTestPixels();
    // Compare colour only, as drawn over black.
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (size_t i = 0; i < (size_t)w * h; i++) {
        for (int c = 0; c < 3; c++) {
            rgb[i * 3 + c] = pixels[i * 4 + c];
        }
    }

    const std::string path = GoldenPath();
    const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
    if (update && *update == '1') {
        std::string png = EncodePng(w, h, 3, rgb);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
        GTEST_SKIP() << "golden image written to " << path;
    }

    int gw = 0;
    int gh = 0;
    const std::vector<uint8_t> golden = LoadGolden(&gw, &gh);
    ASSERT_FALSE(golden.empty()) << "missing golden image " << path << " (VELMORA_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);

    const BlockComparison cmp = CompareBlocks(rgb.data(), golden.data(), w, h);
    if (cmp.differing > 0) {
        SaveTestFramebuffer("gui_screen_actual.ppm");
    }
    EXPECT_EQ(cmp.differing, 0) << "of " << cmp.blocks << " blocks; worst mean difference " << cmp.worst
                                << " (this run saved as gui_screen_actual.ppm)";
}

// The comparison itself: the golden matches itself, a level or two of noise
// on glyph edges passes, and the golden with every 8 x 8 block mirrored (the
// same colours in each block, every glyph garbled) fails in every block that
// holds text.
TEST(GoldenComparisonTest, MirroredBlocksFailAndEdgeNoisePasses)
{
    int w = 0;
    int h = 0;
    const std::vector<uint8_t> golden = LoadGolden(&w, &h);
    ASSERT_FALSE(golden.empty()) << GoldenPath();
    EXPECT_EQ(CompareBlocks(golden.data(), golden.data(), w, h).differing, 0);

    std::vector<uint8_t> noisy = golden;
    for (size_t i = 0; i < noisy.size(); i += 7) {
        noisy[i] = (uint8_t)std::clamp((int)noisy[i] + (i % 2 ? 2 : -2), 0, 255);
    }
    EXPECT_EQ(CompareBlocks(noisy.data(), golden.data(), w, h).differing, 0);

    std::vector<uint8_t> mirrored = golden;
    int asymmetric = 0;  // blocks that mirroring changes at all
    for (int by = 0; by + GOLDEN_BLOCK <= h; by += GOLDEN_BLOCK) {
        for (int bx = 0; bx + GOLDEN_BLOCK <= w; bx += GOLDEN_BLOCK) {
            bool changed = false;
            for (int y = by; y < by + GOLDEN_BLOCK; y++) {
                for (int x = 0; x < GOLDEN_BLOCK; x++) {
                    const size_t to = ((size_t)y * w + bx + x) * 3;
                    const size_t from = ((size_t)y * w + bx + GOLDEN_BLOCK - 1 - x) * 3;
                    for (int c = 0; c < 3; c++) {
                        mirrored[to + c] = golden[from + c];
                        changed |= golden[from + c] != golden[to + c];
                    }
                }
            }
            asymmetric += changed;
        }
    }
    const BlockComparison cmp = CompareBlocks(mirrored.data(), golden.data(), w, h);
    ASSERT_GT(asymmetric, 100) << "the golden holds text";
    EXPECT_GT(cmp.differing, asymmetric / 2) << cmp.differing << " differ of " << asymmetric << " mirrored blocks";
}

TEST_F(GuiDrawTest, ClipStackIntersectsAndRefusesEmptyRectangles)
{
    guiClipDepth = 0;
    ASSERT_EQ(ZDPushClip(-50, -50, 200, 200), 1);
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    EXPECT_EQ(guiClipRect.x, 0.0f);
    EXPECT_EQ(guiClipRect.w, 150.0f);
    ASSERT_EQ(ZDPushClip(100, 100, 100, 100), 1);
    EXPECT_EQ(guiClipRect.x, 100.0f);
    EXPECT_EQ(guiClipRect.w, 50.0f);
    EXPECT_EQ(guiClipRect.h, 50.0f);
    EXPECT_EQ(ZDPushClip(400, 400, 10, 10), 0) << "wholly outside: nothing pushed";
    EXPECT_EQ(guiClipDepth, 2);

    // Only the intersection (100..150) is drawn.
    ZDDrawSolidRect(0, 0, 1024, 576, 0, 1, 1, 1, 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 100);
    EXPECT_EQ(y0, 100);
    EXPECT_EQ(x1, 149);
    EXPECT_EQ(y1, 149);

    ZDPopClip();
    EXPECT_EQ(guiClipRect.w, 150.0f);
    ZDPopClip();
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    EXPECT_EQ(guiScopeBalance[GUI_SCOPE_CLIP], 0) << "the refused push opened no scope";
    // A pop too many leaves the stack empty, and the balance shows it to the
    // next input step's check.
    ZDPopClip();
    EXPECT_EQ(guiClipDepth, 0);
    EXPECT_EQ(guiScopeBalance[GUI_SCOPE_CLIP], -1);
    guiScopeBalance[GUI_SCOPE_CLIP] = 0;
}

TEST_F(GuiDrawTest, ListCellDrawCallbackGetsItsIndexAndFlags)
{
    static int calls = 0;
    static int flagsOfSelected = -1;
    calls = 0;
    auto cell = [](int arg1, int item, float, float, float, float, int flags) {
        calls++;
        if (arg1 == 77 && item == 3) {
            flagsOfSelected = flags;
        }
    };
    int selection = 3;
    for (int frame = 0; frame < 2; frame++) {
        Input(900, 500);
        guiLayout.nextDrawCallback = cell;
        guiLayout.nextDrawArg1 = 77;
        ZDList("mutelist", 640, 96, 160, 48, 0, &selection, nullptr, 0, 6);
    }
    vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(flagsOfSelected, GUI_DRAW_SELECTED);
}

// Item texts come from outside (device and file names): a "/" in them is
// drawn as it is, never read as a formatting code with a value.
TEST_F(GuiDrawTest, ListItemsWithSlashesAreDrawnLiterally)
{
    const char names[2][32] = {"Card /s /s /s", "Out 1/2 /i/f"};
    int selection = 0;
    for (int frame = 0; frame < 2; frame++) {
        Input(900, 500);
        ZDList("devices", 300, 60, 300, 20, 0, &selection, names[0], 32, 2);
        vl_DrawMenuList("Output", 300, 40, 300, 20, 0, &selection, names[0], 32, 2);
    }
    ClearTestFramebuffer(0, 0, 0, 0);
    ZDBegin2D();
    vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    int x0, y0, x1, y1;
    ASSERT_TRUE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 4);
    EXPECT_EQ(y0, 4);
}

// ---- Edge cases of the pass -----------------------------------------------------------

namespace {

// The pixels of a rectangle (top-down rows) as RGB bytes.
std::vector<uint8_t> RegionRgb(int x0, int y0, int x1, int y1)
{
    const std::vector<uint8_t> all = ReadTestPixels();
    const int w = TestFramebufferWidth();
    std::vector<uint8_t> out;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            for (int c = 0; c < 3; c++) {
                out.push_back(all[((size_t)y * w + x) * 4 + c]);
            }
        }
    }
    return out;
}

int Lit(const std::vector<uint8_t>& rgb)
{
    int n = 0;
    for (uint8_t v : rgb) {
        n += v > 32;
    }
    return n;
}

}  // namespace

// Slider and drop-down labels go through the formatter (their codes read no
// values, so "/i" shows 0, however many codes the label holds); queued labels
// are drawn as they are.
TEST_F(GuiDrawTest, WidgetLabelsAreFormattedButQueuedLabelsAreLiteral)
{
    const char* codes = "Gain/i/i/i/i/i/i/i/i/i/i/i/i";
    int gain = 50;
    for (int frame = 0; frame < 2; frame++) {
        Input(900, 500);
        guiLayout.x = 32;
        guiLayout.y = 32;
        vl_DrawMenuSlider(codes, &gain, 0, 100, 1);
    }
    ZDLabel("Trim/i", 32, 100, 13, 0);
    ClearTestFramebuffer(0, 0, 0, 0);
    ZDBegin2D();
    vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    // The slider's label stands right of its 192-wide track, centred on its middle.
    const std::vector<uint8_t> sliderLabel = RegionRgb(228, 32, 520, 56);
    const std::vector<uint8_t> queuedLabel = RegionRgb(32, 96, 320, 120);
    ASSERT_GT(Lit(sliderLabel), 20);
    ASSERT_GT(Lit(queuedLabel), 20);

    ClearTestFramebuffer(0, 0, 0, 0);
    ZDBegin2D();
    currentFont = GUI_FONT_SLOT;
    ZDDrawTextV("Gain000000000000", 228, 44, 13, 0x44, 1, 1, 1, 1, nullptr);
    ZDDrawTextV("Trim/i", 32, 100, 13, 0x40, 1, 1, 1, 1, nullptr);
    EXPECT_EQ(RegionRgb(228, 32, 520, 56), sliderLabel);
    EXPECT_EQ(RegionRgb(32, 96, 320, 120), queuedLabel);
}

// The thumb is placed by the value clamped to the limits, the text shows the
// value itself.
TEST_F(GuiDrawTest, SliderOutsideItsLimitsShowsTheThumbAtTheEndAndTheRealValue)
{
    auto draw = [this](int value) {
        int v = value;
        for (int frame = 0; frame < 2; frame++) {
            Input(900, 500);
            guiLayout.x = 32;
            guiLayout.y = 32;
            vl_DrawMenuSlider("Volume", &v, 0, 100, 10);
        }
        ClearTestFramebuffer(0, 0, 0, 0);
        ZDBegin2D();
        vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    };
    // Track (32, 32, 192, 24); thumb 16 wide, 4 in from the top and bottom.
    draw(-5);
    EXPECT_TRUE(Near(GreyAt(40, 44), 0.5f)) << "thumb at the left end";
    const std::vector<uint8_t> thumbBelow = RegionRgb(32, 32, 56, 56);
    const std::vector<uint8_t> textBelow = RegionRgb(100, 32, 160, 56);
    draw(0);
    EXPECT_EQ(RegionRgb(32, 32, 56, 56), thumbBelow);
    EXPECT_NE(RegionRgb(100, 32, 160, 56), textBelow) << "\"-5\" and \"0\" look alike";
    draw(150);
    EXPECT_TRUE(Near(GreyAt(32 + 192 - 8, 44), 0.5f)) << "thumb at the right end";
    EXPECT_FALSE(Near(GreyAt(40, 44), 0.5f));
}

// Over black: the list background is grey 0.125 at alpha 0.5, a cell mark grey
// 0.75 (selected) or 0.625 (hovered) at alpha 0.5 over it.
TEST_F(GuiDrawTest, SelectedAndHoveredListCellIsDrawnAsSelected)
{
    const char items[4][8] = {"a", "b", "c", "d"};
    int selection = 1;
    auto draw = [&](float px, float py) {
        for (int frame = 0; frame < 2; frame++) {
            Input(px, py);
            guiLayout.x = 40;
            guiLayout.y = 40;
            ZDList("cells", 200, 80, 200, 20, 0, &selection, items[0], 8, 4);
        }
        ClearTestFramebuffer(0, 0, 0, 0);
        ZDBegin2D();
        vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    };
    const float selected = 0.75f * 0.5f + 0.0625f * 0.5f;
    const float hovered = 0.625f * 0.5f + 0.0625f * 0.5f;
    draw(200, 70);   // over cell 1, the selected one
    EXPECT_TRUE(Near(GreyAt(230, 70), selected)) << GreyAt(230, 70);
    EXPECT_TRUE(Near(GreyAt(230, 50), 0.0625f)) << "plain cell";
    draw(200, 90);   // over cell 2
    EXPECT_TRUE(Near(GreyAt(230, 70), selected));
    EXPECT_TRUE(Near(GreyAt(230, 90), hovered)) << GreyAt(230, 90);
}

TEST_F(GuiDrawTest, WindowWhollyOffScreenDrawsNothing)
{
    for (int frame = 0; frame < 2; frame++) {
        Input(900, 500);
        ASSERT_GE(ZDBeginWindow("Far away", 1100, 100, 200, 120, 0, 0), 0);
        vl_DrawMenuButton("Inside");
        ZDEndWindow();
    }
    ClearTestFramebuffer(0, 0, 0, 0);
    ZDBegin2D();
    vl_DrawMenu(GUI_DRAW_NO_CURSOR);
    int x0, y0, x1, y1;
    EXPECT_FALSE(TestDrawnBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(guiClipDepth, 0);
}
