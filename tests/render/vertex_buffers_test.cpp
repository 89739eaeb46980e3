// Script vertex buffers through the function table: the handle table, the
// debug and release writers and their encodings, submitting through the
// batch (in pieces when too long), freezing on the headless context and
// surviving a device reset, the from-buffer constructors and the direct
// entries of compiled scripts.
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/script_allocation.h"
#include "core/registries/function_table.h"
#include "core/values/buffer_table.h"
#include "error_capture.h"
#include "fake_gl_layer.h"
#include "function_call.h"
#include "gl_device_fixture.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"
#include "render/view.h"

namespace {

// Both tables must be set up before Call can find the vertex_format and vertex built-ins.
void Register() {
    InitVertexFormats();
    InitBufferVertexFunctions();
}

// A format from the vertex_format built-ins, e.g. {"position", "colour"}.
int Format(std::initializer_list<const char*> elements) {
    // Calls vertex_format_begin, then vertex_format_add_<name> for each element in order, and
    // returns the id vertex_format_end gives.
    Call("vertex_format_begin");
    for (const char* e : elements) Call((std::string("vertex_format_add_") + e).c_str());
    return static_cast<int>(Num(Call("vertex_format_end")));
}

int Create() {
    return static_cast<int>(Num(Call("vertex_create_buffer")));
}

// The bytes of the record's content (the written part of its data).
std::vector<uint8_t> Bytes(int buffer) {
    const Buffer_Vertex* vb = GetBufferVertex(buffer);
    if (vb == nullptr || vb->data == nullptr) return {};
    return std::vector<uint8_t>(vb->data, vb->data + vb->writeOffset);
}

// What a call showed (fatal or not), each call under a capture of its own:
// after a fatal report the next one would not show.
template <typename F>
std::string ShownBy(F&& call) {
    // Gives the last message the capture saw during the call, or "" when none was shown.
    ErrorCapture errors;
    call();
    return errors.Shown().empty() ? "" : errors.Shown().back();
}
using ::testing::HasSubstr;

template <typename T>
T At(int buffer, size_t offset) {
    // memcpy reads the value from any byte offset without an unaligned or type-punned access.
    T v;
    std::memcpy(&v, GetBufferVertex(buffer)->data + offset, sizeof v);
    return v;
}

class VertexBuffers : public QuietTest {
protected:
    // Registering on every test resets the formats and the vertex function table to the debug
    // writers.
    void SetUp() override { Register(); }
};

TEST_F(VertexBuffers, SlotsAreReusedLowestFirstAndTheTableDoubles) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Create(), i);
    // Deleting answers -1 on success, and slot 1 becomes free.
    EXPECT_EQ(Num(Call("vertex_delete_buffer", {1})), -1);
    EXPECT_EQ(Create(), 1) << "the freed slot is taken again";
    for (int i = 3; i < 32; ++i) Create();
    EXPECT_EQ(g_VertexBufferCount, 32);
    EXPECT_EQ(Create(), 32);
    // Slots 0 to 31 are all live after the loop, so creating one more doubles the table from 32 to
    // 64.
    EXPECT_EQ(g_VertexBufferCount, 64) << "the 33rd live buffer doubles the table";

    EXPECT_THAT(ShownBy([] { Call("vertex_delete_buffer", {100}); }),
                HasSubstr("vertex_delete_buffer: Invalid vertex buffer specified"));
    EXPECT_THAT(ShownBy([] { EXPECT_EQ(Num(Call("vertex_get_buffer_size", {100})), -1); }),
                HasSubstr("Vertex Buffer index is out of range"));
    EXPECT_THAT(ShownBy([] { EXPECT_EQ(Num(Call("vertex_get_number", {-1})), 0); }),
                HasSubstr("vertex_get_number: specified vertex buffer doesn't exists"));
}

