// Shortest number text: the layout table, digit counts, the buffer-size
// refusals, and a million doubles against std::to_chars's shortest digits.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vm/objects/number_text.h"

namespace {

std::string Format(double value, int digits = 0, unsigned long size = 256) {
    char buffer[256];
    char* end = g_dfmt(buffer, &value, digits, size);
    if (end == nullptr) return "<null>";
    EXPECT_EQ(*end, '\0');
    return std::string(buffer, end);
}

TEST(NumberText, LayoutTable) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {123.456, "123.456"},
        {0.1, "0.1"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e22, "1e+22"},
        {1.5e21, "1500000000000000000000"},
        {1.23e22, "12300000000000000000000"},
        {1.23e23, "1.23e+23"},
        {std::ldexp(1.0, 70), "1180591620717411300000"},
        {1e-6, "0.000001"},
        {1.234e-6, "0.000001234"},
        {1e-7, "1e-7"},
        {1.234e-7, "1.234e-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {5, "5"},
        {-1e-300, "-1e-300"},
        {123e20, "12300000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.value), c.text) << c.text;
        EXPECT_EQ(Format(c.value, 0, 40), c.text) << c.text; // the general path
    }
}

TEST(NumberText, FixedDigitsRoundToNearestEven) {
    EXPECT_EQ(Format(123.456, 2), "120");
    EXPECT_EQ(Format(0.125, 2), "0.12"); // exact tie: even digit
    EXPECT_EQ(Format(0.375, 2), "0.38"); // exact tie: even digit
    EXPECT_EQ(Format(2.5, 1), "2");
    EXPECT_EQ(Format(1.0 / 3, 5), "0.33333");
    EXPECT_EQ(Format(1e21, 3), "1e+21"); // trailing zeros removed
    EXPECT_EQ(Format(-9.99, 2), "-10");
    EXPECT_EQ(Format(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(Format(0.1, -3), "0.1"); // a negative count means shortest
}

// g_dfmt with a buffer of exactly the least size a digit count asks for.
std::string FormatIn(double value, int digits) {
    std::vector<char> buffer(static_cast<size_t>(digits) + 10);
    char* end = g_dfmt(buffer.data(), &value, digits, buffer.size());
    return end == nullptr ? "<null>" : std::string(buffer.data(), end);
}

TEST(NumberText, DigitCountsRoundUpToTheExactValue) {
    // Past 17 digits the count still rounds; past a double's exact value
    // (at most 767 significant digits) the text is that value whole.
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {0.1, 50, "0.1000000000000000055511151231257827021181583404541"},
        {0.1, 54, "0.100000000000000005551115123125782702118158340454101562"},
        {0.1, 55, "0.1000000000000000055511151231257827021181583404541015625"},
        {0.1, 100000, "0.1000000000000000055511151231257827021181583404541015625"},
        {1e23, 30, "99999999999999991611392"},
        {std::ldexp(1.0, 70), 30, "1180591620717411303424"},
        {-1.0 / 3, 100, "-0.333333333333333314829616256247390992939472198486328125"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatIn(c.value, c.digits), c.text) << c.digits;

    // The longest exact values, told by their length and their ends: the
    // smallest subnormal (751 digits) and the largest (767).
    const std::string smallest = FormatIn(std::numeric_limits<double>::denorm_min(), 1000);
    EXPECT_EQ(smallest.size(), 757u);
    EXPECT_EQ(smallest.substr(0, 20), "4.940656458412465441");
    EXPECT_EQ(smallest.substr(smallest.size() - 14), "447265625e-324");
    EXPECT_EQ(FormatIn(std::numeric_limits<double>::denorm_min(), 751), smallest);
    const double largestSubnormal = std::bit_cast<double>(uint64_t{0x000FFFFFFFFFFFFF});
    const std::string exact = FormatIn(largestSubnormal, 767);
    EXPECT_EQ(exact.size(), 773u);
    EXPECT_EQ(exact.substr(exact.size() - 13), "52734375e-308");
    EXPECT_EQ(FormatIn(largestSubnormal, 800), exact);
    const std::string rounded = FormatIn(largestSubnormal, 766);
    EXPECT_EQ(rounded.size(), 772u);
    EXPECT_EQ(rounded.substr(rounded.size() - 12), "5273438e-308");

    // A count still asks for its buffer: one byte short is refused.
    double value = 0.1;
    std::vector<char> buffer(100000 + 9);
    EXPECT_EQ(g_dfmt(buffer.data(), &value, 100000, buffer.size()), nullptr);
}

TEST(NumberText, SmallBufferRefusedWithoutWriting) {
    for (unsigned long size = 0; size < 10; ++size) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        double value = 1;
        EXPECT_EQ(g_dfmt(buffer, &value, 0, size), nullptr) << size;
        value = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(g_dfmt(buffer, &value, 0, size), nullptr) << size;
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, 'x'));
    }
    // A digit count raises the minimum.
    EXPECT_EQ(Format(1, 5, 14), "<null>");
    EXPECT_EQ(Format(1, 5, 15), "1");
    // A text longer than the buffer is refused whole: "-1.2345678901234568e-300"
    // needs 25 bytes.
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    double value = -1.2345678901234568e-300;
    EXPECT_EQ(g_dfmt(buffer, &value, 0, 24), nullptr);
    EXPECT_EQ(buffer[0], 'x');
    ASSERT_NE(g_dfmt(buffer, &value, 0, 25), nullptr);
    EXPECT_STREQ(buffer, "-1.2345678901234568e-300");
}

