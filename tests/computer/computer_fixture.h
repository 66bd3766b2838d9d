// A clean world for computer tests: every table at its start-up state, the
// item types set up, this program the host, and helpers that type on a
// computer, run its ticks and read its 23 visible lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/reset_everything.h"
#include "computer/computer.h"
#include "items/item.h"
#include "items/item_types.h"
#include "net/data_stream.h"
#include "sim/data_streams.h"
#include "sim/game_state.h"
#include "support/folder_scope.h"
#include "support/temp_dir.h"

class ComputerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inDir.ok());
        ResetEverything();
        vl_SetupItemTypes();
        isHost = 1;
    }

    void TearDown() override
    {
        ResetEverything();
    }

    static Mat3 Unit()
    {
        Mat3 r{};
        r.m[0] = r.m[4] = r.m[8] = 1.0f;
        return r;
    }

    // A computer with its own drive of the given capacity (0: no drive).
    int MakeComputer(int capacity = FILE_SYSTEM_CAPACITY_OFFICE, float x = 0.0f)
    {
        const Vec3 p = {x, 10.0f, 0.0f};
        const Mat3 r = Unit();
        const int c = vl_CreateItem(ITEM_COMPUTER, &p, nullptr, &r);
        EXPECT_GE(c, 0);
        if (capacity > 0)
            items[c].fileSystem = CreateFileSystem(capacity);
        return c;
    }

    // A disk with a drive of capacity 360, inserted into the computer.
    int InsertDisk(int computer)
    {
        const Vec3 p = {0.0f, 10.0f, 0.0f};
        const Mat3 r = Unit();
        const int d = vl_CreateItem(ITEM_BLUE_DISK, &p, nullptr, &r);
        EXPECT_GE(d, 0);
        items[d].fileSystem = CreateFileSystem(FILE_SYSTEM_CAPACITY_DISK);
        items[computer].children[items[computer].childCount++] = d;
        items[d].parentItem = computer;
        return d;
    }

    static void Type(int item, const std::string& text)
    {
        for (char c : text)
            ComputerKeyInput(item, c == '\n' ? KEY_ENTER : (unsigned char)c);
    }

    static void Ticks(int item, int n)
    {
        for (int k = 0; k < n; k++)
            StepComputer(item);
    }

    // Visible line k (0..22) of the screen.
    static std::string Visible(int item, int k)
    {
        const Item& it = items[item];
        return std::string(it.screenText[(it.topLine + k) & 31]);
    }

    static std::vector<std::string> Screen(int item)
    {
        std::vector<std::string> lines;
        for (int k = 0; k < COMPUTER_VISIBLE_LINES; k++)
            lines.push_back(Visible(item, k));
        return lines;
    }

    // The visible lines from the first, up to the last non-empty one.
    static std::vector<std::string> Transcript(int item)
    {
        std::vector<std::string> lines = Screen(item);
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }

    static int RecordsInUse()
    {
        int n = 0;
        for (int r = 0; r < MAX_DATA_STREAMS; r++)
            n += dataStreams[r].inUse ? 1 : 0;
        return n;
    }

    TempDir dir;
    CwdScope inDir{dir.path()};  // the test runs in dir
};
