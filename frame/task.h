// Fixed-capacity object pools and the common base of every game object.
//
// Objects of play live in the nodes of their pool, never on the heap:
//   Enemy* e = new (pool) Enemy(...);   // nullptr when the pool is full
//   delete e;                           // unlinks it and gives the node back
// A pool of capacity N holds at most N - 1 objects, and a creation that finds
// fewer than two free nodes makes nothing.
// When the pool is full the constructor's arguments are not evaluated either.
// A draw that belongs to the object (in its constructor or arguments) is then
// not made: a creator with no node goes on as if nothing had been asked. Only
// a draw the rules make without its object goes in a statement of its own
// before `new (pool)`.
// Walking a pool's objects, with deletion allowed on the way:
//   for (Enemy* e : LiveTasks<Enemy>(pool)) if (Dead(e)) delete e;
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

class TaskPool;
class TaskWalk;

// Link of a pool's list of live objects. The list is circular through the
// pool's sentinel, which is a bare link and not a Task.
struct TaskLink {
  TaskLink* prev = this;
  TaskLink* next = this;
};

// Refers to an object of one pool without keeping its address: slot index in
// the low 16 bits, the slot's generation in the high 16 bits. 0 is "none".
// A handle whose object is gone resolves to nullptr.
using TaskHandle = std::uint32_t;
constexpr TaskHandle kNoTask = 0;

class Task : public TaskLink {
 public:
  // Pool placement. Returns nullptr (and no object is constructed) when the
  // pool has fewer than two free nodes.
  static void* operator new(std::size_t size, TaskPool& pool) noexcept;
  static void* operator new(std::size_t size, TaskPool* pool) noexcept;
  // Pool objects are never allocated from the heap.
  static void* operator new(std::size_t) = delete;
  static void* operator new[](std::size_t) = delete;
  // Gives the node back to the pool it came from.
  static void operator delete(void* memory) noexcept;
  static void operator delete(void* memory, TaskPool& pool) noexcept;
  static void operator delete(void* memory, TaskPool* pool) noexcept;

  virtual ~Task();

  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // The pool whose block holds this object.
  TaskPool* pool = nullptr;

 protected:
  // Appends the object at the tail of its pool's live list. Only valid for an
  // object made with `new (pool)` (also inside another such object's
  // constructor arguments); anything else ends the program.
  Task();
};

// True when objects of class T fit the nodes of a pool made with
// `nodeSize` as its element size. Each pooled class checks this where it is
// defined, e.g. static_assert(FitsNode<Enemy, kEnemyNodeSize>);
template <class T, std::size_t nodeSize>
constexpr bool FitsNode = std::is_base_of_v<Task, T> && sizeof(T) <= nodeSize &&
                          alignof(T) <= alignof(std::max_align_t);

class TaskPool {
 public:
  // elementSize: the largest object the pool holds; capacity: nodes on the
  // free ring counting its fixed head (1 to 65536).
  TaskPool(std::size_t elementSize, int capacity);
  // Deletes the objects still live, in list order.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  int Capacity() const { return capacity_; }
  // Free nodes, the ring's head included: Capacity() - LiveCount().
  int FreeCount() const { return freeCount_; }
  int LiveCount() const { return capacity_ - freeCount_; }
  std::size_t ElementSize() const { return elementSize_; }

  // Live objects in list order (oldest first); nullptr past the end.
  Task* First() const { return AsTask(active.next); }
  Task* Last() const { return AsTask(active.prev); }
  Task* Next(const Task* task) const { return AsTask(task->next); }

  TaskHandle HandleOf(const Task* task) const;
  Task* Resolve(TaskHandle handle) const;

  // Node management behind Task's operator new and delete.
  void* Allocate(std::size_t size) noexcept;
  static void Release(void* object) noexcept;

  // Sentinel of the circular live list: next is the oldest, prev the newest.
  TaskLink active;

 private:
  friend class Task;
  friend class TaskWalk;
  struct SlotHeader;
  Task* AsTask(TaskLink* link) const;
  SlotHeader* SlotAt(int index) const;
  static SlotHeader* HeaderOf(const void* object);
  static std::size_t HeaderBytes();

