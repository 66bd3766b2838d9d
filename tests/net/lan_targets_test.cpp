// LAN broadcast targets: the override list and the interface scan.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "net/lan_targets.h"

namespace {

// Each test sets or removes VELMORA_LAN_TARGETS, calls CollectLanBroadcastTargets and checks the
// returned count and the array it filled. The variable belongs to the whole process, so the
// fixture records it before a test and puts it back afterwards, even when an assertion ends the
// test early.
class LanTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("VELMORA_LAN_TARGETS");
        saved = old ? old : "";
        // An unset variable and an empty one both leave saved empty; this flag tells them apart,
        // so TearDown removes the one and restores the other.
        hadValue = old != nullptr;
    }
    void TearDown() override
    {
        if (hadValue)
            setenv("VELMORA_LAN_TARGETS", saved.c_str(), 1);
        else
            unsetenv("VELMORA_LAN_TARGETS");
    }
    std::string saved;
    bool hadValue = false;
};

TEST_F(LanTargetsTest, OverrideListTakesValidAddressesOnce)
{
    struct Case { const char* list; int capacity; std::vector<uint32_t> expected; };
    const Case cases[] = {
        {"127.0.0.1", 16, {0x7F000001u}},
        {"127.0.0.1,nonsense,,127.0.0.2,127.0.0.1", 16, {0x7F000001u, 0x7F000002u}},
        {"127.0.0.1,127.0.0.2,127.0.0.3", 2, {0x7F000001u, 0x7F000002u}},
        {"127.0.0.1.5,300.1.1.1", 16, {}},
        {"", 16, {}},
    };
    for (const Case& c : cases) {
        setenv("VELMORA_LAN_TARGETS", c.list, 1);
        uint32_t out[MAX_LAN_TARGETS] = {};
        const int n = CollectLanBroadcastTargets(out, c.capacity);
        ASSERT_EQ(n, (int)c.expected.size()) << c.list;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(out[i], c.expected[i]) << c.list;
    }
}

TEST_F(LanTargetsTest, InterfaceScanGivesBroadcastAddressesOnly)
{
    unsetenv("VELMORA_LAN_TARGETS");
    // With four slots beyond MAX_LAN_TARGETS the capacity passed in cannot be what keeps the count
    // down to that limit. A machine with no usable interface gives 0 and passes.
    uint32_t out[MAX_LAN_TARGETS + 4];
    const int n = CollectLanBroadcastTargets(out, MAX_LAN_TARGETS + 4);
    EXPECT_LE(n, MAX_LAN_TARGETS);
    for (int i = 0; i < n; i++) {
        EXPECT_NE(out[i] >> 24, 127u);       // never the loopback network
        EXPECT_EQ(out[i] & 0xFFu, 0xFFu);    // a broadcast address ends in ones
    }
}

}  // namespace
