// The camera manager: ids in ascending order and their lookup, the active
// camera, clones, the saved part read back (ids kept, the next id above them,
// damaged parts refused), rooms' view cameras from a writer-made data file,
// and camera scripts with their self and current object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "code_chunks.h"
#include "code_only_record.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_state.h"
#include "core/values/buffer.h"
#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "room_chunk.h"
#include "runtime_fixture.h"

namespace {

// Reads the ids in the manager's list order, index 0 to Count() - 1. Tests compare the result with
// ascending vectors, so one check covers both the ids and their order.
std::vector<int> Ids() {
    std::vector<int> ids;
    for (int i = 0; i < g_CM.Count(); ++i) ids.push_back(g_CM.At(i)->GetID());
    return ids;
}

// Compares all 16 elements with exact float equality, and names the element that differs.
void ExpectSameMatrix(const zqMatrix& a, const zqMatrix& b) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// Ids 0, 1 and 2, then destroying 1, gives 3 as the next id and not 1. The manager keeps counting
// up and leaves the gap at 1.
TEST(CameraManager, IdsAscendAndAreNeverReused) {
    for (int expected : {0, 1, 2}) EXPECT_EQ(g_CM.CreateCamera()->GetID(), expected);
    g_CM.DestroyCamera(1);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 3);
    // The destroyed id drops out of the list, and the new id 3 goes after 2, so the list stays
    // ascending.
    EXPECT_EQ(Ids(), (std::vector<int>{0, 2, 3}));
    // Hits (also repeated, through the last index) and misses below, between
    // and above the ids.
    for (int id : {3, 3, 0, 2, 2}) {
        const CCamera* camera = g_CM.GetCamera(id);
        ASSERT_NE(camera, nullptr) << id;
        EXPECT_EQ(camera->GetID(), id);
    }
    for (int id : {-1, 1, 4, 1000}) EXPECT_EQ(g_CM.GetCamera(id), nullptr) << id;
    // FindCameraInList answers with the list index, not the id: in {0, 2, 3}, id 2 sits at index
    // 1.
    EXPECT_EQ(g_CM.FindCameraInList(2), 1);
    g_CM.DestroyCamera(7); // nothing
    // Destroying an id that is not present leaves all three cameras.
    EXPECT_EQ(g_CM.Count(), 3);
}

// SetActiveCamera takes an id: an unknown id is ignored, -1 clears the active camera, and
// destroying the active camera clears it too.
TEST(CameraManager, TheActiveCamera) {
    g_CM.CreateCamera();
    CCamera* b = g_CM.CreateCamera();
    // Id 1 is b, the second camera made.
    g_CM.SetActiveCamera(1);
    EXPECT_EQ(g_CM.GetActiveCamera(), b);
    g_CM.SetActiveCamera(9);
    EXPECT_EQ(g_CM.GetActiveCamera(), b) << "an unknown id changes nothing";
    g_CM.SetActiveCamera(-1);
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    g_CM.SetActiveCamera(1);
    g_CM.DestroyCamera(1);
    // After its camera is destroyed, the manager answers nullptr rather than the freed camera.
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
}

