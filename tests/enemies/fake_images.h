// Fake image handles, so that recorded kit calls tell the pictures apart:
// image index i draws through handle base + i while the guard lives.
#pragma once

#include "frame/resources.h"

class FakeImages {
 public:
  static constexpr int kBase = 100000;

  explicit FakeImages(int base = kBase) : saved_(g_imageTable) {
    for (int i = 0; i < ImageTable::kCount; ++i) g_imageTable.handles[i] = base + i;
  }
  ~FakeImages() { g_imageTable = saved_; }
  FakeImages(const FakeImages&) = delete;
  FakeImages& operator=(const FakeImages&) = delete;

  static int Handle(int index) { return kBase + index; }

 private:
  ImageTable saved_;
};