TEST_F(VertexBuffers, ASmallBufferGrowsByHalfAndAStrideWhenAVertexNoLongerFits) {
    const int f = Format({"position_3d", "colour", "texcoord"}); // 24 bytes
    const int b = static_cast<int>(Num(Call("vertex_create_buffer_ext", {10})));
    // A request of 10 bytes gets a 256-byte record.
    EXPECT_EQ(Num(Call("vertex_get_buffer_size", {b})), 256);
    Call("vertex_begin", {b, f});
    for (int i = 0; i < 10; ++i) {
        Call("vertex_position_3d", {b, i, 0, 0});
        Call("vertex_colour", {b, 0xFFFFFF, 1.0});
        Call("vertex_texcoord", {b, 0, 0});
    }
    // 10 vertices of 24 bytes are 240 bytes, within the 256.
    EXPECT_EQ(Num(Call("vertex_get_buffer_size", {b})), 256) << "240 bytes fit";
    Call("vertex_position_3d", {b, 10, 0, 0});
    // The 11th position no longer fits: the record grows by half its size plus one stride, 256 +
    // 128 + 24 = 408.
    EXPECT_EQ(Num(Call("vertex_get_buffer_size", {b})), 256 + 128 + 24);
    EXPECT_EQ(Num(Call("vertex_get_number", {b})), 10) << "the 11th vertex is unfinished";
}

// The debug writers place elements wherever the format has them, in any
// order; a second element of one kind fills the next slot of that kind.
TEST_F(VertexBuffers, DebugWritersTakeElementsInAnyOrder) {
    // Position is two floats at offsets 0 and 4, colour one packed word at 8: a 12-byte vertex.
    const int f = Format({"position", "colour"});
    const int b = Create();
    Call("vertex_begin", {b, f});
    ErrorCapture errors;
    Call("vertex_colour", {b, 0x0000FF, 1.0}); // colour first
    Call("vertex_position", {b, 3, 4});
    EXPECT_EQ(errors.Shown().size(), 0u);
    EXPECT_EQ(Num(Call("vertex_get_number", {b})), 1);
    EXPECT_EQ(At<float>(b, 0), 3.0f);
    EXPECT_EQ(At<float>(b, 4), 4.0f);
    // Colour 0x0000FF with alpha 1.0 is stored as bytes FF 00 00 FF, read here as the
    // little-endian word 0xFF0000FF.
    EXPECT_EQ(At<uint32_t>(b, 8), 0xFF0000FFu);

    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* report; // null: none
    };
    // The first case starts a second vertex cleanly; the second writes position twice within it;
    // normal is not in the format; one coordinate is too few; b + 1 is not a live buffer. Each
    // call answers 0.
    const Case cases[] = {
        {"vertex_position", {b, 1, 1}, nullptr},
        {"vertex_position",
         {b, 1, 1},
         "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"vertex_normal", {b, 0, 0, 1}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_position", {b, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {b + 1, 1, 1}, "VERTEX BUILDER: Illegal vertex buffer specified."},
    };
    for (const Case& c : cases) {
        const std::string shown = ShownBy([&] { EXPECT_EQ(Num(Call(c.name, c.args)), 0) << c.name; });
        if (c.report == nullptr)
            EXPECT_EQ(shown, "");
        else
            EXPECT_THAT(shown, HasSubstr(c.report));
    }
    EXPECT_THAT(ShownBy([&] { Call("vertex_end", {b}); }),
                HasSubstr("Must finish writing vertex before end."));
    // contentFormat stays -1 while writing is open; an end that fails leaves it so.
    EXPECT_EQ(GetBufferVertex(b)->contentFormat, -1) << "the unfinished vertex keeps it open";

    const int b2 = Create();
    // b2 exists but was never begun, so writing is refused before any format is looked at.
    EXPECT_THAT(ShownBy([&] {
                    Call("vertex_position", {b2, 1, 1});
                }),
                HasSubstr("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"));
}

