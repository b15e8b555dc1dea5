// The slot table behind image, font, model, sound and file handles.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/handle_table.h"

namespace {

using kit::HandleTable;

TEST(HandleTable, KeptHandleFailsOnceItsSlotIsReused) {
  // Kinds 0, 1 and 127 each run the same checks, so the kind carried in a handle must not change
  // how slots are reused.
  for (int kind : {0, 1, 127}) {
    SCOPED_TRACE(kind);
    HandleTable<int> table(kind);
    const int first = table.Add(std::make_unique<int>(1));
    const int second = table.Add(std::make_unique<int>(2));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(table.Remove(first));
    EXPECT_FALSE(table.Remove(first));
    const int reused = table.Add(std::make_unique<int>(3));  // takes the freed slot
    // The freed slot comes back under a new handle, so the stale one no longer resolves.
    EXPECT_NE(reused, first);
    EXPECT_EQ(table.Get(first), nullptr);
    ASSERT_NE(table.Get(reused), nullptr);
    EXPECT_EQ(*table.Get(reused), 3);
    EXPECT_EQ(*table.Get(second), 2);
    // Every reuse of one slot gets a handle unlike the last: the generation
    // wraps only after its whole range.
    std::set<int> seen;
    int h = reused;
    // 255 remove-and-add cycles on one slot must each produce a handle not seen before.
    for (int i = 0; i < 255; ++i) {
      EXPECT_TRUE(seen.insert(h).second) << i;
      table.Remove(h);
      h = table.Add(std::make_unique<int>(i));
      EXPECT_GT(h, 0);
    }
  }
}

TEST(HandleTable, ForeignAndMalformedHandlesResolveToNothing) {
  // plain is built with the default kind, and no table may resolve another table's handle.
  HandleTable<int> images(1), fonts(2), plain;
  const int image = images.Add(std::make_unique<int>(7));
  const int font = fonts.Add(std::make_unique<int>(8));
  const int file = plain.Add(std::make_unique<int>(9));
  EXPECT_EQ(fonts.Get(image), nullptr);
  EXPECT_EQ(images.Get(font), nullptr);
  EXPECT_EQ(plain.Get(image), nullptr);
  EXPECT_EQ(images.Get(file), nullptr);
  // Zero, negatives, the largest int, the image handle with its low 16 bits cleared and the image
  // handle plus one must all fail in both Get and Take.
  for (int bad : {0, -1, -2, 0x7FFFFFFF, image & ~0xFFFF, image + 1}) {
    EXPECT_EQ(images.Get(bad), nullptr) << bad;
    EXPECT_EQ(images.Take(bad), nullptr) << bad;
  }
  EXPECT_EQ(*images.Get(image), 7);
}

TEST(HandleTable, ClearReleasesEverythingAndOldHandlesStayDead) {
  struct Counted {
    explicit Counted(int* live) : live(live) { ++*live; }
    ~Counted() { --*live; }
    int* live;
  };
  int live = 0;
  HandleTable<Counted> table(3);
  std::vector<int> handles;
  for (int i = 0; i < 4; ++i) handles.push_back(table.Add(std::make_unique<Counted>(&live)));
  // Take hands ownership to the caller and empties the slot, so ForEach visits only the other
  // three.
  std::unique_ptr<Counted> taken = table.Take(handles[1]);
  EXPECT_EQ(live, 4);  // taken, not destroyed
  taken.reset();
  int visited = 0;
  table.ForEach([&](Counted&) { ++visited; });
  EXPECT_EQ(visited, 3);
  // Clear destroys every remaining object, and an Add afterwards must not bring back any old
  // handle.
  table.Clear();
  EXPECT_EQ(live, 0);
  const int fresh = table.Add(std::make_unique<Counted>(&live));
  for (int h : handles) EXPECT_EQ(table.Get(h), nullptr);
  EXPECT_NE(table.Get(fresh), nullptr);
}

TEST(HandleTable, RefusesPastTheLastSlot) {
  HandleTable<char> table(5);
  int last = 0;
  // Exactly 0xFFFF (65535) adds succeed; the next one returns -1 until a slot is freed.
  for (int i = 0; i < 0xFFFF; ++i) {
    last = table.Add(std::make_unique<char>('x'));
    ASSERT_GT(last, 0) << i;
  }
  EXPECT_EQ(table.Add(std::make_unique<char>('y')), -1);
  ASSERT_TRUE(table.Remove(last));
  EXPECT_GT(table.Add(std::make_unique<char>('z')), 0);
}

}  // namespace
