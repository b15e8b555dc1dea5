// Models as the kit's model reader gets them: the input is a Metasequoia text
// file in the model folder, beside the textures its materials name. A model
// that loads is set up as the background does it and drawn, then dropped.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_kit.h"
#include "platform/gfx_internal.h"
#include "platform/kit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzkit::Start(false);
  if (fuzzkit::WantSeeds()) {
    for (const char* name : {"field.mqo", "corridor.mqo", "inside.mqo"})
      fuzzkit::WriteSeed(name, fuzzkit::ReadFile(std::string("model/") + name));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzkit::WriteFile("model/fuzz.mqo", std::string_view(reinterpret_cast<const char*>(data), size));
  const int model = MV1LoadModel("model\\fuzz.mqo");
  if (model == -1) return 0;
  SetModelDepthTest(model, 1);
  SetModelDepthWrite(model, 1);
  SetModelPosition(model, Vec3{0.0f, 0.0f, 100.0f});
  DrawModel(model);
  // The game never frees a model; the fuzzer loads one per input and holds no other.
  gfx::ReleaseAllModels();
  return 0;
}
