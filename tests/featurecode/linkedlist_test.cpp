/*
 * Exercises an intrusive doubly linked list by linking, detaching and indexing heap items. Order
 * reads the chain from both ends, so each order check also covers the back links. Items leave a
 * list by Pop, Shift, deletion or being added to another list, and the expected strings and counts
 * follow each such step.
 */
#include <gtest/gtest.h>

#include "featurecode/linkedlist.h"

namespace vf {
namespace {

struct TItem : TLinkedListItem {
  explicit TItem(int aValue) : fValue(aValue) {}
  int fValue;
};

std::string Order(TLinkedList<TItem>& aList) {
  std::string out;
  for (TItem* i = aList.First(); i; i = static_cast<TItem*>(i->Next())) out += std::to_string(i->fValue);
  std::string back;
  for (TItem* i = aList.Last(); i; i = static_cast<TItem*>(i->Prev())) back.insert(0, std::to_string(i->fValue));
  EXPECT_EQ(out, back) << "links disagree";
  return out;
}

TEST(LinkedList, LinkingAndDetaching) {
  TLinkedList<TItem> list;
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Shift(), nullptr);
  auto* two = new TItem(2);
  list.AddAfter(nullptr, two);  // empty list: at the head
  list.Add(new TItem(3));
  list.Insert(new TItem(1));
  // A null anchor means the head on a filled list too: 1 2 3 becomes 0 1 2 3.
  list.AddAfter(nullptr, new TItem(0));
  list.AddAfter(list.Last(), new TItem(4));
  list.AddAfter(two, new TItem(5));
  EXPECT_EQ(Order(list), "012534");
  EXPECT_EQ(list.Count(), 6);
  // In 0 1 2 5 3 4 index 3 holds the 5.
  delete list.Items(3);  // freeing an item detaches it
  EXPECT_EQ(Order(list), "01234");
  EXPECT_EQ(list.Count(), 5);
  std::unique_ptr<TItem> tail(list.Pop());
  std::unique_ptr<TItem> head(list.Shift());
  EXPECT_EQ(tail->fValue, 4);
  EXPECT_EQ(head->fValue, 0);
  EXPECT_EQ(tail->Parent(), nullptr);
  EXPECT_EQ(Order(list), "123");
  TLinkedList<TItem> other;
  other.Add(list.Items(1));  // moving between lists detaches from the first
  EXPECT_EQ(Order(list), "13");
  EXPECT_EQ(Order(other), "2");
}

TEST(LinkedList, IndexedAccessFollowsTheCursor) {
  TLinkedList<TItem> list;
  for (int i = 0; i < 5; ++i) list.Add(new TItem(i));
  for (int i : {0, 4, 2, 3, 1, 1, 4}) EXPECT_EQ(list.Items(i)->fValue, i);
  delete list.Shift();  // a chain change invalidates the cursor
  EXPECT_EQ(list.Items(0)->fValue, 1);
  // Four items remain after the Shift, so 4 is the first index past the end.
  for (int bad : {-1, 4}) {
    try {
      list.Items(bad);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "GetItem: List index out of bounds \"" + std::to_string(bad) + "\"");
    }
  }
}

}  // namespace
}  // namespace vf