// Nine cameras take ids 0 to 8, so the clone of camera 5 must get id 9.
TEST(CameraManager, ACloneTakesEverythingButTheIdAndTheDirtyMark) {
    for (int i = 0; i < 9; ++i) g_CM.CreateCamera();
    CCamera* source = g_CM.GetCamera(5);
    source->SetViewX(10);
    source->SetViewY(20);
    source->SetViewWidth(320);
    source->SetViewHeight(200);
    source->SetViewSpeedX(3);
    source->SetViewSpeedY(4);
    source->SetViewBorderX(5);
    source->SetViewBorderY(6);
    source->SetViewAngle(15);
    source->SetTargetInstance(100007);
    source->SetBeginScript(1);
    source->SetEndScript(2);
    source->SetUpdateScript(3);
    // Centres the 2D view at (170, 120), which is (10 + 320 / 2, 20 + 200 / 2). This gives the
    // matrices real values for the clone to copy.
    source->Build2DView(170, 120);
    // The mark is set on the source so that IsViewDirty being false on the clone shows the mark is
    // not copied.
    source->SetViewDirty();
    const CCamera* clone = g_CM.CloneCamera(5);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetID(), 9);
    EXPECT_EQ(clone->GetViewX(), 10);
    EXPECT_EQ(clone->GetViewHeight(), 200);
    EXPECT_EQ(clone->GetViewSpeedY(), 4);
    EXPECT_EQ(clone->GetViewBorderX(), 5);
    EXPECT_EQ(clone->GetViewAngle(), 15);
    EXPECT_EQ(clone->GetTargetInstance(), 100007);
    EXPECT_EQ(clone->GetBeginScript(), 1);
    EXPECT_EQ(clone->GetEndScript(), 2);
    EXPECT_EQ(clone->GetUpdateScript(), 3);
    EXPECT_FALSE(clone->IsViewDirty());
    ExpectSameMatrix(clone->GetViewMat(), source->GetViewMat());
    ExpectSameMatrix(clone->GetProjMat(), source->GetProjMat());
    ExpectSameMatrix(clone->GetInvViewProjMat(), source->GetInvViewProjMat());
    // Cloning an id with no camera makes nothing.
    EXPECT_EQ(g_CM.CloneCamera(42), nullptr);
}

TEST(CameraManager, ACameraFromAViewRecord) {
    // Read by the checks below: x 10, width 640, borders 32 and 16, speeds 4 and -1, target 3.
    const ZQRoomView record{1, 10, 20, 640, 360, 0, 0, 1280, 720, 32, 16, 4, -1, 3};
    const CCamera* camera = g_CM.CreateCameraFromView(&record);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetViewX(), 10);
    EXPECT_EQ(camera->GetViewWidth(), 640);
    EXPECT_EQ(camera->GetViewBorderX(), 32);
    EXPECT_EQ(camera->GetViewBorderY(), 16);
    EXPECT_EQ(camera->GetViewSpeedX(), 4);
    EXPECT_EQ(camera->GetViewSpeedY(), -1);
    EXPECT_EQ(camera->GetTargetInstance(), 3);
    // The eye stands at the centre of the view rectangle: 10 + 640 / 2 = 330 and 20 + 360 / 2 =
    // 200.
    EXPECT_FLOAT_EQ(camera->GetCamPos().x, 330);
    EXPECT_FLOAT_EQ(camera->GetCamPos().y, 200);
    EXPECT_EQ(g_CM.CreateCameraFromView(nullptr), nullptr);
}

// Clean empties the list, clears the active camera and the script instance, and starts ids again
// at 0.
TEST(CameraManager, CleanForgetsEverything) {
    g_CM.CreateCamera();
    g_CM.SetActiveCamera(0);
    // StartRoom makes the script instance, so the next check sees Clean remove something that
    // existed.
    g_CM.StartRoom();
    EXPECT_NE(g_CM.GetScriptInstance(), nullptr);
    g_CM.Clean();
    EXPECT_EQ(g_CM.Count(), 0);
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    EXPECT_EQ(g_CM.GetScriptInstance(), nullptr);
    EXPECT_EQ(g_CM.CreateCamera()->GetID(), 0);
    // Afterwards the default camera id is 0 and exactly one camera, id 0, is in the list.
    Camera_ResetForLoad();
    EXPECT_EQ(g_DefaultCameraID, 0);
    EXPECT_EQ(Ids(), (std::vector<int>{0}));
}

// ---------------------------------------------------------------------------
// Saved games