  std::size_t elementSize_;
  std::size_t stride_;
  int capacity_;
  int freeCount_;
  std::unique_ptr<std::byte[]> block_;
  SlotHeader* freeHead_;  // the fixed head of the free ring; never handed out
  TaskWalk* walks_ = nullptr;  // walks in progress, innermost first
};

// Deletes every live object of the pool in list order.
void DeleteAllTasks(TaskPool* pool);

// The handle of a pooled object (kNoTask for nullptr).
TaskHandle HandleOf(const Task* task);
// The live object `handle` names in `pool`, as the class the caller knows the
// pool holds; nullptr when it is gone or either argument is empty.
template <class T>
T* ResolveTask(const TaskPool* pool, TaskHandle handle) {
  static_assert(std::is_base_of_v<Task, T>);
  return pool ? static_cast<T*>(pool->Resolve(handle)) : nullptr;
}

// An object of any pool, held by pool and handle, so that it reads as null
// once it is gone instead of dangling.
struct TaskRef {
  TaskPool* pool = nullptr;
  TaskHandle handle = kNoTask;

  static TaskRef To(const Task* task) {
    return task ? TaskRef{task->pool, HandleOf(task)} : TaskRef{};
  }
  template <class T>
  T* Get() const {
    return ResolveTask<T>(pool, handle);
  }
};

// One walk over a pool's live list in list order. The successor of the
// current object is taken before the caller works on it and is kept right by
// the pool: the current object, or any other, may be deleted meanwhile, and
// objects appended at the tail are still visited. Use it through LiveTasks.
class TaskWalk {
 public:
  explicit TaskWalk(TaskPool* pool);
  ~TaskWalk();
  TaskWalk(const TaskWalk&) = delete;
  TaskWalk& operator=(const TaskWalk&) = delete;

  // nullptr once the walk has passed the newest object.
  Task* Current() const { return current_; }
  void Advance();

 private:
  friend class Task;
  TaskPool* pool_;
  Task* current_ = nullptr;
  TaskLink* next_ = nullptr;
  TaskWalk* outer_ = nullptr;
};

// The live objects of a pool, typed as the class the caller knows the pool
// holds, for a range-for:
//   for (EShot* shot : LiveTasks<EShot>(eshotPool)) { ... delete shot; ... }
// A null pool is empty.
template <class T>
class LiveTasks {
  static_assert(std::is_base_of_v<Task, T>);

 public:
  explicit LiveTasks(TaskPool* pool) : walk_(pool) {}
  explicit LiveTasks(TaskPool& pool) : walk_(&pool) {}

  struct End {};
  class Iterator {
   public:
    explicit Iterator(TaskWalk* walk) : walk_(walk) {}
    T* operator*() const { return static_cast<T*>(walk_->Current()); }
    Iterator& operator++() {
      walk_->Advance();
      return *this;
    }
    bool operator==(End) const { return walk_->Current() == nullptr; }

   private:
    TaskWalk* walk_;
  };

  Iterator begin() { return Iterator(&walk_); }
  End end() const { return {}; }

 private:
  TaskWalk walk_;
};

// Base of every moving object: position and velocity in playfield pixels,
// age in frames.
class Character : public Task {
 public:
  float x;
  float y;
  float vx = 0.0f;
  float vy = 0.0f;
  std::int32_t age = 0;
  std::int32_t spare1 = 0;
  std::int32_t spare2 = 0;

  // Moves by the velocity, counts the frame, then asks IsAlive.
  virtual bool Update();
  virtual void Act() = 0;
  virtual bool IsAlive() = 0;
  virtual void Draw() = 0;

  // False once the object has left the field for good: past the sides or the
  // bottom while moving outward, or far beyond any edge.
  bool IsInField() const;

 protected:
  Character(float x0, float y0) : x(x0), y(y0) {}
};

// One frame of a pool of Characters: Act then Update for each in list order;
// one whose Update returns false is deleted. Objects created during the pass
// join at the tail and are updated in the same pass.
void UpdateTasks(TaskPool* pool);
