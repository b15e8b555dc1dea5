#include "frame/task.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A moving object whose life and behaviour the test scripts.
class Probe : public Character {
 public:
  Probe(float x0, float y0, std::vector<int>* log, int id, int lifetime)
      : Character(x0, y0), log_(log), id_(id), lifetime_(lifetime) {}
  ~Probe() override {
    if (log_) log_->push_back(-id_);
  }
  void Act() override {
    if (log_) log_->push_back(id_);
    if (spawnOnAct && pool) {
      spawnOnAct = false;
      new (pool) Probe(0.0f, 0.0f, log_, id_ + 100, 1);
    }
    if (victim) {
      delete victim;
      victim = nullptr;
    }
  }
  bool IsAlive() override { return age < lifetime_; }
  void Draw() override {}
  bool spawnOnAct = false;
  Task* victim = nullptr;  // deleted by the next Act

 private:
  std::vector<int>* log_;
  int id_;
  int lifetime_;
};

class Plain : public Task {
 public:
  Plain() = default;
  double payload[4] = {};
};
static_assert(FitsNode<Plain, sizeof(Plain)>);
static_assert(!FitsNode<Plain, sizeof(Plain) - 1>);

// Holds the object made in its constructor arguments.
class Holder : public Task {
 public:
  explicit Holder(Task* inner) : inner(inner) {}
  Task* inner;
};

// An object with an id, for walks that delete and create on the way.
class Tagged : public Task {
 public:
  explicit Tagged(int id) : id(id) {}
  int id;
};

std::vector<int> Ids(TaskPool& pool) {
  std::vector<int> ids;
  for (Tagged* t : LiveTasks<Tagged>(pool)) ids.push_back(t->id);
  return ids;
}

TEST(TaskPool, HoldsOneFewerThanItsCapacity) {
  for (int capacity : {1, 2, 3, 10}) {
    SCOPED_TRACE(capacity);
    TaskPool pool(sizeof(Plain), capacity);
    int made = 0;
    while (new (pool) Plain() != nullptr) ++made;
    EXPECT_EQ(made, capacity - 1);
    EXPECT_EQ(pool.LiveCount(), capacity - 1);
    EXPECT_EQ(pool.FreeCount(), 1);
  }
}

TEST(TaskPool, FreeAndLiveAlwaysAddUpToCapacity) {
  TaskPool pool(sizeof(Plain), 33);
  std::vector<Plain*> live;
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    if (!live.empty() && random() % 3 == 0) {
      const std::size_t i = random() % live.size();
      delete live[i];
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (Plain* p = new (pool) Plain()) {
      live.push_back(p);
    } else {
      EXPECT_EQ(live.size(), 32u);
    }
    ASSERT_EQ(pool.FreeCount() + pool.LiveCount(), 33);
    ASSERT_EQ(pool.LiveCount(), static_cast<int>(live.size()));
  }
  // The live list holds exactly the live objects, oldest first.
  int listed = 0;
  for (Task* t = pool.First(); t; t = pool.Next(t)) ++listed;
  EXPECT_EQ(listed, static_cast<int>(live.size()));
}

TEST(TaskPool, ObjectsLiveInsideThePoolAndJoinAtTheTail) {
  TaskPool pool(sizeof(Plain), 4);
  Plain* a = new (pool) Plain();
  Plain* b = new (pool) Plain();
  Plain* c = new (pool) Plain();
  EXPECT_EQ(a->pool, &pool);
  EXPECT_EQ(pool.First(), a);
  EXPECT_EQ(pool.Next(a), b);
  EXPECT_EQ(pool.Last(), c);
  delete b;
  EXPECT_EQ(pool.Next(a), c);
  // The freed node is handed out again.
  Plain* d = new (pool) Plain();
  EXPECT_EQ(d, b);
  EXPECT_EQ(pool.Last(), d);
}

