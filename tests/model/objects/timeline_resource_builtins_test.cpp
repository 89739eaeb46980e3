// The timeline resource built-ins through the function table: timelines
// made, filled with script moments, measured and cleared.
#include <gtest/gtest.h>

#include "builtin_call.h"
#include "core/base/error.h"
#include "core/settings/run_state.h"
#include "error_capture.h"
#include "model/objects/timeline.h"
#include "resource_fixture.h"

namespace {

class TimeLineBuiltins : public ResourceFixture<::testing::Test> {
protected:
    // Puts the timeline table and the two run-state globals back after each test, so state changed
    // here does not reach the next one.
    void TearDown() override {
        TimeLine_Init();
        aborterror = false;
        New_Room = ROOM_NONE;
    }
};

TEST_F(TimeLineBuiltins, MomentsByScript) {
    // timeline_add returns the new timeline's index as a number.
    const int t = static_cast<int>(Num("timeline_add"));
    const ZQRValue id(static_cast<double>(t));
    EXPECT_EQ(Num("timeline_exists", {id}), 1);
    EXPECT_EQ(Text(CallBuiltin("timeline_get_name", {id})), TimeLine_Name(t));
    EXPECT_EQ(Num("timeline_size", {id}), 0);
    // An empty timeline gives 0 here, while a missing one gives -1.
    EXPECT_EQ(Num("timeline_max_moment", {id}), 0) << "an empty timeline";

    CallBuiltin("timeline_moment_add_script", {id, ZQRValue(30.0), ZQRValue(2.0)});
    // Step 30 is added before step 5, yet step 5 ends up at index 0.
    CallBuiltin("timeline_moment_add_script", {id, ZQRValue(5.0), ZQRValue(1.0)});
    EXPECT_EQ(Num("timeline_size", {id}), 2);
    EXPECT_EQ(Num("timeline_max_moment", {id}), 30);
    const CTimeLine* line = TimeLine_Data(t);
    EXPECT_EQ(line->GetStep(0), 5) << "kept in step order";

    // The same step again: still one moment there, now running the second script.
    CallBuiltin("timeline_moment_add_script", {id, ZQRValue(5.0), ZQRValue(4.0)});
    // The count stays at 2 because re-adding step 5 replaces that moment's entry rather than
    // adding a second one.
    EXPECT_EQ(line->GetCount(), 2);
    ASSERT_EQ(line->Find(5), 0);
    EXPECT_TRUE(TimeLine_EntryIsScript(line->GetEvent(0)));
    // The script index, 4, sits above the lowest bit of the entry.
    EXPECT_EQ(line->GetEvent(0) >> 1, 4u);

    // Clearing step 30 leaves only the step-5 moment.
    CallBuiltin("timeline_moment_clear", {id, ZQRValue(30.0)});
    EXPECT_EQ(Num("timeline_size", {id}), 1);
    CallBuiltin("timeline_clear", {id});
    EXPECT_EQ(Num("timeline_size", {id}), 0);
    EXPECT_EQ(Num("timeline_delete", {id}), 1);
    EXPECT_EQ(Num("timeline_exists", {id}), 0);
    EXPECT_EQ(errors.Shown().size(), 0u);

    const ZQRValue missing(99.0);
    EXPECT_EQ(Num("timeline_size", {missing}), -1);
    EXPECT_EQ(Num("timeline_max_moment", {missing}), -1);
    EXPECT_EQ(Text(CallBuiltin("timeline_name", {missing})), "<undefined>");
    // A missing timeline gives undefined.
    EXPECT_EQ(CallBuiltin("timeline_moment_add_script", {missing, ZQRValue(1.0), ZQRValue(1.0)}).Kind(),
              VALUE_UNDEFINED);
    EXPECT_EQ(Num("timeline_delete", {missing}), 0);
    EXPECT_EQ(TakeError(), "Trying to delete non-existing timeline.");
}

} // namespace
