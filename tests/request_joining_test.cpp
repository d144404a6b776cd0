// The areas of one present joined into requests: neighbours in the same rows across a gap that
// costs less than a request, and nothing else.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "winapi/display/x11/request_joining.h"

// For the comparisons and their messages; the layer itself never compares rectangles whole.
bool operator==(const DisplayRect& a, const DisplayRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const DisplayRect& r, std::ostream* out) {
    *out << "[" << r.left << ", " << r.right << ") x [" << r.top << ", " << r.bottom << ")";
}

namespace {

using Areas = std::vector<DisplayRect>;

Areas Joined(const Areas& areas) {
    Areas out(areas.size());
    out.resize(static_cast<size_t>(JoinForRequests(areas.data(), static_cast<int>(areas.size()), out.data())));
    return out;
}

TEST(RequestJoining, JoinsNeighboursInTheSameRowsAcrossACheapGapOnly) {
    const struct {
        const char* name;
        Areas areas;
        Areas requests;
    } cases[] = {
        {"none", {}, {}},
        {"one", {{4, 2, 9, 7}}, {{4, 2, 9, 7}}},
        {"touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        // Ten rows: a gap of 250 columns costs 2,500 pixels, as much as a request.
        {"a gap as dear as a request", {{0, 0, 10, 10}, {260, 0, 300, 10}}, {{0, 0, 300, 10}}},
        {"a gap dearer than a request", {{0, 0, 10, 10}, {261, 0, 300, 10}}, {{0, 0, 10, 10}, {261, 0, 300, 10}}},
        {"a hundred rows", {{0, 0, 1, 100}, {26, 0, 30, 100}}, {{0, 0, 30, 100}}},
        {"a hundred rows, one column more", {{0, 0, 1, 100}, {27, 0, 30, 100}}, {{0, 0, 1, 100}, {27, 0, 30, 100}}},
        {"other rows", {{0, 0, 10, 10}, {10, 1, 20, 11}}, {{0, 0, 10, 10}, {10, 1, 20, 11}}},
        {"fewer rows", {{0, 0, 10, 10}, {10, 0, 20, 9}}, {{0, 0, 10, 10}, {10, 0, 20, 9}}},
        {"overlapping", {{0, 0, 10, 10}, {5, 0, 20, 10}}, {{0, 0, 10, 10}, {5, 0, 20, 10}}},
        {"a row of three", {{0, 5, 4, 6}, {100, 5, 110, 6}, {2000, 5, 2010, 6}}, {{0, 5, 2010, 6}}},
        {"a chain broken in the middle",
         {{0, 0, 4, 8}, {10, 0, 20, 8}, {20, 8, 30, 16}, {40, 8, 50, 16}},
         {{0, 0, 20, 8}, {20, 8, 50, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Joined(c.areas), c.requests);
    }
}

}  // namespace
