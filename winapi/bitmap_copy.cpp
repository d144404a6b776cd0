// bitmap_copy.cpp - the copy of bitmap_copy.h, with SSE2 or WebAssembly's SIMD where the compiler
// targets them and a portable version everywhere. All are one template over how a group is tested
// and written.
#include "winapi/bitmap_copy.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// A row on a cache line takes a word of marks for a word of written bits (CopyRowWith).
static_assert(kCopyGroup == kWrittenColumns, "a copy group must be one written bit");

// Four pixels (exactly three little-endian words) a step, the last few bytewise.
void ConvertRowToXrgb(uint32_t* out, const uint8_t* in, int count, uint32_t alpha) {
    int i = 0;
    for (; i + 4 <= count; i += 4, in += 12) {
        uint32_t w0, w1, w2;
        std::memcpy(&w0, in, 4);
        std::memcpy(&w1, in + 4, 4);
        std::memcpy(&w2, in + 8, 4);
        out[i] = (w0 & 0xFFFFFFu) | alpha;
        out[i + 1] = (w0 >> 24 | (w1 & 0xFFFFu) << 8) | alpha;
        out[i + 2] = (w1 >> 16 | (w2 & 0xFFu) << 16) | alpha;
        out[i + 3] = (w2 >> 8) | alpha;
    }
    for (; i < count; ++i, in += 3) {
        out[i] = (uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16) | alpha;
    }
}

namespace {

// =============================================================================================
// Groups, portably: eight bytes at a time for the test, the row conversion for the write
// =============================================================================================

struct PortableGroups {
    // True when the 16 pixels (48 bytes) at p are all zero: black.
    static bool Black(const uint8_t* p) {
        uint64_t bits = 0;
        for (int i = 0; i < 3 * kCopyGroup; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            bits |= word;
        }
        return bits == 0;
    }

    static void Write(uint32_t* out, const uint8_t* in, uint32_t alpha) {
        ConvertRowToXrgb(out, in, kCopyGroup, alpha);
    }
};

// =============================================================================================
// Groups with SSE2: the whole source area is looked at on every frame, so the test for black
// goes 16 bytes at a time, and a group is widened in registers
// =============================================================================================

#if defined(__SSE2__)
__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four pixels whose 12 bytes start the register, as four 32-bit words. Each 64-bit lane takes
// two pixels (6 bytes): the low one stays, the high one moves up by a byte.
__m128i WidenFour(__m128i bytes, __m128i alpha) {
    const __m128i pairs = _mm_unpacklo_epi64(bytes, _mm_srli_si128(bytes, 6));
    const __m128i low = _mm_and_si128(pairs, _mm_set1_epi64x(0xFFFFFF));
    const __m128i high = _mm_and_si128(_mm_slli_epi64(pairs, 8), _mm_set1_epi64x(0xFFFFFF00000000));
    return _mm_or_si128(_mm_or_si128(low, high), alpha);
}

struct Sse2Groups {
    static bool Black(const uint8_t* p) {
        const __m128i bits = _mm_or_si128(_mm_or_si128(Load16(p), Load16(p + 16)), Load16(p + 32));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) == 0xFFFF;
    }

    // `out` is on a cache line. The line is written whole and not read again by us, but by the
    // display server once the image is handed over, so the stores go around the cache: that
    // saves fetching the line (often held by the server) first.
    static void Write(uint32_t* out, const uint8_t* in, uint32_t alpha) {
        const __m128i a = _mm_set1_epi32(static_cast<int>(alpha));
        const __m128i in0 = Load16(in), in1 = Load16(in + 16), in2 = Load16(in + 32);
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_stream_si128(o, WidenFour(in0, a));
        _mm_stream_si128(o + 1, WidenFour(_mm_or_si128(_mm_srli_si128(in0, 12), _mm_slli_si128(in1, 4)), a));
        _mm_stream_si128(o + 2, WidenFour(_mm_or_si128(_mm_srli_si128(in1, 8), _mm_slli_si128(in2, 8)), a));
        _mm_stream_si128(o + 3, WidenFour(_mm_srli_si128(in2, 4), a));
    }
};
using FastGroups = Sse2Groups;
#endif

// =============================================================================================
// Groups with WebAssembly's SIMD: as with SSE2, but each four pixels are placed by one shuffle,
// which the browser makes one byte shuffle of the processor's (SSE2 has none, and its shifts and
// masks, carried over one by one, took twice as long)
// =============================================================================================

