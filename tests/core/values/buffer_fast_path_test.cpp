// The fast path of typed writes and reads (a number at an aligned position
// with room before the end) held to the general path case by case: every
// format, alignment and wrap phase, positions at, before and past the end,
// every type and every kind of value give the same results, bytes, position,
// used size, wrap phase and error texts by either path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/values/arguments.h"
#include "core/values/buffer.h"
#include "error_capture.h"
#include "test_values.h"

namespace {

struct Seek {
    eBuffer_Seek base;
    int offset; // added to the size when `fromSize`
    bool fromSize;
};

// The seeks each case starts from: aligned and not, at and near the end,
// past it, and (in a wrap buffer) around it, which moves the wrap phase.
const Seek kSeeks[] = {
    {eBuffer_Start, 0, false},     {eBuffer_Start, 1, false}, {eBuffer_Start, 3, false},
    {eBuffer_Start, -1, true},     {eBuffer_Start, -4, true}, {eBuffer_Start, 0, true},
    {eBuffer_Start, 5, true},      {eBuffer_End, 3, false},   {eBuffer_Relative, 3, true},
    {eBuffer_Relative, -5, false},
};

const eBuffer_Format kFormats[] = {eBuffer_Format_Fixed, eBuffer_Format_Grow, eBuffer_Format_Wrap,
                                   eBuffer_Format_Fast, eBuffer_Format_VBuffer};

// Two buffers alike in every respect, the same pattern in their bytes and
// the same seek done on both.
struct Pair {
    Buffer_Standard fast;
    Buffer_Standard general;
    Pair(eBuffer_Format format, int size, int alignment, const Seek& seek)
        : fast(size, format, alignment), general(size, format, alignment) {
        for (int i = 0; i < size; ++i)
            fast.Data()[i] = general.Data()[i] = static_cast<unsigned char>(i * 37 + 1);
        for (IBuffer* b : {static_cast<IBuffer*>(&fast), static_cast<IBuffer*>(&general)}) {
            b->Seek(eBuffer_Start, 1); // a seek from the start resets the phase; relative ones keep it
            b->Seek(seek.base, seek.offset + (seek.fromSize ? size : 0));
        }
    }
    void ExpectAlike() const {
        EXPECT_EQ(fast.Tell(), general.Tell());
        EXPECT_EQ(fast.UsedSize(), general.UsedSize());
        EXPECT_EQ(fast.WrapPhase(), general.WrapPhase());
        ASSERT_EQ(fast.Size(), general.Size());
        EXPECT_EQ(std::memcmp(fast.Data(), general.Data(), static_cast<size_t>(fast.Size())), 0);
    }
};

// Every error raised since the last Clear, fatal or not.
std::vector<std::string> Raised(const ErrorCapture& errors) {
    std::vector<std::string> all = errors.Messages();
    for (const std::string& text : errors.Shown()) all.push_back(text);
    return all;
}

std::string Bits(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return "string:" + TextOf(v);
    return std::to_string(v.kind) + "/" + std::to_string(v.flags) + ":" + std::to_string(v.v64);
}

} // namespace

TEST(BufferFastPath, WritesMatchTheGeneralPath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<RValue> values = {Real(3),
                                  Real(-1),
                                  Real(-0.7),
                                  Real(3e9),
                                  Real(1e20),
                                  Real(nan),
                                  Real(-inf),
                                  Real(258.9),
                                  Int32(-5),
                                  Int32(70000),
                                  Int64(-(int64_t{1} << 40) | 0x12345678),
                                  Bool(true),
                                  Str("258"),
                                  Str("zzz"),
                                  RValue_Undefined()};
    ErrorCapture errors;
    for (eBuffer_Format format : kFormats)
        for (int size : {0, 6, 16})
            for (int alignment : {1, 2, 4, 8})
                for (const Seek& seek : kSeeks)
                    for (int type = 0; type <= 14; ++type)
                        for (RValue& value : values) {
                            SCOPED_TRACE("format " + std::to_string(format) + " size " +
                                         std::to_string(size) + " alignment " + std::to_string(alignment) +
                                         " seek " + std::to_string(seek.base) + "," +
                                         std::to_string(seek.offset) + " type " + std::to_string(type) +
                                         " value " + Bits(value));
                            Pair pair(format, size, alignment, seek);
                            // Three in a row: the first write's position decides the next ones'.
                            for (int i = 0; i < 3; ++i) {
                                errors.Clear();
                                const int fast = pair.fast.Write(static_cast<eBuffer_Type>(type), &value);
                                const std::vector<std::string> fastRaised = Raised(errors);
                                errors.Clear();
                                EXPECT_EQ(fast,
                                          pair.general.WriteGeneral(static_cast<eBuffer_Type>(type), &value));
                                EXPECT_EQ(fastRaised, Raised(errors));
                            }
                            pair.ExpectAlike();
                        }
    for (RValue& value : values) FREE_RValue(&value);
}

TEST(BufferFastPath, ReadsMatchTheGeneralPath) {
    for (eBuffer_Format format : kFormats)
        for (int size : {0, 6, 16})
            for (int alignment : {1, 2, 4, 8})
                for (const Seek& seek : kSeeks)
                    for (int type = 0; type <= 14; ++type)
                        for (bool outHoldsString : {false, true}) {
                            SCOPED_TRACE("format " + std::to_string(format) + " size " +
                                         std::to_string(size) + " alignment " + std::to_string(alignment) +
                                         " seek " + std::to_string(seek.base) + "," +
                                         std::to_string(seek.offset) + " type " + std::to_string(type));
                            Pair pair(format, size, alignment, seek);
                            for (int i = 0; i < 3; ++i) {
                                RValue fastOut = outHoldsString ? Str("zzz_old") : Int32(9);
                                RValue generalOut = outHoldsString ? Str("zzz_old") : Int32(9);
                                EXPECT_EQ(
                                    pair.fast.Read(static_cast<eBuffer_Type>(type), &fastOut),
                                    pair.general.ReadGeneral(static_cast<eBuffer_Type>(type), &generalOut));
                                EXPECT_EQ(Bits(fastOut), Bits(generalOut));
                                FREE_RValue(&fastOut);
                                FREE_RValue(&generalOut);
                            }
                            pair.ExpectAlike();
                        }
}

// A value at the start of the running call's arguments when the call has
// none reads as missing: the fast path leaves it to the general one.
TEST(BufferFastPath, AMissingArgumentWritesAsTheGeneralPathDoes) {
    RValue value = Real(7);
    ErrorCapture errors;
    Pair pair(eBuffer_Format_Fixed, 16, 4, kSeeks[0]);
    {
        ZQNativeCall call(nullptr, &value, 0);
        for (eBuffer_Type type : {eBuffer_U8, eBuffer_U32, eBuffer_F64}) {
            errors.Clear();
            const int fast = pair.fast.Write(type, &value);
            const std::vector<std::string> fastRaised = Raised(errors);
            errors.Clear();
            EXPECT_EQ(fast, pair.general.WriteGeneral(type, &value));
            EXPECT_EQ(fastRaised, Raised(errors));
            EXPECT_FALSE(fastRaised.empty());
        }
    }
    pair.ExpectAlike();
}
