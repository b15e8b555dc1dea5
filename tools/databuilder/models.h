// The six stage models, written as Metasequoia text.
#pragma once

#include <string>
#include <vector>

namespace db {

struct ModelFile {
  std::string name;                   // file stem, e.g. "field"
  std::string text;                   // the whole .mqo file
  std::vector<std::string> textures;  // texture names, written as NAME.png
};

std::vector<ModelFile> BuildModels();

}  // namespace db