TEST_F(VertexBuffers, ARepeatedElementFillsInFormatOrder) {
    const int f = Format({"texcoord", "position", "texcoord"});
    const int b = Create();
    Call("vertex_begin", {b, f});
    Call("vertex_texcoord", {b, 1, 2});
    Call("vertex_position", {b, 9, 9});
    // The second texcoord call fills the second texcoord slot at offset 16, after the position.
    Call("vertex_texcoord", {b, 3, 4});
    Call("vertex_end", {b});
    EXPECT_EQ(Num(Call("vertex_get_number", {b})), 1);
    // Floats in format order: texcoord 1, 2, position 9, 9, texcoord 3, 4.
    const float expected[] = {1, 2, 9, 9, 3, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At<float>(b, 4 * i), expected[i]) << i;
}

TEST_F(VertexBuffers, ColourAlphaAndArgbBytes) {
    struct Case {
        const char* writer;
        std::vector<ZQRValue> values;
        uint8_t bytes[4];
    };
    // Alpha is scaled by 255 and clamped to 0..255; the colour's low byte (red) is stored first.
    // In the fifth case only the low 24 bits are colour and alpha comes from the second value; for
    // vertex_argb the top byte is alpha.
    const Case cases[] = {
        {"vertex_colour", {255, 0.5}, {255, 0, 0, 127}}, // 127.5 truncates
        {"vertex_colour", {255, 2.0}, {255, 0, 0, 255}},
        {"vertex_colour", {255, -1.0}, {255, 0, 0, 0}},
        {"vertex_colour", {0x332211, 1.0}, {0x11, 0x22, 0x33, 255}},
        {"vertex_color", {0x7FFFFFFF, 0.0}, {255, 255, 255, 0}}, // the top byte is the alpha's
        {"vertex_argb", {static_cast<double>(0x80112233u)}, {0x11, 0x22, 0x33, 0x80}},
    };
    for (bool debug : {true, false}) {
        // Runs every case through the debug writers and then the release ones, which must store
        // the same bytes.
        Setup_VertexBufferFunctions(debug);
        for (const Case& c : cases) {
            const int f = Format({"colour"});
            const int b = Create();
            Call("vertex_begin", {b, f});
            std::vector<ZQRValue> args = {b};
            args.insert(args.end(), c.values.begin(), c.values.end());
            Call(c.writer, args);
            Call("vertex_end", {b});
            EXPECT_EQ(Bytes(b), std::vector<uint8_t>(c.bytes, c.bytes + 4)) << c.writer << " debug " << debug;
        }
    }
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {6, 1}); // ubyte4 as a position
    const int u = static_cast<int>(Num(Call("vertex_format_end")));
    const int b = Create();
    Call("vertex_begin", {b, u});
    Call("vertex_ubyte4", {b, 1, 258, -1, 255});
    // 1, 258, -1 and 255 keep their low bytes 1, 2, 255 and 255.
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 255, 255})) << "the low byte of each";
}

