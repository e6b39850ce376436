/*
 * Checks SortList on key and tag pairs. The comparisons look at the key alone, so the tags, joined
 * by Tags after a sort, show where items with equal keys ended up.
 */
#include "tocklet/platform/list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tocklet {
namespace {

using Item = std::pair<int, char>;  // key, tag

int CompareKeys(const Item& a, const Item& b) {
    return a.first < b.first ? -1 : a.first > b.first;
}
// Never says "equal": like an ordering that answers 1 when a is at least b.
int AtLeast(const Item& a, const Item& b) {
    return a.first >= b.first ? 1 : -1;
}

std::string Tags(const std::vector<Item>& items) {
    std::string s;
    for (const auto& i : items)
        s += i.second;
    return s;
}

TEST(SortListTest, SortsAscendingAndDescendingKeepingEqualItemsInOrder) {
    std::vector<Item> v = {{3, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {3, 'e'}, {0, 'f'}, {2, 'g'}};
    auto up = v;
    SortList(up, CompareKeys, true);
    EXPECT_EQ(Tags(up), "fbdcgae");
    auto down = v;
    SortList(down, CompareKeys, false);
    // Not the ascending result reversed, which would be "eagcdbf": a stays before e, c before g
    // and b before d, as in the input.
    EXPECT_EQ(Tags(down), "aecgbdf");
}

TEST(SortListTest, AComparisonThatNeverAnswersEqualPutsTheLaterEqualItemFirst) {
    std::vector<Item> v = {{5, 'a'}, {5, 'b'}};
    // AtLeast answers 1 for two fives in either argument order, so the tie is settled by how
    // SortList uses the answer.
    SortList(v, AtLeast, true);
    EXPECT_EQ(Tags(v), "ba");
}

TEST(SortListTest, EmptyAndSingleListsAreLeftAlone) {
    std::vector<Item> none;
    SortList(none, CompareKeys, true);
    EXPECT_TRUE(none.empty());
    std::vector<Item> one = {{1, 'x'}};
    SortList(one, CompareKeys, false);
    EXPECT_EQ(Tags(one), "x");
}

}  // namespace
}  // namespace tocklet