TEST(NumberText, LayoutStepRefusesShortBuffers) {
    char buffer[32];
    const char digits[] = "15";
    EXPECT_EQ(g__fmt_D2A(buffer, digits, digits + 2, 22, 0, 7), nullptr); // k + 6 = 8
    char* end = g__fmt_D2A(buffer, digits, digits + 2, 1, 1, 8);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(buffer, "-1.5");
    EXPECT_EQ(g__fmt_D2A(buffer, digits, digits, 1, 0, 32), nullptr); // no digits
}

// std::to_chars's shortest scientific digits and point position.
void ReferenceDigits(double value, std::string* digits, int* n) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
    std::string s(text, r.ptr);
    size_t e = s.find('e');
    digits->clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits->push_back(s[i]);
    while (digits->size() > 1 && digits->back() == '0') digits->pop_back();
    *n = std::stoi(s.substr(e + 1)) + 1;
}

TEST(NumberText, MillionDoublesMatchShortestDigitsAndReadBack) {
    std::mt19937_64 random(20261212);
    auto check = [](double value) {
        char buffer[256];
        char* end = g_dfmt(buffer, &value, 0, sizeof buffer);
        ASSERT_NE(end, nullptr);
        // Reads back exactly (locale-free reader).
        const char* begin = buffer;
        double back = 0;
        auto parsed = std::from_chars(begin, end, back);
        ASSERT_EQ(parsed.ptr, end) << buffer;
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << buffer;
        // Same digits as std::to_chars's shortest form.
        std::string expected;
        int expectedN = 0;
        ReferenceDigits(value, &expected, &expectedN);
        std::string text(buffer, end);
        std::string mantissa = text.substr(0, text.find('e'));
        std::string got;
        for (char c : mantissa)
            if (c >= '0' && c <= '9') got.push_back(c);
        size_t first = got.find_first_not_of('0');
        got = first == std::string::npos ? "" : got.substr(first);
        while (!got.empty() && got.back() == '0') got.pop_back();
        ASSERT_EQ(got, expected) << text;
        // The general path (a buffer too small for the quick ones) agrees.
        char small[40];
        char* smallEnd = g_dfmt(small, &value, 0, sizeof small);
        ASSERT_NE(smallEnd, nullptr);
        ASSERT_EQ(std::string(small, smallEnd), text);
    };
    for (int i = 0; i < 1000000; ++i) {
        double value;
        switch (i % 5) {
            case 0: // any finite bit pattern
                do value = std::bit_cast<double>(random());
                while (!std::isfinite(value) || value == 0);
                break;
            case 1: // subnormals
                value = std::bit_cast<double>((random() & ((uint64_t{1} << 52) - 1)) | 1);
                break;
            case 2: // powers of ten and their neighbours
                value = std::pow(10.0, static_cast<int>(random() % 600) - 300);
                if (random() & 1) value = std::nextafter(value, 0.0);
                break;
            case 3: // integers near 2^53
                value = static_cast<double>((uint64_t{1} << 53) - (random() % 100000));
                break;
            default: // short decimals
                value = static_cast<double>(random() % 1000) / 1000.0 + 1e-3;
                break;
        }
        if (random() & 2) value = -value;
        check(value);
        if (HasFatalFailure()) return;
    }
}

} // namespace