// Release writers append in the format's order without checks: the end
// does not see an unfinished vertex, and nothing lands outside the bytes.
TEST_F(VertexBuffers, ReleaseWritersAppendAndNeverWriteOutsideTheRecord) {
    const int f = Format({"position", "colour"});
    // A 1-byte request; the 100 vertices below force the record to grow repeatedly.
    const int b = static_cast<int>(Num(Call("vertex_create_buffer_ext", {1})));
    Setup_VertexBufferFunctions(false);
    ErrorCapture errors;
    Call("vertex_begin", {b, f});
    for (int i = 0; i < 100; ++i) {
        Call("vertex_position", {b, i, i});
        Call("vertex_colour", {b, 0xFFFFFF, 1.0});
    }
    Call("vertex_position", {b, 1, 1}); // half a vertex
    Call("vertex_end", {b});
    EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();
    // The trailing half vertex is written but not counted, and the end still takes the format.
    EXPECT_EQ(Num(Call("vertex_get_number", {b})), 100);
    EXPECT_EQ(GetBufferVertex(b)->contentFormat, f);
    EXPECT_GE(GetBufferVertex(b)->capacity, GetBufferVertex(b)->writeOffset);
    // Vertex 99 begins at 99 × 12 = 1188 bytes, and its x is 99.
    EXPECT_EQ(At<float>(b, 99 * 12), 99.0f);

    // Not being written, an empty slot, a huge float4 on a small format:
    // nothing is written (under ASan, nothing outside either).
    const uint32_t offset = GetBufferVertex(b)->writeOffset;
    // vertex_end ended the writing, so this position is dropped; slot 7 holds no buffer, so the
    // normal is dropped too.
    Call("vertex_position", {b, 5, 5});
    Call("vertex_normal", {7, 0, 0, 1});
    EXPECT_EQ(GetBufferVertex(b)->writeOffset, offset);
    const int one = Format({"colour"});
    const int small = static_cast<int>(Num(Call("vertex_create_buffer_ext", {1})));
    Call("vertex_begin", {small, one});
    for (int i = 0; i < 100; ++i) Call("vertex_float4", {small, 1, 2, 3, 4});
    // Each float4 appends 16 bytes whatever the format's 4-byte stride: 100 × 16 = 1600, and the
    // record grows to hold them.
    EXPECT_EQ(GetBufferVertex(small)->writeOffset, 1600u);
    EXPECT_GE(GetBufferVertex(small)->capacity, 1600u);
    Setup_VertexBufferFunctions(true);
    // Swapping writer sets does not change the argument count of an entry: vertex_position still
    // takes a buffer and two coordinates.
    EXPECT_EQ(the_functions[Function_Find("vertex_position")].f_argnumb, 3) << "the count stays";
}

// A format deleted while a buffer is being written leaves no dangling
// reference: the debug writers report it, the release writers keep to the
// record's bytes.
TEST_F(VertexBuffers, AFormatDeletedMidWriteIsReportedNotFollowed) {
    const int f = Format({"position", "colour"});
    const int b = Create();
    Call("vertex_begin", {b, f});
    Call("vertex_position", {b, 1, 2});
    Call("vertex_format_delete", {f});
    EXPECT_THAT(ShownBy([&] {
                    Call("vertex_colour", {b, 0xFF, 1.0});
                }),
                HasSubstr("VERTEX BUILDER: vertex format invalid\n\n"));
    // 5000 positions from the release writers, after the format is gone, must leave the write
    // offset within the record.
    Setup_VertexBufferFunctions(false);
    for (int i = 0; i < 5000; ++i) Call("vertex_position", {b, i, i});
    EXPECT_LE(GetBufferVertex(b)->writeOffset, GetBufferVertex(b)->capacity);
    Setup_VertexBufferFunctions(true);
}

TEST_F(VertexBuffers, DirectEntriesIgnoreIndicesOutsideTheTableAndIdleRecords) {
    const int f = Format({"position"});
    const int b = Create();
    ZQVTL_vertex_begin(b, f);
    ZQVTL_vertex_position(b, 1, 2);
    ZQVTL_vertex_position(-1, 3, 4);
    ZQVTL_vertex_position(g_VertexBufferCount, 3, 4);
    ZQVTL_vertex_position(b + 1, 3, 4); // an empty slot
    ZQVTL_vertex_end(b);
    ZQVTL_vertex_position(b, 5, 6); // no longer being written
    // Only the first position landed: 8 bytes, x 1 at offset 0 and y 2 at offset 4.
    EXPECT_EQ(Bytes(b).size(), 8u);
    EXPECT_EQ(At<float>(b, 4), 2.0f);
    EXPECT_EQ(GetBufferVertex(b)->vertexCount, 1);
    EXPECT_EQ(GetBufferVertex(b)->contentFormat, f);

    ErrorCapture errors;
    // Unlike the writers, begin reports bad input; LastMessage holds the text without the
    // reporter's prefix.
    ZQVTL_vertex_begin(b + 5, f);
    EXPECT_EQ(errors.LastMessage(), "Illegal vertex buffer specified");
    ZQVTL_vertex_begin(b, 12345);
    EXPECT_EQ(errors.LastMessage(), "Illegal vertex format specified");
}