#if !defined(__SSE2__) && defined(__wasm_simd128__)
struct WasmGroups {
    static bool Black(const uint8_t* p) {
        const v128_t bits =
            wasm_v128_or(wasm_v128_or(wasm_v128_load(p), wasm_v128_load(p + 16)), wasm_v128_load(p + 32));
        return !wasm_v128_any_true(bits);
    }

    // Four pixels from bytes [at, at + 12) of the 32 in `low` and `high`: blue, green, red to
    // 0x00RRGGBB words, or to bytes red, green, blue; the fourth byte of each is left to `alpha`.
    template <bool kRgba, int at>
    static v128_t Four(v128_t low, v128_t high, v128_t alpha) {
        constexpr int first = kRgba ? 2 : 0, third = kRgba ? 0 : 2;  // the source byte of each
        const v128_t placed =
            wasm_i8x16_shuffle(low, high, at + first, at + 1, at + third, 0, at + 3 + first, at + 4, at + 3 + third, 0,
                               at + 6 + first, at + 7, at + 6 + third, 0, at + 9 + first, at + 10, at + 9 + third, 0);
        return wasm_v128_or(wasm_v128_and(placed, wasm_i32x4_splat(0xFFFFFF)), alpha);
    }

    // Sixteen pixels, in either order.
    template <bool kRgba>
    static void Convert(uint32_t* out, const uint8_t* in, uint32_t alpha) {
        const v128_t a = wasm_i32x4_splat(static_cast<int>(alpha));
        const v128_t in0 = wasm_v128_load(in), in1 = wasm_v128_load(in + 16), in2 = wasm_v128_load(in + 32);
        v128_t* o = reinterpret_cast<v128_t*>(out);
        wasm_v128_store(o, Four<kRgba, 0>(in0, in1, a));
        wasm_v128_store(o + 1, Four<kRgba, 12>(in0, in1, a));
        wasm_v128_store(o + 2, Four<kRgba, 8>(in1, in2, a));
        wasm_v128_store(o + 3, Four<kRgba, 4>(in2, in2, a));
    }

    static void Write(uint32_t* out, const uint8_t* in, uint32_t alpha) { Convert<false>(out, in, alpha); }
};
using FastGroups = WasmGroups;
#endif

// =============================================================================================
// The row copy
// =============================================================================================

// Bits [from, to) of a word, 0 <= from < to <= 64.
uint64_t BitRange(int from, int to) {
    const uint64_t below = to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return below & ~((uint64_t(1) << from) - 1);
}