TEST(TaskPool, HandleOfADeletedObjectResolvesToNothing) {
  TaskPool pool(sizeof(Plain), 3);
  Plain* a = new (pool) Plain();
  const TaskHandle handle = pool.HandleOf(a);
  EXPECT_NE(handle, kNoTask);
  EXPECT_EQ(pool.Resolve(handle), a);
  delete a;
  EXPECT_EQ(pool.Resolve(handle), nullptr);
  // Its node, reused by another object, does not answer to the old handle.
  Plain* b = new (pool) Plain();
  EXPECT_EQ(static_cast<Task*>(b), static_cast<Task*>(a));
  EXPECT_EQ(pool.Resolve(handle), nullptr);
  EXPECT_EQ(pool.Resolve(pool.HandleOf(b)), b);
  EXPECT_EQ(pool.Resolve(kNoTask), nullptr);
  EXPECT_EQ(pool.Resolve(0xFFFFFFFFu), nullptr);
  TaskPool other(sizeof(Plain), 3);
  EXPECT_EQ(other.HandleOf(b), kNoTask);
}

TEST(TaskPool, TaskHandlesThroughTheObject) {
  TaskPool pool(sizeof(Tagged), 4);
  Tagged* a = new (pool) Tagged(7);
  const TaskHandle handle = HandleOf(a);
  EXPECT_EQ(handle, pool.HandleOf(a));
  EXPECT_EQ(ResolveTask<Tagged>(&pool, handle), a);
  EXPECT_EQ(HandleOf(nullptr), kNoTask);
  EXPECT_EQ(ResolveTask<Tagged>(nullptr, handle), nullptr);
  delete a;
  EXPECT_EQ(ResolveTask<Tagged>(&pool, handle), nullptr);
}

TEST(TaskPool, TaskRefFollowsItsObjectUntilItIsGone) {
  TaskPool first(sizeof(Tagged), 3);
  TaskPool second(sizeof(Tagged), 3);
  Tagged* a = new (first) Tagged(1);
  Tagged* b = new (second) Tagged(2);
  const TaskRef toA = TaskRef::To(a);
  const TaskRef toB = TaskRef::To(b);
  // Each reference keeps its own pool.
  EXPECT_EQ(toA.Get<Tagged>(), a);
  EXPECT_EQ(toB.Get<Tagged>(), b);
  EXPECT_EQ(TaskRef::To(nullptr).Get<Tagged>(), nullptr);
  EXPECT_EQ(TaskRef{}.Get<Tagged>(), nullptr);
  delete a;
  EXPECT_EQ(toA.Get<Tagged>(), nullptr);
  // The node, taken by a new object, does not answer to the old reference.
  Tagged* c = new (first) Tagged(3);
  ASSERT_EQ(static_cast<Task*>(c), static_cast<Task*>(a));
  EXPECT_EQ(toA.Get<Tagged>(), nullptr);
  EXPECT_EQ(TaskRef::To(c).Get<Tagged>(), c);
  EXPECT_EQ(toB.Get<Tagged>(), b);
}

TEST(TaskPool, ObjectsMadeInsideAnotherObjectsConstructorArguments) {
  TaskPool outer(sizeof(Holder), 4);
  TaskPool inner(sizeof(Tagged), 4);
  Holder* h = new (outer) Holder(new (inner) Tagged(1));
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->inner, nullptr);
  EXPECT_EQ(h->pool, &outer);
  EXPECT_EQ(h->inner->pool, &inner);
  EXPECT_EQ(outer.First(), h);
  EXPECT_EQ(inner.First(), h->inner);

  // Three deep in one pool: the innermost is constructed, and so listed, first.
  TaskPool same(sizeof(Holder), 8);
  Holder* top = new (same) Holder(new (same) Holder(new (same) Holder(nullptr)));
  ASSERT_NE(top, nullptr);
  Task* middle = top->inner;
  Task* bottom = static_cast<Holder*>(middle)->inner;
  EXPECT_EQ(same.First(), bottom);
  EXPECT_EQ(same.Next(bottom), middle);
  EXPECT_EQ(same.Last(), top);
  for (Task* t : {static_cast<Task*>(top), middle, bottom}) EXPECT_EQ(t->pool, &same);

  // A full inner pool gives the outer object a null; a full outer pool makes
  // nothing, and its arguments are not evaluated.
  while (new (inner) Tagged(0)) {}
  Holder* empty = new (outer) Holder(new (inner) Tagged(2));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->inner, nullptr);
  while (new (outer) Holder(nullptr)) {}
  bool evaluated = false;
  EXPECT_EQ(new (outer) Holder((evaluated = true, nullptr)), nullptr);
  EXPECT_FALSE(evaluated);
}

