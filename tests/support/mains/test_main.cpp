// Every test binary's main: before the first test, the call tables and hooks
// through which a lower folder calls a higher one are filled as the
// program's start-up fills them, so that a test of a lower folder meets the
// real functions (and a test that replaces entries restores them with its
// folder's reset).
#include <gtest/gtest.h>

#include "app/call_tables.h"

namespace {

class CallTablesEnvironment : public testing::Environment
{
public:
    void SetUp() override { FillCallTables(); }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new CallTablesEnvironment);
    return RUN_ALL_TESTS();
}
