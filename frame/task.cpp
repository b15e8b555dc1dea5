#include "frame/task.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "frame/geometry.h"

// Every node of a pool's block is a header followed by the object's storage.
// The header keeps the node's pool and free-ring link outside the object, so a
// node is returned to its pool without reading the destroyed object.
struct TaskPool::SlotHeader {
  TaskPool* pool;
  SlotHeader* nextFree;
  std::uint32_t index;
  std::uint16_t generation;
  bool live;
};

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "task pool: %s\n", what);
  std::abort();
}

// Nodes handed out by `new (pool)` whose Task constructor has not run yet.
// More than one is pending when an object is made inside another's
// constructor arguments: new (a) A(new (b) B()). Each Task constructor claims
// its own node by address; a Task built anywhere else finds none.
struct PendingNodes {
  static constexpr int kMax = 16;
  void* memory[kMax];
  TaskPool* pool[kMax];
  int count = 0;

  void Push(void* m, TaskPool* p) {
    if (count == kMax) Fatal("objects nested too deeply in constructor arguments");
    memory[count] = m;
    pool[count] = p;
    ++count;
  }
  // The pool of a pending node, which stops being pending; nullptr if none.
  TaskPool* Claim(const void* m) {
    for (int i = count - 1; i >= 0; --i) {
      if (memory[i] != m) continue;
      TaskPool* owner = pool[i];
      for (int j = i + 1; j < count; ++j) {
        memory[j - 1] = memory[j];
        pool[j - 1] = pool[j];
      }
      --count;
      return owner;
    }
    return nullptr;
  }
};
thread_local PendingNodes g_pending;

}  // namespace

std::size_t TaskPool::HeaderBytes() { return RoundUp(sizeof(SlotHeader)); }

void* Task::operator new(std::size_t size, TaskPool& pool) noexcept {
  void* memory = pool.Allocate(size);
  if (memory) g_pending.Push(memory, &pool);
  return memory;
}

void* Task::operator new(std::size_t size, TaskPool* pool) noexcept {
  return pool ? operator new(size, *pool) : nullptr;
}

void Task::operator delete(void* memory) noexcept { TaskPool::Release(memory); }
// The placement forms run when a constructor throws: the node may still be pending.
void Task::operator delete(void* memory, TaskPool&) noexcept {
  g_pending.Claim(memory);
  TaskPool::Release(memory);
}
void Task::operator delete(void* memory, TaskPool*) noexcept {
  g_pending.Claim(memory);
  TaskPool::Release(memory);
}

Task::Task() {
  pool = g_pending.Claim(this);
  if (!pool) Fatal("a task must be made with new (pool) and Task as its first base");
  TaskLink& sentinel = pool->active;
  prev = sentinel.prev;
  next = &sentinel;
  sentinel.prev->next = this;
  sentinel.prev = this;
  // A walk that had reached the end goes on with the newcomer.
  for (TaskWalk* walk = pool->walks_; walk; walk = walk->outer_)
    if (walk->next_ == &sentinel) walk->next_ = this;
}

Task::~Task() {
  for (TaskWalk* walk = pool->walks_; walk; walk = walk->outer_)
    if (walk->next_ == this) walk->next_ = next;
  prev->next = next;
  next->prev = prev;
  prev = next = this;
}

TaskWalk::TaskWalk(TaskPool* pool) : pool_(pool) {
  if (!pool_) return;
  outer_ = pool_->walks_;
  pool_->walks_ = this;
  next_ = pool_->active.next;
  Advance();
}

TaskWalk::~TaskWalk() {
  if (!pool_) return;
  for (TaskWalk** link = &pool_->walks_; *link; link = &(*link)->outer_) {
    if (*link == this) {
      *link = outer_;
      break;
    }
  }
}

void TaskWalk::Advance() {
  if (!pool_ || next_ == &pool_->active) {
    current_ = nullptr;
    return;
  }
  current_ = static_cast<Task*>(next_);
  next_ = current_->next;
}