TEST(LiveTasks, WalksInListOrderAndAllowsDeletingTheCurrentObject) {
  TaskPool pool(sizeof(Tagged), 10);
  for (int i = 1; i <= 6; ++i) new (pool) Tagged(i);
  std::vector<int> seen;
  for (Tagged* t : LiveTasks<Tagged>(pool)) {
    seen.push_back(t->id);
    if (t->id % 2 == 0) delete t;
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Ids(pool), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(pool.LiveCount(), 3);
  int walked = 0;
  for (Tagged* t : LiveTasks<Tagged>(static_cast<TaskPool*>(nullptr))) walked += t->id;
  EXPECT_EQ(walked, 0);
}

TEST(LiveTasks, ObjectsAppendedDuringTheWalkAreVisited) {
  struct Case {
    const char* name;
    bool deleteCurrent;  // the object that spawns is deleted right after
  };
  for (const Case& c : {Case{"spawner stays", false}, Case{"spawner deleted", true}}) {
    SCOPED_TRACE(c.name);
    TaskPool pool(sizeof(Tagged), 10);
    new (pool) Tagged(1);
    new (pool) Tagged(2);
    std::vector<int> seen;
    // The newest object (the tail) spawns too, so the walk must see past the
    // end it had reached.
    for (Tagged* t : LiveTasks<Tagged>(pool)) {
      seen.push_back(t->id);
      if (t->id < 10) new (pool) Tagged(t->id * 10);
      if (c.deleteCurrent && t->id < 10) delete t;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 10, 20}));
    EXPECT_EQ(Ids(pool), c.deleteCurrent ? (std::vector<int>{10, 20}) : (std::vector<int>{1, 2, 10, 20}));
  }
}

TEST(LiveTasks, DeletingOtherObjectsOnTheWayIsSafe) {
  TaskPool pool(sizeof(Tagged), 10);
  for (int i = 1; i <= 5; ++i) new (pool) Tagged(i);
  std::vector<int> seen;
  for (Tagged* t : LiveTasks<Tagged>(pool)) {
    seen.push_back(t->id);
    // 1 takes its successor with it; 3 removes the newest object.
    if (t->id == 1) delete pool.Next(t);
    if (t->id == 3) delete pool.Last();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Ids(pool), (std::vector<int>{1, 3, 4}));
}

TEST(LiveTasks, NestedWalksOverOnePoolKeepTheirPlaces) {
  // As a collision pass might: for each object, walk the rest and delete a
  // partner found there.
  TaskPool pool(sizeof(Tagged), 10);
  for (int i = 1; i <= 6; ++i) new (pool) Tagged(i);
  std::vector<int> pairs;
  for (Tagged* a : LiveTasks<Tagged>(pool)) {
    for (Tagged* b : LiveTasks<Tagged>(pool)) {
      if (b->id == a->id + 1) {
        pairs.push_back(a->id * 10 + b->id);
        delete b;
        break;
      }
    }
  }
  EXPECT_EQ(pairs, (std::vector<int>{12, 34, 56}));
  EXPECT_EQ(Ids(pool), (std::vector<int>{1, 3, 5}));
}

TEST(UpdateTasks, ActsThenMovesEachInListOrderAndDeletesTheDead) {
  std::vector<int> log;
  TaskPool pool(sizeof(Probe), 8);
  auto* first = new (pool) Probe(10.0f, 20.0f, &log, 1, 2);
  first->vx = 1.5f;
  first->vy = -2.0f;
  new (pool) Probe(0.0f, 0.0f, &log, 2, 1);
  UpdateTasks(&pool);
  // 2 dies in its first Update: its destructor runs right after its Act.
  EXPECT_EQ(log, (std::vector<int>{1, 2, -2}));
  EXPECT_FLOAT_EQ(first->x, 11.5f);
  EXPECT_FLOAT_EQ(first->y, 18.0f);
  EXPECT_EQ(first->age, 1);
  EXPECT_EQ(pool.LiveCount(), 1);
}

TEST(UpdateTasks, EmptiesAListWhoseEveryTaskDiesInOnePass) {
  TaskPool pool(sizeof(Probe), 6);
  for (int i = 0; i < 5; ++i) ASSERT_NE(new (pool) Probe(0.0f, 0.0f, nullptr, i, 1), nullptr);
  UpdateTasks(&pool);
  EXPECT_EQ(pool.LiveCount(), 0);
  EXPECT_EQ(pool.First(), nullptr);
}