// Columns outside whole groups are converted as they are; the groups they touch may be lit from
// then on. The tests for a run of 64 groups make a mask first and the groups to write are taken
// from it bit by bit, so the branches follow the lit groups, not every group.
template <class Groups>
CopySpan CopyRowWith(uint32_t* image, const CopyRowBits& bits, const uint8_t* source, int width, int left, int right,
                     uint32_t alpha, ptrdiff_t ahead) {
    uint64_t* const marks = bits.marks;
    uint64_t* const written = bits.written;
    const int phase = static_cast<int>((64 - reinterpret_cast<uintptr_t>(image) % 64) % 64 / 4);
    const int groups = width > phase ? (width - phase) / kCopyGroup : 0;
    uint64_t* const behind = phase == 0 && written != nullptr ? bits.behind : nullptr;
    const auto start = [phase](int group) { return phase + group * kCopyGroup; };
    CopySpan span = {right, left};
    const auto writePart = [&](int from, int to) {
        if (from >= to) return;
        ConvertRowToXrgb(image + from, source + 3 * from, to - from, alpha);
        if (written != nullptr) NoteWrittenColumns(written, from, to);
        if (from < span.first) span.first = from;
        if (to > span.last) span.last = to;
        for (int x : {from, to - 1}) {
            const int group = x < phase ? -1 : (x - phase) / kCopyGroup;
            if (group >= 0 && group < groups) marks[group / 64] |= uint64_t(1) << (group % 64);
        }
    };
    const int firstGroup = left <= phase ? 0 : (left - phase + kCopyGroup - 1) / kCopyGroup;
    const int wholeBefore = right < phase ? 0 : (right - phase) / kCopyGroup;
    const int endGroup = wholeBefore < groups ? wholeBefore : groups;
    if (firstGroup >= endGroup) {
        writePart(left, right);
        return span.first < span.last ? span : CopySpan{left, left};
    }
    writePart(left, start(firstGroup));
    for (int base = firstGroup / 64 * 64; base < endGroup; base += 64) {
        const int from = firstGroup > base ? firstGroup : base;
        const int to = endGroup < base + 64 ? endGroup : base + 64;
        uint64_t lit = 0;
        for (int group = from; group < to; ++group) {
            // Rows are short, so the next rows are asked for while this one is read.
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(source + 3 * start(group)) +
                                                             static_cast<uintptr_t>(ahead)));
            lit |= uint64_t(!Groups::Black(source + 3 * start(group))) << (group - base);
        }
        uint64_t& mark = marks[base / 64];
        const uint64_t range = BitRange(from - base, to - base);
        uint64_t toWrite = lit | (mark & range);
        mark = (mark & ~range) | lit;  // the image's groups now hold the source's
        // A row on a cache line has its groups where the written bits are: one word for 64.
        if (written != nullptr && phase == 0) {
            uint64_t changed = toWrite;
            if (behind != nullptr) {
                const uint64_t passed = behind[base / 64] & range & ~toWrite;
                behind[base / 64] &= ~range;
                if (passed != 0) {
                    changed |= passed;
                    span.first = std::min(span.first, start(base + __builtin_ctzll(passed)));
                    span.last = std::max(span.last, start(base + 63 - __builtin_clzll(passed)) + kCopyGroup);
                }
            }
            written[base / 64] |= changed;
        }
        while (toWrite != 0) {
            const int x = start(base + __builtin_ctzll(toWrite));
            toWrite &= toWrite - 1;
            Groups::Write(image + x, source + 3 * x, alpha);
            if (written != nullptr && phase != 0) NoteWrittenColumns(written, x, x + kCopyGroup);
            if (x < span.first) span.first = x;
            if (x + kCopyGroup > span.last) span.last = x + kCopyGroup;
        }
    }
    writePart(start(endGroup), right);
    return span.first < span.last ? span : CopySpan{left, left};
}

}  // namespace

// The page converts whole areas with it (a canvas keeps no marks to skip by), so there it goes a
// group at a time where it can.
void ConvertRowToRgba(uint32_t* out, const uint8_t* in, int count, uint32_t alpha) {
    int i = 0;
#if !defined(__SSE2__) && defined(__wasm_simd128__)
    for (; i + kCopyGroup <= count; i += kCopyGroup) WasmGroups::Convert<true>(out + i, in + 3 * i, alpha);
#endif
    for (; i < count; ++i) {
        const uint8_t* pixel = in + 3 * i;
        out[i] = (uint32_t(pixel[2]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[0]) << 16) | alpha;
    }
}

// Each copy starts on a 64-byte line, so that its loops fall the same way against the
// processor's fetch blocks in every build, whatever else the linker places before it
// (docs/performance.md, "Tried and left out", says what it cost otherwise).
#define PAVO_COPY_ENTRY __attribute__((aligned(64)))

PAVO_COPY_ENTRY
CopySpan CopyRowPortable(uint32_t* imageRow, const CopyRowBits& bits, const uint8_t* sourceRow, int width, int left,
                         int right, uint32_t alpha, ptrdiff_t ahead) {
    return CopyRowWith<PortableGroups>(imageRow, bits, sourceRow, width, left, right, alpha, ahead);
}

#if defined(__SSE2__) || defined(__wasm_simd128__)
PAVO_COPY_ENTRY
CopySpan CopyRow(uint32_t* imageRow, const CopyRowBits& bits, const uint8_t* sourceRow, int width, int left, int right,
                 uint32_t alpha, ptrdiff_t ahead) {
    return CopyRowWith<FastGroups>(imageRow, bits, sourceRow, width, left, right, alpha, ahead);
}
#else
PAVO_COPY_ENTRY
CopySpan CopyRow(uint32_t* imageRow, const CopyRowBits& bits, const uint8_t* sourceRow, int width, int left, int right,
                 uint32_t alpha, ptrdiff_t ahead) {
    return CopyRowPortable(imageRow, bits, sourceRow, width, left, right, alpha, ahead);
}
#endif

#if defined(__SSE2__)
void FinishRowCopies() { _mm_sfence(); }
#else
void FinishRowCopies() {}
#endif