TaskPool::TaskPool(std::size_t elementSize, int capacity)
    : elementSize_(elementSize),
      stride_(HeaderBytes() + RoundUp(elementSize)),
      capacity_(capacity),
      freeCount_(capacity) {
  if (capacity < 1 || capacity > 65536) Fatal("capacity out of range");
  // Slot 0 is the fixed head of the free ring; slots 1 .. capacity - 1 hold
  // objects, so at most capacity - 1 are ever live.
  block_.reset(new std::byte[stride_ * static_cast<std::size_t>(capacity)]);
  for (int i = 0; i < capacity; ++i) {
    SlotHeader* slot = new (block_.get() + stride_ * static_cast<std::size_t>(i)) SlotHeader{};
    slot->pool = this;
    slot->index = static_cast<std::uint32_t>(i);
    slot->generation = 1;
  }
  freeHead_ = SlotAt(0);
  for (int i = 0; i < capacity; ++i) SlotAt(i)->nextFree = SlotAt((i + 1) % capacity);
}

TaskPool::~TaskPool() { DeleteAllTasks(this); }

TaskPool::SlotHeader* TaskPool::SlotAt(int index) const {
  return reinterpret_cast<SlotHeader*>(block_.get() + stride_ * static_cast<std::size_t>(index));
}

TaskPool::SlotHeader* TaskPool::HeaderOf(const void* object) {
  return reinterpret_cast<SlotHeader*>(
      const_cast<std::byte*>(static_cast<const std::byte*>(object)) - HeaderBytes());
}

Task* TaskPool::AsTask(TaskLink* link) const {
  return link == &active ? nullptr : static_cast<Task*>(link);
}

void* TaskPool::Allocate(std::size_t size) noexcept {
  if (size > elementSize_) Fatal("object larger than the pool's element size");
  if (freeCount_ < 2) return nullptr;
  SlotHeader* node = freeHead_->nextFree;
  freeHead_->nextFree = node->nextFree;
  node->nextFree = nullptr;
  node->live = true;
  --freeCount_;
  return reinterpret_cast<std::byte*>(node) + HeaderBytes();
}

void TaskPool::Release(void* object) noexcept {
  if (!object) return;
  SlotHeader* node = HeaderOf(object);
  TaskPool* owner = node->pool;
  if (!node->live) Fatal("node released twice");
  node->live = false;
  // A new generation makes every handle to the old object resolve to nothing;
  // 0 is skipped so that no handle is ever 0.
  node->generation = static_cast<std::uint16_t>(node->generation + 1);
  if (node->generation == 0) node->generation = 1;
  node->nextFree = owner->freeHead_->nextFree;
  owner->freeHead_->nextFree = node;
  ++owner->freeCount_;
}

TaskHandle HandleOf(const Task* task) { return task ? task->pool->HandleOf(task) : kNoTask; }

TaskHandle TaskPool::HandleOf(const Task* task) const {
  if (!task || task->pool != this) return kNoTask;
  const SlotHeader* node = HeaderOf(task);
  return (static_cast<TaskHandle>(node->generation) << 16) | (node->index & 0xFFFFu);
}

Task* TaskPool::Resolve(TaskHandle handle) const {
  const std::uint32_t index = handle & 0xFFFFu;
  if (handle == kNoTask || index == 0 || index >= static_cast<std::uint32_t>(capacity_))
    return nullptr;
  SlotHeader* node = SlotAt(static_cast<int>(index));
  if (!node->live || node->generation != (handle >> 16)) return nullptr;
  return std::launder(reinterpret_cast<Task*>(reinterpret_cast<std::byte*>(node) + HeaderBytes()));
}

void DeleteAllTasks(TaskPool* pool) {
  if (!pool) return;
  TaskLink* node = pool->active.next;
  while (node != &pool->active) {
    TaskLink* before = node->prev;
    delete static_cast<Task*>(node);
    node = before->next;
  }
}

bool Character::Update() {
  x += vx;
  y += vy;
  ++age;
  return IsAlive();
}

bool Character::IsInField() const {
  if (x < -kFieldLeaveMargin && vx < 0.0f) return false;
  if (x > kFieldWidth + kFieldLeaveMargin && vx > 0.0f) return false;
  if (y > kFieldHeight + kFieldLeaveMargin && vy > 0.0f) return false;
  if (x < -kFieldDropMargin || y < -kFieldDropMargin || x > kFieldWidth + kFieldDropMargin ||
      y > kFieldHeight + kFieldDropMargin)
    return false;
  return true;
}

void UpdateTasks(TaskPool* pool) {
  for (Character* object : LiveTasks<Character>(pool)) {
    object->Act();
    if (!object->Update()) delete object;
  }
}
