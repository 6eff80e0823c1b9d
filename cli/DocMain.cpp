// tarnick-cli-doc: writes a text made from the option table, at build time.
// Usage: tarnick-cli-doc man|bash|zsh FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/OptionDocs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tarnick-cli-doc man|bash|zsh FILE\n";
    return 2;
  }
  const std::string kind = argv[1];
  std::string text;
  if (kind == "man")
    text = tarnick::ManOptionsSection();
  else if (kind == "bash")
    text = tarnick::BashCompletion();
  else if (kind == "zsh")
    text = tarnick::ZshCompletion();
  else {
    std::cerr << "tarnick-cli-doc: unknown kind " << kind << "\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "tarnick-cli-doc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
