// The two graphics backends. GL does the work; the null renderer
// (QUELLMOOR_RENDERER=null, or KitSetNullRenderer) opens no window and keeps
// no pixels, while images, targets and handles behave as they do on screen.
// It also stands in whenever the library is not started.
#include "platform/gfx_internal.h"

namespace gfx {
namespace {

bool GlMakeTexture(const TextureSpec& spec, std::shared_ptr<Texture>* out) {
  *out = MakeTexture(spec);
  return *out != nullptr;
}

bool NullPlaceInPage(const TextureSpec&, std::shared_ptr<Texture>*, int*, int*) { return false; }
bool NullPageHasRoom(int, int) { return false; }
bool NullStart() { return true; }
void NullStop(bool) {}
bool NullMakeTexture(const TextureSpec&, std::shared_ptr<Texture>* out) {
  out->reset();
  return true;
}
void NullBindTarget(const Target&) {}
void NullClear(int, int, int, int, bool, bool) {}
void NullPresent() {}

}  // namespace

const Backend kGlBackend = {StartGl,    ShutdownGl, GlMakeTexture, PlaceInPage, PageHasRoom,
                            BindTarget, ClearGl,    PresentGl};
const Backend kNullBackend = {NullStart,       NullStop,       NullMakeTexture, NullPlaceInPage,
                              NullPageHasRoom, NullBindTarget, NullClear,       NullPresent};

}  // namespace gfx