TEST(UpdateTasks, ObjectMadeDuringThePassIsUpdatedInTheSamePass) {
  std::vector<int> log;
  TaskPool pool(sizeof(Probe), 8);
  auto* spawner = new (pool) Probe(0.0f, 0.0f, &log, 1, 5);
  spawner->spawnOnAct = true;
  UpdateTasks(&pool);
  // 101 is made by 1's Act, updated after it, and dies in its first Update.
  EXPECT_EQ(log, (std::vector<int>{1, 101, -101}));
}

TEST(UpdateTasks, AnActThatDeletesTheNextObjectMovesThePassPastIt) {
  std::vector<int> log;
  TaskPool pool(sizeof(Probe), 8);
  auto* first = new (pool) Probe(0.0f, 0.0f, &log, 1, 5);
  auto* second = new (pool) Probe(0.0f, 0.0f, &log, 2, 5);
  new (pool) Probe(0.0f, 0.0f, &log, 3, 5);
  first->victim = second;
  UpdateTasks(&pool);
  EXPECT_EQ(log, (std::vector<int>{1, -2, 3}));
}

TEST(DeleteAllTasks, DeletesInListOrder) {
  std::vector<int> log;
  TaskPool pool(sizeof(Probe), 8);
  for (int i = 1; i <= 4; ++i) new (pool) Probe(0.0f, 0.0f, &log, i, 9);
  DeleteAllTasks(&pool);
  EXPECT_EQ(log, (std::vector<int>{-1, -2, -3, -4}));
  EXPECT_EQ(pool.FreeCount(), 8);
}

TEST(TaskPool, DestroyingThePoolDestroysWhatIsStillLive) {
  std::vector<int> log;
  {
    TaskPool pool(sizeof(Probe), 4);
    new (pool) Probe(0.0f, 0.0f, &log, 1, 9);
    new (pool) Probe(0.0f, 0.0f, &log, 2, 9);
  }
  EXPECT_EQ(log, (std::vector<int>{-1, -2}));
}

TEST(Character, IsInField) {
  struct Case {
    float x, y, vx, vy;
    bool inField;
  };
  const Case cases[] = {
      {-60.0f, 100.0f, 1.0f, 0.0f, true},    // beyond the left edge but coming back
      {-60.0f, 100.0f, -1.0f, 0.0f, false},  // leaving to the left
      {-50.0f, 100.0f, -1.0f, 0.0f, true},   // the limit itself is still inside
      {420.0f, 100.0f, 1.0f, 0.0f, false},
      {420.0f, 100.0f, -1.0f, 0.0f, true},
      {100.0f, 510.0f, 0.0f, 1.0f, false},
      {100.0f, 510.0f, 0.0f, -1.0f, true},
      {100.0f, -150.0f, 0.0f, -3.0f, true},  // above the field, kept until -200
      {100.0f, -201.0f, 0.0f, 3.0f, false},
      {-201.0f, 100.0f, 1.0f, 0.0f, false},
      {561.0f, 100.0f, -1.0f, 0.0f, false},
      {100.0f, 651.0f, 0.0f, -1.0f, false},
  };
  TaskPool pool(sizeof(Probe), 2);
  for (const Case& c : cases) {
    auto* probe = new (pool) Probe(c.x, c.y, nullptr, 0, 1);
    ASSERT_NE(probe, nullptr);
    probe->vx = c.vx;
    probe->vy = c.vy;
    EXPECT_EQ(probe->IsInField(), c.inField) << c.x << ", " << c.y << " moving " << c.vx << ", " << c.vy;
    delete probe;
  }
}

TEST(TaskPoolDeathTest, TaskMadeOutsideAPoolEndsTheProgram) {
  EXPECT_DEATH({ Probe stray(0.0f, 0.0f, nullptr, 0, 1); }, "new \\(pool\\)");
  // Also right after nested creations: none of their nodes is left pending.
  TaskPool pool(sizeof(Holder), 4);
  ASSERT_NE(new (pool) Holder(new (pool) Holder(nullptr)), nullptr);
  EXPECT_DEATH({ Tagged stray(0); }, "new \\(pool\\)");
}

}  // namespace
