// The bitmap copy on its own, in both its forms (SSE2 and portable): whatever the image row's
// alignment, width, columns and the history of what was copied before, the row must end exactly
// as a plain conversion leaves it, the marks must never call a lit group black, and the span it
// returns and the written bits it sets must hold every pixel that changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "winapi/bitmap_copy.h"
#include "tests/support/pixels.h"

namespace {

using CopyFn = CopySpan (*)(uint32_t*, const CopyRowBits&, const uint8_t*, int, int, int, uint32_t, ptrdiff_t);

struct Form {
    const char* name;
    CopyFn copy;
};

const Form kForms[] = {
    {"CopyRow", CopyRow},
    {"CopyRowPortable", CopyRowPortable},
};

// One image row starting `offset` pixels past a cache line, with guard words around it, and its
// marks. The copy's groups start at the row's first cache line, `phase` pixels in.
struct Row {
    int width = 0;
    int offset = 0;
    int phase = 0;
    std::vector<uint32_t> storage;
    uint32_t* image = nullptr;
    std::vector<uint64_t> marks;

    Row(int w, int o) : width(w), offset(o), phase((16 - o) % 16), storage(size_t(w) + 64, 0xDEADBEEFu) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(storage.data());
        const uintptr_t aligned = (base + 4 + 63) / 64 * 64;  // a guard word at least before
        image = reinterpret_cast<uint32_t*>(aligned) + offset;
        marks.assign(static_cast<size_t>(WrittenWords(w)), ~uint64_t(0));  // a new image
    }
};