TEST_F(VertexBuffers, BuffersBecomeVertexBuffersWithTheirSizesChecked) {
    const int f = Format({"position_3d", "colour", "texcoord"}); // 24 bytes
    // A 100-byte buffer whose first three bytes are 1, 2, 3 and the rest zero, written from offset
    // 1 of the pattern's start as this API takes it.
    const int buffer = CreateBuffer(100, eBuffer_Format_Grow, 1);
    const uint8_t pattern[100] = {1, 2, 3};
    GetIBuffer(buffer)->Write(pattern, 1, 100);
    const int b = static_cast<int>(Num(Call("vertex_create_buffer_from_buffer", {buffer, f})));
    ASSERT_GE(b, 0);
    // 100 bytes hold 4 whole 24-byte vertices (96 bytes); all 100 bytes are copied, into a
    // 256-byte record.
    EXPECT_EQ(GetBufferVertex(b)->vertexCount, 4);
    EXPECT_EQ(GetBufferVertex(b)->writeOffset, 100u);
    EXPECT_EQ(GetBufferVertex(b)->capacity, 256u);
    EXPECT_EQ(GetBufferVertex(b)->contentFormat, f);

    // From offset 96, two vertices: the record holds exactly 2 × 24 = 48 bytes.
    const int e = static_cast<int>(Num(Call("vertex_create_buffer_from_buffer_ext", {buffer, f, 96, 2})));
    ASSERT_GE(e, 0);
    EXPECT_EQ(GetBufferVertex(e)->capacity, 48u) << "exactly stride x count";
    EXPECT_EQ(GetBufferVertex(e)->vertexCount, 2);

    EXPECT_THAT(
        ShownBy([&] {
            // 0x7FFFFFFF × 24 = 51539607528: the size is computed wide enough to report the true
            // product, then refused.
            EXPECT_EQ(Num(Call("vertex_create_buffer_from_buffer_ext", {buffer, f, 0, 0x7FFFFFFF})), -1);
        }),
        HasSubstr("vertex_create_buffer_from_buffer_ext : a buffer size of 51539607528 is refused"));
    EXPECT_THAT(ShownBy([&] {
                    // A count of -1 yields no record.
                    EXPECT_EQ(Num(Call("vertex_create_buffer_from_buffer_ext", {buffer, f, 0, -1})), -1);
                }),
                HasSubstr("vertex_create_buffer_from_buffer_ext: could not create vertex buffer"));
    EXPECT_THAT(ShownBy([&] {
                    EXPECT_EQ(Num(Call("vertex_create_buffer_from_buffer", {buffer, 77})), -1);
                }),
                HasSubstr("vertex_create_buffer_from_buffer: specified vertex format doesn't exist"));
    EXPECT_THAT(ShownBy([&] {
                    EXPECT_EQ(Num(Call("vertex_create_buffer_from_buffer", {999, f})), -1);
                }),
                HasSubstr("vertex_create_buffer_from_buffer: specified buffer doesn't exists"));
}