class CameraSaves : public ::testing::Test {
protected:
    // The manager's part as it stands, in a fresh buffer at position 0.
    static std::unique_ptr<IBuffer> Saved() {
        // The buffer grows as Serialize writes. Resize to Tell trims the spare capacity, so Size()
        // equals the bytes written, and the Seek lets DeSerialize read from the first byte.
        auto buffer = std::make_unique<IBuffer>(64, eBuffer_Format_Grow, 1);
        g_CM.Serialize(buffer.get());
        buffer->Resize(buffer->Tell());
        buffer->Seek(eBuffer_Start, 0);
        return buffer;
    }
    // Cameras with these ids, in this order.
    static void Make(std::vector<int> ids) {
        // Cleans first, so the manager holds only the listed cameras.
        g_CM.Clean();
        for (int id : ids) {
            auto* camera = new CCamera();
            // A view x of 10 × id lets a loaded camera be told apart: id 4 carries 40.
            camera->SetViewX(static_cast<float>(id) * 10.0f);
            // Adding with a chosen id builds id sets that CreateCamera cannot make, such as ids
            // out of order, -1 or the largest int.
            g_CM.AddCameraToList(camera, id);
            camera->SetID(id); // a -1 stays -1 in the saved record
        }
    }
};

TEST_F(CameraSaves, TheRecordAndThePartHaveTheirSizes) {
    g_CM.CreateCamera();
    g_CM.CreateCamera();
    IBuffer buffer(16, eBuffer_Format_Grow, 1);
    g_CM.At(0)->Serialize(&buffer);
    EXPECT_EQ(buffer.Tell(), CCamera::kRecordSize);
    // Each camera record is 448 bytes.
    EXPECT_EQ(CCamera::kRecordSize, 448);
    // The part is a 4-byte count plus, for each camera, 4 more bytes beside its 448-byte record: 4
    // + 2 × 452 = 908.
    EXPECT_EQ(Saved()->Size(), 4 + 2 * (4 + 448));
}

TEST_F(CameraSaves, EveryFieldComesBack) {
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewX(1.5f);
    camera->SetViewY(2);
    camera->SetViewWidth(300);
    camera->SetViewHeight(200);
    camera->SetViewSpeedX(3);
    camera->SetViewSpeedY(-1);
    camera->SetViewBorderX(7);
    camera->SetViewBorderY(8);
    camera->SetViewAngle(33);
    camera->SetTargetInstance(100005);
    camera->SetBeginScript(4);
    camera->SetEndScript(5);
    camera->SetUpdateScript(6);
    camera->Build2DView(151.5f, 102);
    // The dirty mark is set before saving. Unlike a clone, a loaded camera keeps it, as the check
    // on IsViewDirty shows.
    camera->SetViewDirty();
    // A copy kept as the reference, because Clean destroys the camera itself.
    const CCamera before = *camera;
    auto saved = Saved();
    g_CM.Clean();
    // DeSerialize returns true when the whole part was read.
    ASSERT_TRUE(g_CM.DeSerialize(saved.get()));
    const CCamera* after = g_CM.GetCamera(0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetViewX(), 1.5f);
    EXPECT_EQ(after->GetViewSpeedY(), -1);
    EXPECT_EQ(after->GetViewBorderY(), 8);
    EXPECT_EQ(after->GetViewAngle(), 33);
    EXPECT_EQ(after->GetTargetInstance(), 100005);
    EXPECT_EQ(after->GetBeginScript(), 4);
    EXPECT_EQ(after->GetEndScript(), 5);
    EXPECT_EQ(after->GetUpdateScript(), 6);
    EXPECT_TRUE(after->Is2D());
    EXPECT_TRUE(after->IsViewDirty());
    ExpectSameMatrix(after->GetViewMat(), before.GetViewMat());
    ExpectSameMatrix(after->GetProjMat(), before.GetProjMat());
    ExpectSameMatrix(after->GetViewProjMat(), before.GetViewProjMat());
    ExpectSameMatrix(after->GetInvViewMat(), before.GetInvViewMat());
    ExpectSameMatrix(after->GetInvProjMat(), before.GetInvProjMat());
    ExpectSameMatrix(after->GetInvViewProjMat(), before.GetInvViewProjMat());
}