uint32_t Next(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

TEST(BitmapCopy, ConvertRowToXrgbTakesEveryPixelAndCountExactly) {
    for (int count : {0, 1, 3, 4, 5, 8, 13}) {
        std::vector<uint8_t> in(size_t(3 * count) + 3, 0xAB);  // a byte past the row that must stay out
        for (size_t i = 0; i < size_t(3 * count); ++i) in[i] = uint8_t(i * 29 + 1);
        std::vector<uint32_t> out(size_t(count) + 1, 0x12345678u);
        ConvertRowToXrgb(out.data(), in.data(), count, 0xFF000000u);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(out[size_t(i)], XrgbOf(&in[size_t(3 * i)]) | 0xFF000000u) << count << " " << i;
        EXPECT_EQ(out[size_t(count)], 0x12345678u) << "wrote past " << count << " pixels";
    }
}

TEST(BitmapCopy, RepeatedCopiesStayExactInEveryFormAlignmentAndWidth) {
    for (const Form& form : kForms) {
        for (int width : {1, 15, 16, 17, 47, 100, 1100, 2069}) {
            for (int offset : {0, 1, 5, 15}) {
                SCOPED_TRACE(testing::Message() << form.name << " width " << width << " offset " << offset);
                Row row(width, offset);
                const int phase = row.phase;
                std::vector<uint32_t> expected(row.image, row.image + width);
                std::vector<uint8_t> source(size_t(3 * width) + 64);
                uint32_t seed = uint32_t(width * 31 + offset);
                for (int round = 0; round < 60; ++round) {
                    std::fill(source.begin(), source.end(), 0);
                    if (round % 7 == 3) {
                        for (uint8_t& byte : source) byte = uint8_t(Next(seed) >> 24);
                    } else if (round % 7 != 5) {  // round 5 of 7: all black
                        for (int i = 0; i < 6; ++i)
                            source[3 * (Next(seed) % width) + Next(seed) % 3] = uint8_t(Next(seed) | 1);
                    }
                    int left = 0, right = width;
                    if (round % 3 == 1) left = int(Next(seed) % width);
                    if (round % 3 == 2) {
                        left = int(Next(seed) % width);
                        right = left + 1 + int(Next(seed) % (width - left));
                    }
                    const std::vector<uint32_t> before(row.image, row.image + width);
                    // Every other round without written bits, as on a display that needs none.
                    std::vector<uint64_t> written(size_t(WrittenWords(width)), 0);
                    const bool noting = round % 2 == 0;
                    const CopySpan span = form.copy(row.image, {row.marks.data(), noting ? written.data() : nullptr},
                                                    source.data(), width, left, right, 0, 0);
                    FinishRowCopies();
                    for (int x = left; x < right; ++x) expected[size_t(x)] = XrgbOf(&source[size_t(3 * x)]);
                    for (int x = 0; x < width; ++x) {
                        ASSERT_EQ(row.image[x], expected[size_t(x)]) << "round " << round << " column " << x;
                        const bool noted =
                            (written[size_t(x / kWrittenColumns / 64)] >> (x / kWrittenColumns % 64) & 1) != 0;
                        if (row.image[x] != before[size_t(x)]) {
                            ASSERT_TRUE(x >= span.first && x < span.last)
                                << "round " << round << ": column " << x << " changed outside the span";
                            ASSERT_TRUE(noted || !noting)
                                << "round " << round << ": column " << x << " changed unnoted";
                        }
                        // Only the 16 columns around what the copy was given may be noted.
                        if (noted) {
                            ASSERT_TRUE(x / kWrittenColumns >= left / kWrittenColumns &&
                                        x / kWrittenColumns <= (right - 1) / kWrittenColumns)
                                << "round " << round << ": column " << x << " noted outside the copy";
                        }
                    }
                    ASSERT_LE(left, span.first);
                    ASSERT_LE(span.last, right);
                    // A clear mark promises a black group.
                    const int groups = width > phase ? (width - phase) / kCopyGroup : 0;
                    for (int g = 0; g < groups; ++g) {
                        if ((row.marks[size_t(g / 64)] >> (g % 64) & 1) != 0) continue;
                        for (int x = phase + g * kCopyGroup; x < phase + (g + 1) * kCopyGroup; ++x) {
                            ASSERT_EQ(row.image[x], 0u) << "round " << round << ": group " << g << " marked black";
                        }
                    }
                }
                EXPECT_EQ(row.storage.front(), 0xDEADBEEFu) << "wrote before the row";
                EXPECT_EQ(row.storage.back(), 0xDEADBEEFu) << "wrote after the row";
            }
        }
    }
}

// The alpha bits reach every written pixel, in both forms, through the group writes as well as
// the ragged ends.
TEST(BitmapCopy, EveryWrittenPixelCarriesTheAlphaBits) {
    for (const Form& form : kForms) {
        Row row(70, 3);
        std::vector<uint8_t> source(3 * 70, 0x40);
        for (size_t i = 0; i < source.size(); i += 3) source[i] = 0x41;  // blue, to tell the channels apart
        form.copy(row.image, {row.marks.data()}, source.data(), 70, 0, 70, 0xFF000000u, 0);
        FinishRowCopies();
        for (int x = 0; x < 70; ++x) {
            ASSERT_EQ(row.image[x], 0xFF404041u) << form.name << " " << x;
        }
    }
}

// A source black where the image is already marked black is not written at all: the copy of an
// unchanged black area costs no writes, and reports no span.
TEST(BitmapCopy, BlackOverKnownBlackWritesNothing) {
    for (const Form& form : kForms) {
        Row row(256, 0);
        std::vector<uint8_t> black(3 * 256, 0);
        form.copy(row.image, {row.marks.data()}, black.data(), 256, 0, 256, 0, 0);  // learns it is black
        for (int x = 0; x < 256; ++x) row.image[x] = 0x00C0FFEEu;                   // what a second copy must not touch
        std::vector<uint64_t> written(size_t(WrittenWords(256)), 0);
        const CopySpan span = form.copy(row.image, {row.marks.data(), written.data()}, black.data(), 256, 0, 256, 0, 0);
        EXPECT_EQ(span.first, span.last) << form.name;
        EXPECT_EQ(written, std::vector<uint64_t>(written.size(), 0)) << form.name << " noted what it did not write";
        EXPECT_EQ(row.image[100], 0x00C0FFEEu) << form.name;
    }
}

}  // namespace
