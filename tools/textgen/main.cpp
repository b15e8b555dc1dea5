// textgen LIST HEADER: writes the header of code page 932 texts for the list,
// or names every faulty line and fails.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/textgen/textgen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: textgen LIST HEADER\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": error: cannot read the text list\n";
    return 1;
  }
  std::ostringstream source;
  source << in.rdbuf();

  std::string header;
  std::string errors;
  if (!textgen::GenerateHeader(source.str(), argv[1], &header, &errors)) {
    std::cerr << errors;
    return 1;
  }
  // Written beside and renamed, so a failed write never leaves half a header.
  const std::filesystem::path out = argv[2];
  std::error_code error;
  std::filesystem::create_directories(out.parent_path(), error);
  const std::filesystem::path temporary = out.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << header;
    if (!file.flush()) {
      std::cerr << temporary.string() << ": error: cannot write the header\n";
      return 1;
    }
  }
  std::filesystem::rename(temporary, out, error);
  if (error) {
    std::cerr << out.string() << ": error: " << error.message() << "\n";
    return 1;
  }
  return 0;
}