// Saved ids are kept; the next id made lies above the run's next id and
// every id read, so no id is handed out twice.
TEST_F(CameraSaves, LoadedIdsAndTheNextId) {
    // For each case: the saved ids in order, how many cameras the run makes before the load, the
    // ids expected after it, and the id the next CreateCamera must give.
    struct {
        std::vector<int> saved;
        int runNext;
        std::vector<int> ids;
        int next;
    } const cases[] = {
        {{0, 3}, 7, {0, 3}, 7},
        {{0, 9}, 2, {0, 9}, 10},
        {{-1, 4}, 2, {4, 5}, 6}, // a saved -1 takes the next id, after the move
        {{5, 2}, 0, {2, 5}, 6},  // ids out of order are put in order for the lookup
        {{}, 3, {}, 3},
        {{2147483647, 5}, 0, {5, 2147483647}, 2147483647}, // 32-bit ids: the next one stops at the largest
    };
    for (const auto& c : cases) {
        Make(c.saved);
        auto saved = Saved();
        g_CM.Clean();
        // Making runNext cameras moves the manager's next id to runNext.
        for (int i = 0; i < c.runNext; ++i) g_CM.CreateCamera();
        // Activating a camera before the load shows that DeSerialize clears the active camera.
        g_CM.SetActiveCamera(0);
        ASSERT_TRUE(g_CM.DeSerialize(saved.get()));
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
        for (int id : c.ids) EXPECT_NE(g_CM.GetCamera(id), nullptr) << id;
        EXPECT_EQ(g_CM.CreateCamera()->GetID(), c.next);
    }
}

TEST_F(CameraSaves, ADamagedPartLeavesTheCamerasAsTheyWere) {
    Make({0, 1});
    auto saved = Saved();
    // The full size, used to cut inside the second record.
    const int size = saved->Size();
    // The cameras that every failed load below must leave alone: one camera, id 4, at view x 40.
    Make({4});
    // Cut inside the second record, inside the first flag, and a count that
    // the bytes cannot hold, or a negative one.
    for (int cut : {size - 10, 2}) {
        // A fixed buffer of exactly cut bytes, so a read past the cut fails instead of growing the
        // buffer.
        IBuffer shorter(cut, eBuffer_Format_Fixed, 1);
        std::memcpy(shorter.Data(), saved->Data(), static_cast<size_t>(cut));
        EXPECT_FALSE(g_CM.DeSerialize(&shorter)) << cut;
    }
    for (int count : {1000000, -1}) {
        // Only 8 bytes follow, far too few for 1000000 records.
        IBuffer bad(8, eBuffer_Format_Fixed, 1);
        std::memcpy(bad.Data(), &count, 4);
        EXPECT_FALSE(g_CM.DeSerialize(&bad)) << count;
    }
    // After all four failures the single camera from Make({4}) is still there, with its view x
    // unchanged.
    EXPECT_EQ(Ids(), (std::vector<int>{4}));
    EXPECT_EQ(g_CM.GetCamera(4)->GetViewX(), 40);
}

// ---------------------------------------------------------------------------
// Rooms' view cameras and camera scripts, on a writer-made data file

struct ScriptCall {
    // The instance the script ran as.
    CInstance* self;
    // Current_Object while the script ran: the camera's id when a camera script is called.
    int object;
};
// Filled by CameraScript and cleared in each CameraData set-up.
std::vector<ScriptCall> g_scriptCalls;

// Has the compiled-function signature. It records the call, ignores the other arguments and
// returns result unchanged.
ZQRValue& CameraScript(CInstance* self, CInstance*, ZQRValue& result, int, ZQRValue**) {
    g_scriptCalls.push_back({self, Current_Object});
    return result;
}