// A record's bytes keep the allocation bound of built-ins: a size past it
// is refused with the constructor's error naming it, and writing fills a
// record up to the bound and no further.
TEST_F(VertexBuffers, SizesKeepTheAllocationBound) {
    // The messages show that one byte past the bound is 268435457.
    constexpr int64_t kBound = kScriptAllocationBytes;
    const struct {
        double size;
        const char* shown; // "" when served
    } cases[] = {
        {kBound + 1.0, "vertex_create_buffer_ext : a buffer size of 268435457 is refused"},
        {1 << 30, "vertex_create_buffer_ext : a buffer size of 1073741824 is refused"},
        {-1, "vertex_create_buffer_ext : a buffer size of 4294967295 is refused"},
        {1 << 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // -2 is answered by neither outcome, so a call that never assigned b shows up in the
        // checks.
        int b = -2;
        const std::string shown =
            ShownBy([&] { b = static_cast<int>(Num(Call("vertex_create_buffer_ext", {c.size}))); });
        if (*c.shown != '\0') {
            EXPECT_THAT(shown, HasSubstr(c.shown));
            EXPECT_EQ(b, -1);
        } else {
            EXPECT_EQ(shown, "");
            ASSERT_GE(b, 0);
            // A served request gets exactly the asked capacity, 1 MiB here.
            EXPECT_EQ(GetBufferVertex(b)->capacity, static_cast<uint32_t>(c.size));
            Call("vertex_delete_buffer", {b});
        }
    }

    // Half again past a record near the bound would pass it: the record
    // grows to the bound, and a vertex beyond it is not written.
    const int f = Format({"colour"}); // 4 bytes
    const int b = static_cast<int>(Num(Call("vertex_create_buffer_ext", {kBound - 64.0})));
    ASSERT_GE(b, 0);
    Call("vertex_begin", {b, f});
    Buffer_Vertex* vb = GetBufferVertex(b);
    // Forcing the offset to the capacity makes the next 4-byte colour need a grow; half again of
    // kBound - 64 would pass the bound, so the record grows only to kBound.
    vb->writeOffset = vb->capacity;
    Call("vertex_colour", {b, 0xFFFFFF, 1.0});
    EXPECT_EQ(vb->capacity, static_cast<uint32_t>(kBound));
    // The colour lands at kBound - 64 and ends at kBound - 60.
    EXPECT_EQ(vb->writeOffset, static_cast<uint32_t>(kBound - 60));
    vb->writeOffset = vb->capacity;
    Call("vertex_colour", {b, 0xFFFFFF, 1.0});
    EXPECT_EQ(vb->capacity, static_cast<uint32_t>(kBound));
    // At the bound no grow is possible, so the colour is not written and the offset stays at
    // kBound.
    EXPECT_EQ(vb->writeOffset, static_cast<uint32_t>(kBound));
    Call("vertex_delete_buffer", {b});
}

// Vertices of the 24-byte format drawn through the recording device.
class VertexSubmit : public VertexBuffers {
protected:
    void SetUp() override {
        VertexBuffers::SetUp();
        g_States.Reset();
        g_States.Flush();
        // As in the batch tests: clean states and an empty batch, so captured batches hold only
        // this test's vertices.
        Batch_Empty();
        format = Format({"position_3d", "colour", "texcoord"});
    }
    void TearDown() override { Batch_Empty(); }

    int Filled(int vertices) {
        const int b = Create();
        ZQVTL_vertex_begin(b, format);
        for (int i = 0; i < vertices; ++i) {
            // Each vertex's x is its index, so a captured batch shows where its piece starts.
            ZQVTL_vertex_position_3d(b, static_cast<float>(i), 0, 0);
            ZQVTL_vertex_argb(b, 0xFFFFFFFFu);
            ZQVTL_vertex_texcoord(b, 0, 0);
        }
        ZQVTL_vertex_end(b);
        return b;
    }
    std::vector<int> Counts() const {
        std::vector<int> counts;
        // The capturing layer keeps one FakeBatch per drawn batch, with its vertex count.
        for (const FakeBatch& batch : layer.batches) counts.push_back(batch.count);
        return counts;
    }

    int format = -1;
    FakeGLLayer layer{FakeGLLayer::kCapture};
};

TEST_F(VertexSubmit, ALongTriangleListDrawsInPiecesAndALongStripDrawsNothing) {
    const int b = Filled(20000);
    ASSERT_EQ(GetBufferVertex(b)->vertexCount, 20000);
    ErrorCapture errors;
    // Kind 4, a triangle list, with -1 for the texture; the call answers -1.
    EXPECT_EQ(Num(Call("vertex_submit", {b, 4, -1})), -1);
    Graphics::Flush();
    // 16383 is 5461 whole triangles; the remaining 3617 vertices go into a second piece.
    EXPECT_EQ(Counts(), (std::vector<int>{16383, 3617})) << "pieces of whole triangles";
    EXPECT_EQ(layer.batches[1].As<V24>()[0].x, 16383.0f) << "in order";

    layer.batches.clear();
    // Kinds 5 and 6 are the strip and the fan the message names; at 20000 vertices neither is
    // drawn, and neither is reported.
    Call("vertex_submit", {b, 5, -1});
    Call("vertex_submit", {b, 6, -1});
    Graphics::Flush();
    EXPECT_TRUE(layer.batches.empty()) << "a strip or fan this long cannot be cut";
    EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();

    const int small = Filled(6);
    Call("vertex_submit", {small, 4, -1});
    Graphics::Flush();
    // A short list goes through in one piece.
    EXPECT_EQ(Counts(), (std::vector<int>{6}));
}

TEST_F(VertexSubmit, DebugSubmitChecksBeforeDrawing) {
    const int open = Create();
    ZQVTL_vertex_begin(open, format);
    const int done = Filled(3);
    struct Case {
        std::vector<ZQRValue> args;
        const char* report;
    };
    // Too few arguments, a slot with no buffer, a buffer still open for writing, and kinds 0 and 7
    // on either side of the accepted range.
    const Case cases[] = {
        {{done, 4}, "vertex_submit: Illegal argument count"},
        {{done + 10, 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {{open, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {{done, 0, -1}, "vertex_submit: Primitive type error."},
        {{done, 7, -1}, "vertex_submit: Primitive type error."},
    };
    for (const Case& c : cases) {
        ErrorCapture errors;
        Call("vertex_submit", c.args);
        EXPECT_TRUE(errors.ShownContains(c.report)) << c.report;
    }
    Graphics::Flush();
    EXPECT_TRUE(layer.batches.empty());
    // The release form draws a buffer in whatever state, within its bytes.
    Setup_VertexBufferFunctions(false);
    // The open buffer has no vertices and done + 10 is no buffer, so neither adds a batch.
    Call("vertex_submit", {open, 4, -1});
    Call("vertex_submit", {done + 10, 4, -1});
    Graphics::Flush();
    EXPECT_TRUE(layer.batches.empty());
}

// Frozen buffers on the headless context.
class FrozenVertexBuffers : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Register();
        format = Format({"position_3d", "colour", "texcoord"});
    }
    void TearDown() override {
        // A test clears g_SupportVBOs; restoring it keeps later tests on buffer objects.
        g_SupportVBOs = true;
        GLDeviceTest::TearDown();
    }
    // A quad of two triangles over room pixels [x0, x1) x [0, 32).
    int Quad(float x0, float x1, uint32_t abgr) {
        const int b = Create();
        const float xs[] = {x0, x1, x0, x1, x1, x0};
        const float ys[] = {0, 0, 32, 0, 32, 32};
        Call("vertex_begin", {b, format});
        for (int i = 0; i < 6; ++i) {
            Call("vertex_position_3d", {b, xs[i], ys[i], 0});
            // Swaps bytes 0 and 2, turning abgr into the argb that vertex_argb takes: 0xFF0000FF
            // becomes 0xFFFF0000, opaque red.
            const uint32_t argb = (abgr & 0xFF00FF00u) | ((abgr >> 16) & 0xFF) | ((abgr & 0xFF) << 16);
            Call("vertex_argb", {b, static_cast<double>(argb)});
            Call("vertex_texcoord", {b, 0, 0});
        }
        Call("vertex_end", {b});
        return b;
    }
    std::vector<uint8_t> Pixel(int x, int yFromTop) {
        std::vector<uint8_t> p(4);
        glReadPixels(x, kSize - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    void Frame(int b) {
        GR_D3D_Start_Frame();
        Graphics::Clear(0, 1.0f, 0, eClear_Colour);
        g_States.SetRenderState(eRS_BlendEnable, 0);
        // Kind 4 draws the six vertices as two triangles textured by the solid white texture, so
        // the pixel shows the vertex colour.
        Call("vertex_submit", {b, 4, static_cast<int>(g_SolidWhiteTexture)});
        GR_D3D_Finish_Frame(true);
    }
    int format = -1;
};

TEST_F(FrozenVertexBuffers, AFrozenBufferDrawsFromTheGpuAndSurvivesADeviceReset) {
    const int b = Quad(0, 32, 0xFF0000FFu); // red
    ErrorCapture errors;
    Call("vertex_freeze", {b});
    ASSERT_TRUE(errors.Shown().empty()) << errors.LastShown();
    const Buffer_Vertex* vb = GetBufferVertex(b);
    EXPECT_TRUE(vb->frozen);
    // Freezing moves the bytes to the GPU object and drops the CPU copy.
    EXPECT_EQ(vb->data, nullptr);
    ASSERT_NE(vb->gpu, nullptr);
    EXPECT_EQ(Num(Call("vertex_get_buffer_size", {b})), 32768) << "the capacity its bytes had";
    Frame(b);
    EXPECT_EQ(Pixel(16, 16), (std::vector<uint8_t>{255, 0, 0, 255}));

    EXPECT_THAT(ShownBy([&] {
                    // Kind 6, a fan, is refused for a frozen buffer while the triangle list above
                    // drew.
                    Call("vertex_submit", {b, 6, -1});
                }),
                HasSubstr("vertex_submit: Primitive type error."))
        << "no fan from a frozen buffer";
    EXPECT_THAT(ShownBy([&] {
                    // A frozen buffer can neither be written again nor frozen twice.
                    Call("vertex_begin", {b, format});
                }),
                HasSubstr("Illegal vertex buffer specified"));
    EXPECT_THAT(ShownBy([&] { Call("vertex_freeze", {b}); }),
                HasSubstr("vertex_freeze: Illegal vertex buffer specified."));

    // The device goes and comes back: the kept bytes are uploaded again.
    RenderContext_Close();
    EXPECT_EQ(GetBufferVertex(b)->gpu, nullptr);
    EXPECT_TRUE(GetBufferVertex(b)->frozen);
    ASSERT_TRUE(GR_D3D_Init(nullptr, kSize, kSize, 0));
    // The new context starts from its own state, so the tracked states are pushed to it before
    // drawing.
    g_States.Flush();
    Frame(b);
    EXPECT_EQ(Pixel(16, 16), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(FrozenVertexBuffers, WithoutBufferObjectsFreezingLeavesTheBufferAsItWas) {
    const int b = Quad(0, 32, 0xFF00FF00u);
    ErrorCapture errors;
    const int open = Create();
    Call("vertex_begin", {open, format});
    // An open buffer is refused before the buffer-object support is looked at.
    Call("vertex_freeze", {open});
    EXPECT_TRUE(errors.ShownContains("vertex_freeze: must end the vertex builder first"));
    g_SupportVBOs = false;
    // With no buffer objects the freeze changes nothing: the record keeps its bytes and stays
    // unfrozen.
    Call("vertex_freeze", {b});
    EXPECT_FALSE(GetBufferVertex(b)->frozen);
    EXPECT_NE(GetBufferVertex(b)->data, nullptr);
    Frame(b);
    EXPECT_EQ(Pixel(16, 16), (std::vector<uint8_t>{0, 255, 0, 255})) << "drawn through the batch";
}

} // namespace