// Destroys the camera it runs for.
ZQRValue& DestroyingScript(CInstance*, CInstance*, ZQRValue& result, int, ZQRValue**) {
    // Current_Object holds the running camera's id, so this destroys the camera from inside its
    // own script.
    g_CM.DestroyCamera(Current_Object);
    return result;
}

// Code index 0 and 1 in Load bind scr_camera and scr_destroy to these two entries.
const SCompiledFunction kCode[] = {
    {"scr_camera", CameraScript, nullptr},
    {"scr_destroy", DestroyingScript, nullptr},
};

class CameraData : public RuntimeTest {
protected:
    void SetUp() override {
        // Resets the header and rooms, so each test's Load starts from no loaded data.
        Header_Reset();
        Room_Init();
        g_scriptCalls.clear();
        // Installs kCode as the compiled code, so the written code names resolve to these
        // functions.
        Code_LoadCompiledRecord(FillCodeOnlyRecord<kCode>);
    }

    // One room with two views (the second following object 3), and two scripts.
    bool Load(int32_t editorMajor) {
        wad::GameDataWriter w;
        wad::HeaderFields header;
        header.version = 15;
        header.editorMajor = editorMajor;
        // One room, room 0, in the run order.
        header.roomOrder = {0};
        wad::WriteHeader(w, header);
        wad::ScriptFields a, b;
        a.name = "scr_camera";
        a.codeIndex = 0;
        b.name = "scr_destroy";
        b.codeIndex = 1;
        wad::WriteScripts(w, {a, b});
        // The code chunk names both kCode entries in table order, matching codeIndex 0 and 1.
        wad::WriteCode(w, wad::CompiledCodeNames(kCode, 2));
        wad::RoomFields room;
        wad::RoomViewFields v0, v1;
        // View 0 is visible and 320 × 180. NewGenerationRoomsMakeTheirViewsCameras checks that
        // width on a clone.
        v0.visible = 1;
        v0.wview = 320;
        v0.hview = 180;
        // View 1 gets x 50, border 64, speed 2 and follows 3. These are the values read back from
        // the second camera.
        v1.xview = 50;
        v1.hborder = 64;
        v1.hspeed = 2;
        v1.follow = 3;
        room.views = std::vector<wad::RoomViewFields>{v0, v1};
        room.flags = 1;
        wad::WriteRooms(w, {room});
        m_image = w.Build();
        // The three steps are chained with &&, so a later step runs only if the earlier ones
        // succeeded.
        return GetResolution(m_image.data(), m_image.size()) &&
               LoadGameData(m_image.data(), m_image.size()) && Script_Prepare();
    }

    std::vector<uint8_t> m_image;
};

TEST_F(CameraData, NewGenerationRoomsMakeTheirViewsCameras) {
    ASSERT_TRUE(Load(2));
    // The default camera takes id 0, before any room view camera.
    EXPECT_EQ(g_DefaultCameraID, 0);
    const CRoom* templ = Room_Data(0);
    ASSERT_NE(templ, nullptr);
    const int c0 = templ->m_views[0].camera, c1 = templ->m_views[1].camera;
    // Camera 0 is the default, followed by one camera for each written view. View 2 was never
    // written and has no camera.
    EXPECT_EQ(Ids(), (std::vector<int>{0, c0, c1}));
    EXPECT_EQ(templ->m_views[2].camera, -1);
    const CCamera* second = g_CM.GetCamera(c1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetViewX(), 50);
    EXPECT_EQ(second->GetViewBorderX(), 64);
    EXPECT_EQ(second->GetViewSpeedX(), 2);
    EXPECT_EQ(second->GetTargetInstance(), 3);

    // A run-time copy clones them; clearing it destroys its clones only.
    auto* copy = new CRoom();
    // Assigning the template into a run-time room clones the view cameras: the copy's view 0 gets
    // a new id, but the same width.
    copy->Assign(templ, false);
    const int k0 = copy->m_views[0].camera;
    EXPECT_NE(k0, c0);
    ASSERT_NE(g_CM.GetCamera(k0), nullptr);
    EXPECT_EQ(g_CM.GetCamera(k0)->GetViewWidth(), 320);
    EXPECT_EQ(copy->m_views[2].camera, -1);
    // Deleting the copy destroys only its clones. The template's cameras c0 and c1 remain.
    delete copy;
    EXPECT_EQ(Ids(), (std::vector<int>{0, c0, c1}));
}

// With editorMajor 1 nothing makes a camera, not even the default one.
TEST_F(CameraData, OlderDataMakesNoCameras) {
    ASSERT_TRUE(Load(1));
    EXPECT_EQ(g_CM.Count(), 0);
    EXPECT_EQ(Room_Data(0)->m_views[0].camera, -1);
}

TEST_F(CameraData, ScriptsRunAsTheScriptInstanceWithTheCameraAsObject) {
    ASSERT_TRUE(Load(2));
    CCamera* camera = g_CM.CreateCamera();
    camera->SetUpdateScript(Script_Find("scr_camera"));
    camera->SetTargetInstance(5);
    camera->SetViewX(70);
    camera->SetViewDirty();
    // Before Camera_StartRoom there is no script instance, so the update script is not run.
    camera->CameraUpdate();
    EXPECT_TRUE(g_scriptCalls.empty()) << "no script instance before the room starts";

    // Calling it twice yields the same instance, so the instance is made only once.
    Camera_StartRoom(nullptr);
    CInstance* instance = g_CM.GetScriptInstance();
    ASSERT_NE(instance, nullptr);
    Camera_StartRoom(nullptr);
    EXPECT_EQ(g_CM.GetScriptInstance(), instance) << "made once";
    // A marker value, used to show that running a camera script restores Current_Object
    // afterwards.
    Current_Object = 77;
    camera->CameraUpdate();
    camera->CameraUpdate();
    ASSERT_EQ(g_scriptCalls.size(), 2u);
    EXPECT_EQ(g_scriptCalls[0].self, instance);
    EXPECT_EQ(g_scriptCalls[0].object, camera->GetID());
    EXPECT_EQ(Current_Object, 77) << "restored";
    EXPECT_EQ(camera->GetViewX(), 70);
    // An eye x of 0 shows the view was not rebuilt around x 70, which would give 70 plus half the
    // width.
    EXPECT_FLOAT_EQ(camera->GetCamPos().x, 0) << "the script stands in for the update";

    camera->SetBeginScript(Script_Find("scr_camera"));
    // Begin runs the begin script. End has no script, so three calls have been recorded in all.
    camera->Begin();
    camera->End(); // no end script
    EXPECT_EQ(g_scriptCalls.size(), 3u);

    // With the script-object collector the global object is self.
    g_fJSGarbageCollection = true;
    camera->Begin();
    ASSERT_EQ(g_scriptCalls.size(), 4u);
    // The global object is passed in the instance slot, hence the cast.
    EXPECT_EQ(g_scriptCalls[3].self, reinterpret_cast<CInstance*>(g_pGlobal));
    g_fJSGarbageCollection = false;

    // Ending the room removes the script instance.
    Camera_EndRoom(nullptr);
    EXPECT_EQ(g_CM.GetScriptInstance(), nullptr);
}

TEST_F(CameraData, AnUpdateScriptMayDestroyItsCamera) {
    ASSERT_TRUE(Load(2));
    Camera_StartRoom(nullptr);
    CCamera* camera = g_CM.CreateCamera();
    const int id = camera->GetID();
    camera->SetUpdateScript(Script_Find("scr_destroy"));
    // The dirty mark makes Camera_ViewQuad run the update, and with it scr_destroy.
    camera->SetViewDirty();
    float quad[8];
    // The update destroys the camera, so the quad call reports failure and the id no longer finds
    // a camera.
    EXPECT_FALSE(Camera_ViewQuad(id, quad));
    EXPECT_EQ(g_CM.GetCamera(id), nullptr);
}

} // namespace
